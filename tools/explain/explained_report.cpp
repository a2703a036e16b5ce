/*
 * Adds the explanations of named ports to the simulate report. ExplainNamedPorts collects them
 * from the booted report and its decision log; WriteJsonReportWithExplanations then takes the
 * ordinary JSON report apart and writes it again with the new list in place.
 */
#include "tools/explain/explained_report.h"

#include <sstream>

#include "tools/fit/plug.h"
#include "tools/report/report.h"

bool ExplainNamedPorts(const std::vector<std::string>& ports, BootReport& report,
                       const DecisionLog& log, std::vector<PortExplanation>* explanations,
                       std::string* error) {
  for (const std::string& port : ports) {
    BootNodeReport* node = FindNamedPort(port, report, "--explain", error);
    // Explanations of the ports before the bad one stay in the list, so a caller should not use it
    // after false.
    if (node == nullptr) return false;
    explanations->push_back(ExplainPort(report, log, *node));
  }
  return true;
}

void WriteJsonReportWithExplanations(const std::string& platformName, const BootReport& report,
                                     const std::vector<std::string>& notes,
                                     const std::vector<PortExplanation>& explanations,
                                     std::ostream& out) {
  if (explanations.empty()) {
    WriteJsonReport(platformName, report, notes, out);
    return;
  }
  std::ostringstream text;
  WriteJsonReport(platformName, report, notes, text);
  using nlohmann::ordered_json;
  // ordered_json keeps the keys in the order they were written; plain json would sort them.
  ordered_json parsed = ordered_json::parse(text.str());
  ordered_json root = ordered_json::object();
  ordered_json list = ordered_json::array();
  for (const PortExplanation& explanation : explanations) {
    list.push_back(ExplanationJson(explanation));
  }
  for (auto& [key, value] : parsed.items()) {
    if (key == "configReads") root["explanations"] = list;
    root[key] = value;
  }
  // Puts the list last if the report has no "configReads" key.
  if (!root.contains("explanations")) root["explanations"] = list;
  // Non-ASCII characters are escaped, and invalid UTF-8 is replaced instead of throwing.
  out << root.dump(2, ' ', true, ordered_json::error_handler_t::replace) << "\n";
}
