// Why a root port is in the driver's root controller list, and why a bridge
// the enumerator never asked about gets no reserve, from the candidates the
// driver's entry point recorded.
#pragma once

#include <vector>

#include "tools/explain/port_explanation.h"

// The step naming the switch that listed node; none when no candidate did.
std::vector<ExplanationStep> ExplainListed(const DecisionLog& log, const BootNodeReport& node);
// The steps for a bridge without a padding request.
std::vector<ExplanationStep> ExplainNotAsked(const DecisionLog& log, const BootNodeReport& node);
