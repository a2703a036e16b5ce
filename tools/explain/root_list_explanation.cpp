/*
 * Explains a port's place in, or absence from, the root controller list, using the candidates and
 * missing sources the log holds. ExplainListed names the switch that put a port there;
 * ExplainNotAsked collects the reasons a bridge was passed over. Both match a candidate to a port
 * by device and function alone.
 */
#include "tools/explain/root_list_explanation.h"

#include <string>

#include "sim/text/function_label.h"
#include "tools/explain/decision_names.h"

namespace {

std::string RootCandidateWhere(const RootCandidateRecord& candidate) {
  std::string source = SourceName(candidate.source);
  return source + " byte " + std::to_string(candidate.switchOffset);
}

}  // namespace

// Why a root port is in the root controller list: the switched-on source
// that named it.
std::vector<ExplanationStep> ExplainListed(const DecisionLog& log, const BootNodeReport& node) {
  std::string port = PortText(node.rootBridge, node.bus, node.device, node.function);
  // The first candidate that is resolved, switched on and of the same device and function gives
  // the one step, even if a later source names the port too. Without a match the result is empty
  // and the explanation simply starts with the request.
  for (const RootCandidateRecord& candidate : log.rootCandidates) {
    if (!candidate.resolved || candidate.switchValue == 0 || candidate.device != node.device ||
        candidate.function != node.function) {
      continue;
    }
    return {{"root-list",
             port + " is in the root controller list: " + RootCandidateWhere(candidate) +
                 ", the hot-plug switch of index " + std::to_string(candidate.index) + ", holds " +
                 std::to_string(candidate.switchValue) + ".",
             {{"source", SourceName(candidate.source)},
              {"index", candidate.index},
              {"offset", candidate.switchOffset},
              {"value", candidate.switchValue}}}};
  }
  return {};
}

// Why a bridge the enumerator passed without asking gets no reserve.
std::vector<ExplanationStep> ExplainNotAsked(const DecisionLog& log, const BootNodeReport& node) {
  std::vector<ExplanationStep> steps;
  std::string port = PortText(node.rootBridge, node.bus, node.device, node.function);
  steps.push_back({"not-asked",
                   port + " is not a hot-plug controller to the enumerator: its slot is not "
                          "hot-plug capable and it is not in the driver's root controller list, "
                          "so no reserve is asked for it.",
                   {{"hotPlugSlot", node.hotPlugSlot}, {"listed", node.listedRootHpc}}});
  // Candidates carry no bus, so a bridge elsewhere with the same device and function as a root
  // port would match that port's switch by mistake. Returning here keeps the comparison below to
  // bus 0 of root bridge 0.
  if (node.rootBridge != 0 || node.bus != 0) {
    steps.push_back({"root-list",
                     "The root controller list holds only root ports on bus 0 of root bridge 0.",
                     {}});
    return steps;
  }
  for (const SourceStep& missing : log.rootSourcesMissing) {
    steps.push_back({"root-list",
                     std::string(SourceName(missing.source)) + " " + MissingText(missing.source) +
                         ": it adds no root port to the list.",
                     {{"source", SourceName(missing.source)}, {"present", false}}});
  }
  // Tells a port whose own switch can be quoted from one that no resolved candidate names, which
  // needs the summary further down.
  bool named = false;
  for (const RootCandidateRecord& candidate : log.rootCandidates) {
    bool here = candidate.resolved && candidate.device == node.device &&
                candidate.function == node.function;
    if (!here) continue;
    named = true;
    // There is one step per matching candidate, so a port named by two sources shows both
    // switches.
    steps.push_back({"root-list",
                     RootCandidateWhere(candidate) + ", the hot-plug switch of index " +
                         std::to_string(candidate.index) + " (" + port + "), holds " +
                         std::to_string(candidate.switchValue) + ": not listed.",
                     {{"source", SourceName(candidate.source)},
                      {"index", candidate.index},
                      {"offset", candidate.switchOffset},
                      {"value", candidate.switchValue}}});
  }
  if (!named) {
    std::string switchedOn;
    for (const RootCandidateRecord& candidate : log.rootCandidates) {
      // Only candidates with a nonzero switch are listed, resolved or not. One that resolved to no
      // port is shown by its index and a remark, because it has no device and function to print.
      if (candidate.switchValue == 0) continue;
      if (!switchedOn.empty()) switchedOn += ", ";
      switchedOn +=
          std::string(SourceName(candidate.source)) + " index " + std::to_string(candidate.index) +
          (candidate.resolved ? " (" +
                                    FunctionText(0, static_cast<uint8_t>(candidate.device),
                                                 static_cast<uint8_t>(candidate.function)) +
                                    ")"
                              : " (names no port this chipset has)");
    }
    // The summary shows which ports were switched on instead, or "none" if every switch read 0.
    steps.push_back(
        {"root-list",
         "No source switched on names " + port + ": its switch is off, or it is a port no " +
             "source can name. Switched on: " + (switchedOn.empty() ? "none" : switchedOn) + ".",
         {}});
  }
  return steps;
}
