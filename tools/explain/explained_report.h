// The explanations as simulate shows them beside its report: the ports named
// by --explain, found as --plug finds a port, and the JSON report with their
// steps.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/explain/port_explanation.h"

// Explains each port text in order; false with one line in *error for a
// text that names no one function.
bool ExplainNamedPorts(const std::vector<std::string>& ports, BootReport& report,
                       const DecisionLog& log, std::vector<PortExplanation>* explanations,
                       std::string* error);

// The JSON report (WriteJsonReport) with "explanations" before its last key,
// "configReads"; without explanations exactly WriteJsonReport's.
void WriteJsonReportWithExplanations(const std::string& platformName, const BootReport& report,
                                     const std::vector<std::string>& notes,
                                     const std::vector<PortExplanation>& explanations,
                                     std::ostream& out);
