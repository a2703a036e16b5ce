/*
 * Turns the recorded decisions of a boot into the ordered steps that explain one port's reserve.
 * ExplainPort looks for the port's request in the log: if there is one, RequestExplainer walks its
 * decisions in order and writes sentences with their facts, otherwise the steps say why no
 * decision exists. The shares quoted are the recorded ones, not worked out again. Report and log
 * must come from the same boot, since keys taken from the log are looked up in the report's tree;
 * BootExplained yields such a pair. The text and JSON writers both render the same finished steps.
 */
#include "tools/explain/port_explanation.h"

#include <utility>
#include <variant>

#include "padding/padding_descriptor_list.h"
#include "sim/boot/enumerator.h"
#include "sim/text/function_label.h"
#include "tools/explain/decision_names.h"
#include "tools/explain/root_list_explanation.h"
#include "tools/report/report.h"
#include "tools/text/hex_text.h"
#include "tools/text/shown_text.h"

namespace {

using nlohmann::ordered_json;

std::string Number(uint64_t value) { return std::to_string(value); }

std::string KeyPort(uint64_t key) {
  return PortText(KeyRootBridge(key), KeyBus(key), KeyDevice(key), KeyFunction(key));
}

// Searches depth first, testing a node before its children, so a match may lie at any depth. The
// pointer leads into the report's own tree and holds only while that tree is left unchanged; null
// means no function has that address.
const BootNodeReport* FindNodeIn(const std::vector<BootNodeReport>& nodes, uint8_t bus,
                                 uint8_t device, uint8_t function) {
  for (const BootNodeReport& node : nodes) {
    if (node.bus == bus && node.device == device && node.function == function) return &node;
    if (const BootNodeReport* found = FindNodeIn(node.children, bus, device, function)) {
      return found;
    }
  }
  return nullptr;
}

// The key's root bridge serves directly as an index, so the key must name one the report holds.
// Picking that tree first matters because the search below it compares only bus, device and
// function, which can repeat under another root bridge.
const BootNodeReport* FindNode(const BootReport& report, uint64_t key) {
  return FindNodeIn(report.rootBridges[KeyRootBridge(key)], KeyBus(key), KeyDevice(key),
                    KeyFunction(key));
}

// A port as the explanation names it: its address and, when the board names
// it, its name.
std::string PortLabel(const BootReport& report, uint64_t key) {
  std::string label = KeyPort(key);
  const BootNodeReport* node = FindNode(report, key);
  // A key may name an address where the report has no function; the label is then the address
  // alone.
  if (node != nullptr && !node->name.empty()) label += " " + QuotedText(node->name);
  return label;
}

std::string ShareText(const DecisionShare& share) {
  return Number(share.BusCount) + " buses, memory " + Number(share.MemSizeMb) +
         " MiB, prefetchable " + Number(share.PmemSizeMb) + " MiB, I/O " + Number(share.IoSizeKb) +
         " KiB";
}

ordered_json ShareJson(const DecisionShare& share) {
  return {{"buses", share.BusCount},
          {"memoryMiB", share.MemSizeMb},
          {"prefetchableMiB", share.PmemSizeMb},
          {"ioKiB", share.IoSizeKb}};
}

// The request for the function key names (its register field ignored).
const DecisionRecord* FindRequest(const DecisionLog& log, uint64_t key) {
  // The first match in log order wins, so a port asked more than once is explained by its earliest
  // request. Null means the log has no request for it.
  for (const DecisionRecord& record : log.requests) {
    if ((record.key & ~0xFFULL) == (key & ~0xFFULL)) return &record;
  }
  return nullptr;
}

// Sources whose offsets are counted from their start; the others' fields are
// read from a record, counted from the record's start.
bool IsWholeSource(DecisionSource source) {
  // A source not named here gets the record's offset added to its field offsets, so a new source
  // whose offsets count from its own start has to join this list, or the byte shown would be
  // wrong.
  return source == kDecisionSetup || source == kDecisionSaSetup || source == kDecisionPchSetup ||
         source == kDecisionControllerHandOff;
}

// Turns one request's steps into sentences, keeping what a later step needs
// from an earlier one (the record an override took, the level climbed from).
class RequestExplainer {
 public:
  RequestExplainer(const BootReport& report, const DecisionLog& log, const DecisionRecord& record)
      : report_(report), log_(log), record_(record) {}

  // Good for one call per object: the collected steps are moved out at the end, which leaves the
  // explainer without them.
  std::vector<ExplanationStep> Explain() {
    uint64_t key = record_.key;
    // Until a parent or climb step moves it up, the place climbed from is the port the request is
    // about.
    climbedFrom_ = key;
    Add("request",
        "The enumerator asks for the reserve of " + PortLabel(report_, key) + " (address " +
            HexText(record_.hpcPciAddress, 8, HexPrefix::ZeroX) + "); its device path names root " +
            "bridge " + Number(KeyRootBridge(key)) + ".",
        {{"address", record_.hpcPciAddress}, {"key", key}, {"rootBridge", KeyRootBridge(key)}});
    for (const DecisionStep& step : record_.steps) {
      // The generic lambda hands each alternative of the variant to the Step overload for its
      // type, so a new kind of decision needs its own overload here.
      std::visit([this](const auto& s) { Step(s); }, step);
    }
    return std::move(steps_);
  }

 private:
  void Add(const char* kind, std::string text, ordered_json facts) {
    // Every step is a sentence, whatever name it starts with.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
      text[0] = static_cast<char>(text[0] - 'a' + 'A');
    // Only a small ASCII letter is raised above, so a text that starts with the digits of an
    // address arrives here as it was.
    steps_.push_back({kind, std::move(text), std::move(facts)});
  }

  void Step(const CacheStep& step) {
    Add("cache",
        step.hit ? "The padding cache holds an answer for this port from an earlier request: the "
                   "driver answers from it."
                 : "The padding cache holds no answer for this port yet: the driver works one "
                   "out and remembers it.",
        {{"hit", step.hit}});
  }

  void Step(const SourceStep& step) {
    if (step.present) return;  // only an absent source changes the answer
    // The sentence has to end in a one-character full stop: the answer step may turn that last
    // character into a colon and write on after it.
    Add("source", std::string(SourceName(step.source)) + " " + MissingText(step.source) + ".",
        {{"source", SourceName(step.source)}, {"present", false}});
  }

  void Step(const FieldReadStep& step) {
    std::string where;
    uint64_t offset = step.offset;
    // Tested before the whole sources because it is not one of them: in the last branch its
    // configuration offset would be taken as a place inside an override record.
    if (step.source == kDecisionPchLinkCapabilities) {
      where = "Link Capabilities of " + KeyPort(record_.key) + " (configuration offset " +
              HexText(offset, 2, HexPrefix::ZeroX) + ")";
    } else if (IsWholeSource(step.source)) {
      where = std::string(SourceName(step.source)) + " byte " + Number(offset);
    } else {
      // The record's start comes from the latest override step, so that step must come before the
      // fields read from its record. With a record at byte 40, a field at offset 6 is shown as
      // byte 46 (byte 6 of the record), and the facts carry 46.
      offset += recordOffset_;
      where = std::string(SourceName(step.source)) + " byte " + Number(offset) + " (byte " +
              Number(step.offset) + " of the record)";
    }
    std::string text = where + ", the " + FieldName(step.field) + ", holds " + Number(step.value);
    // Only the exact value 1 selects 64-bit; a 2, for instance, is reported as 32-bit just like a
    // 0.
    if (step.field == kFieldPmem64BitEnable) {
      text += step.value == 1 ? ": the prefetchable reserve is 64-bit"
                              : ": not 1, so the prefetchable reserve is 32-bit";
    }
    Add("field", text + ".",
        {{"source", SourceName(step.source)},
         {"field", FieldName(step.field)},
         {"offset", offset},
         {"value", step.value}});
  }

  void Step(const PortClassStep& step) {
    std::string port = KeyPort(record_.key);
    std::string text;
    // The index means something else in each class, and hasSetupElement says whether it falls
    // inside the Setup table. SA function 4 is past the entries 0 to 3 and PCH index 28 is past 0
    // to 27, so neither has setup amounts.
    switch (step.portClass) {
      case kPortClassSa:
        text = port + " is an SA root port (devices 1 and 6); its function " +
               Number(step.portIndex) +
               (step.hasSetupElement ? " indexes SaSetup's amounts."
                                     : " lies past SaSetup's four entries: no setup amounts.");
        break;
      case kPortClassPch:
        text = port + " is a PCH root port (devices 27 to 29); its Port Number gives index " +
               Number(step.portIndex) +
               (step.hasSetupElement ? " in PchSetup's amounts."
                                     : ", outside PchSetup's 28 entries: no setup amounts.");
        break;
      case kPortClassIntegrated:
        text = port + " is integrated root port " + Number(step.portIndex) +
               " (device 7); it has no setup amounts, only the integrated override.";
        break;
      case kPortClassIntegratedUnknown:
        text = port +
               " is at device 7, but the integrated padding block is not there: the policy "
               "knows no kind for it, gives I/O 0 and leaves the rest at their defaults.";
        break;
      case kPortClassNone:
        text = port +
               " is at a device the policy knows no kind for (SA 1 and 6, PCH 27 to 29, "
               "integrated 7): it gives I/O 0 and leaves the rest at their defaults.";
        break;
    }
    // Indexed by the numeric value of the class, so the order here must follow the enum's order.
    static constexpr const char* kClassNames[] = {"none", "integrated without its block", "SA",
                                                  "PCH", "integrated"};
    Add("port-class", text,
        {{"class", kClassNames[step.portClass]},
         {"index", step.portIndex},
         {"setupAmounts", step.hasSetupElement}});
  }

  void Step(const OverrideStep& step) {
    // Stored whatever the outcome, because the field steps that follow carry offsets counted from
    // this record's start.
    recordOffset_ = step.recordOffset;
    // Any source other than the integrated padding block is worded as the controller override.
    bool integrated = step.source == kDecisionIntegratedPadding;
    std::string name = integrated ? "The integrated override" : "The controller override";
    std::string text;
    switch (step.outcome) {
      case kOverrideTaken:
        text = name + " applies: " + (integrated ? "integrated port " : "hand-off controller ") +
               Number(step.controller) + "'s record at byte " + Number(step.recordOffset) + " of " +
               SourceName(step.source) + " replaces every amount (I/O 0).";
        break;
      case kOverrideSwitchedOff:
        text = name +
               " does not apply: its switch and the master switch must both hold exactly "
               "1.";
        break;
      case kOverrideNoController:
        text = name + " does not apply: " +
               (integrated ? "this integrated port is not switched on in Setup."
                           : "no hand-off controller stands for this port (an entry of the "
                             "controller hand-off HOB present, of its kind and root port "
                             "number, and switched on in Setup).");
        break;
      case kOverrideNoSource:
        text = name + " does not apply: " + SourceName(step.source) + " is not installed.";
        break;
      case kOverrideRecordOutOfBounds:
        text = name + " does not apply: the record at byte " + Number(step.recordOffset) +
               " lies past the block's stated length.";
        break;
      case kOverrideNoSetup:
        text = "No override applies: Setup, which holds their switches, cannot be read.";
        break;
    }
    // The outcome's numeric value picks the word. The empty first slot keeps the named outcomes
    // counting from 1, so this table and the enum have to change together.
    static constexpr const char* kOutcomes[] = {
        "", "taken", "switched off", "no controller", "no source", "out of bounds", "no Setup"};
    Add("override", text,
        {{"source", SourceName(step.source)},
         {"outcome", kOutcomes[step.outcome]},
         {"controller", step.controller},
         {"recordOffset", step.recordOffset}});
  }

  void Step(const ParentStep& step) {
    // The first climb step starts above this parent, so the place climbed from moves up here.
    climbedFrom_ = step.parent;
    std::string text;
    // A PCI device number ends at 31, so a key with device 255 cannot clash with a real port and
    // can stand for "none found". It has to be caught before PortLabel would show it as an
    // address.
    if (step.parent == MakeHpcAddressKey(0, 0, 255, 0)) {
      text = "No bridge above the switch of bus " +
             HexText(KeyBus(record_.key), 2, HexPrefix::None) +
             " was found (none has it as its secondary bus, or the bus numbers lead round in a "
             "cycle).";
    } else if (step.answer.BusCount != 0) {
      text = "The port above this port's switch is " + PortLabel(report_, step.parent) +
             "; the cache holds its answer: " + ShareText(step.answer) + ".";
    } else {
      text = "The port above this port's switch is " + PortLabel(report_, step.parent) +
             "; the cache holds no answer for it " + NoAnswerBecause(step.parent) + ".";
    }
    Add("parent", text, {{"port", KeyPort(step.parent)}, {"answer", ShareJson(step.answer)}});
  }

  void Step(const ClimbStep& step) {
    // Uses the port reached by the step before. If Q is above the switch of P and R is above Q,
    // the parent step leaves Q behind, and this sentence then says that above Q is R.
    std::string text = "Climb, level " + Number(step.level) + ": above " +
                       PortLabel(report_, climbedFrom_) + " is " + PortLabel(report_, step.port) +
                       "; ";
    text += step.answer.BusCount != 0
                ? "the cache holds its answer: " + ShareText(step.answer)
                : "the cache holds no answer for it " + NoAnswerBecause(step.port);
    // Moved only after the text is built; any earlier and the sentence would call the port its own
    // upper neighbour. The next climb step, or the climb-end sentence, starts from here.
    climbedFrom_ = step.port;
    Add("climb", text + ".",
        {{"level", step.level}, {"port", KeyPort(step.port)}, {"answer", ShareJson(step.answer)}});
  }

  void Step(const CensusStep& step) {
    std::string bus = HexText(KeyBus(step.port), 2, HexPrefix::None);
    std::string text;
    if (!step.found) {
      text = "Bus " + bus +
             " has no census entry (no bridge on it, or every census entry is taken): "
             "nothing is divided there.";
    } else {
      text = "Census of bus " + bus + ": " + Number(step.hotPlugPorts) + " hot-plug port" +
             (step.hotPlugPorts == 1 ? "" : "s") + ", " + Number(step.otherPorts) + " other port" +
             (step.otherPorts == 1 ? "" : "s");
      // With no hot-plug port there is nothing to divide by, so the recorded remainder device is
      // left out of the sentence. The facts still carry it.
      text += step.hotPlugPorts != 0 ? "; the remainder port is device " +
                                           HexText(step.remainderDevice, 2, HexPrefix::None) + "."
                                     : "; with no hot-plug port nothing is shared out.";
    }
    Add("census", text,
        {{"bus", KeyBus(step.port)},
         {"found", step.found},
         {"hotPlugPorts", step.hotPlugPorts},
         {"otherPorts", step.otherPorts},
         {"remainderDevice", step.remainderDevice}});
  }

  void Step(const BusShareStep& step) {
    // The port rule is for the buses of a port in its own right, the other for a port passed on
    // the way down from the level that had an answer. They differ in how many buses must be there
    // before anything is divided.
    std::string who = step.portRule
                          ? "Buses for " + PortLabel(report_, step.port)
                          : "Buses for " + PortLabel(report_, step.port) + " on the way down";
    std::string text;
    // Only the port rule asks for one more bus per hot-plug port. With 5 buses above, 3 reserved
    // and 3 hot-plug ports, it needs 6 and the text ends in 0; on the way down 3 are enough and
    // the division is shown.
    uint32_t needed = step.reserved + (step.portRule ? step.hotPlugPorts : 0);
    if (step.parentBusCount < needed) {
      text = who + ": the " + Number(step.parentBusCount) + " above are fewer than the " +
             Number(needed) + " needed (2 for the switch, 1 per other port" +
             (step.portRule ? ", 1 per hot-plug port" : "") + "): 0.";
    } else {
      // For the port that takes the remainder, the recorded quotient already includes it, so it is
      // subtracted to show the plain division. With 10 buses above, 3 reserved and 3 hot-plug
      // ports, the record holds quotient 3 and remainder 1: the text reads (10 - 3) / 3 = 2
      // remainder 1, and the share is 3.
      text = who + ": (" + Number(step.parentBusCount) + " - " + Number(step.reserved) +
             " for the switch and its other ports) / " + Number(step.hotPlugPorts) + " = " +
             Number(step.takesRemainder ? step.quotient - step.remainder : step.quotient) +
             " remainder " + Number(step.remainder);
      if (step.remainder == 0) {
        text += ": " + Number(step.share) + ".";
      } else if (step.takesRemainder) {
        text += "; this is the remainder port and takes it: " + Number(step.share) + ".";
      } else {
        text +=
            "; the remainder goes to the remainder port, not this one: " + Number(step.share) + ".";
      }
    }
    Add("bus-share", text,
        {{"port", KeyPort(step.port)},
         {"rule", step.portRule ? "port" : "descent"},
         {"parentBuses", step.parentBusCount},
         {"reserved", step.reserved},
         {"hotPlugPorts", step.hotPlugPorts},
         {"quotient", step.takesRemainder ? step.quotient - step.remainder : step.quotient},
         {"remainder", step.remainder},
         {"takesRemainder", step.takesRemainder},
         {"buses", step.share}});
  }

  void Step(const SpaceShareStep& step) {
    // Memory first gives up 1 MiB for each other port; 100 MiB above, 4 other ports and 3 hot-plug
    // ports read (100 - 4) / 3 = 32 MiB. Fewer MiB than other ports would make the subtraction
    // negative, so that case has its own wording and 0 MiB.
    std::string memory =
        step.parent.MemSizeMb < step.otherPorts
            ? "memory: the " + Number(step.parent.MemSizeMb) + " MiB above are fewer than 1 MiB " +
                  "for each of the " + Number(step.otherPorts) + " other ports: 0 MiB"
            : "memory (" + Number(step.parent.MemSizeMb) + " - " + Number(step.otherPorts) +
                  " MiB for the other ports) / " + Number(step.hotPlugPorts) + " = " +
                  Number(step.share.MemSizeMb) + " MiB";
    std::string hotPlug = Number(step.hotPlugPorts);
    // Prefetchable memory and I/O are divided whole, with nothing taken off for the other ports.
    std::string text = "Shares: " + memory + "; prefetchable " + Number(step.parent.PmemSizeMb) +
                       " / " + hotPlug + " = " + Number(step.share.PmemSizeMb) + " MiB; I/O " +
                       Number(step.parent.IoSizeKb) + " / " + hotPlug + " = " +
                       Number(step.share.IoSizeKb) + " KiB.";
    Add("space-share", text,
        {{"parent", ShareJson(step.parent)},
         {"otherPorts", step.otherPorts},
         {"hotPlugPorts", step.hotPlugPorts},
         {"share", ShareJson(step.share)}});
  }

  void Step(const DivisionEndStep& step) {
    std::string text;
    // Indexed by the numeric value of the reason, with the first slot empty, so its order is tied
    // to the enum.
    static constexpr const char* kReasons[] = {
        "",          "parent is a policy port", "no answer above",
        "no census", "no hot-plug ports",       "climb ends on bus 0"};
    switch (step.reason) {
      case kDivisionParentIsPolicyPort:
        text =
            "The port above is a root port on bus 0, whose reserve only its own policy "
            "gives, and the cache holds none for it: nothing above it can give one, so this "
            "port gets nothing.";
        break;
      case kDivisionNoAnswerAbove:
        text = "No port above has an answer: this port gets nothing.";
        break;
      case kDivisionNoCensus:
        text =
            "Its own bus has no census entry: it gets nothing rather than the whole reserve "
            "above.";
        break;
      case kDivisionNoHotPlugPorts:
        text = "Its own bus has no hot-plug-capable port to share among: it gets nothing.";
        break;
      // This reason does not close the division: the levels below still share out, from zero
      // amounts. It therefore gets a kind of its own, names the port the climb reached, and
      // returns before the common division-end step is added.
      case kDivisionClimbEndsOnBusZero:
        Add("climb-end",
            "The climb ends at " + PortLabel(report_, climbedFrom_) +
                ", on bus 0, without an answer: nothing lies above a root port, so the levels "
                "below share out 0 buses, 0 MiB and 0 KiB.",
            {{"port", KeyPort(climbedFrom_)}});
        return;
    }
    Add("division-end", text, {{"reason", kReasons[step.reason]}});
  }

  void Step(const AnswerStep& step) {
    // SaSetup missing just before the answer is the 64-bit switch's read.
    if (!steps_.empty() && steps_.back().kind == "source" &&
        steps_.back().facts["source"] == SourceName(kDecisionSaSetup)) {
      // The source step ended in a full stop, which becomes a colon so that the consequence joins
      // the same sentence. This works only while that step is still the last one, hence before
      // anything is added here. Its facts stay as they were.
      steps_.back().text.back() = ':';
      steps_.back().text += " the prefetchable reserve is 32-bit.";
    }
    // The list as the driver wrote it, read as the enumerator reads it.
    ReserveReport answer;
    std::string problem;
    // The size is checked first because the decoder gets only a pointer and cannot tell how many
    // bytes lie behind it.
    if (step.list.size() < kPaddingDescriptorListBytes ||
        !DecodeReserve(step.list.data(), &answer, &problem)) {
      Add("answer", "The answer the driver wrote cannot be read: " + problem + ".", {});
      return;
    }
    // Goes in ahead of the answer so that the answer stays the last step of the explanation.
    Add("alignment",
        "Alignment: memory mask " + HexText(answer.memAlignMask, 1, HexPrefix::ZeroX) +
            ", prefetchable mask " + HexText(answer.pmemAlignMask, 1, HexPrefix::ZeroX) + ", " +
            Number(answer.pmemGranularity) + "-bit granularity.",
        {{"memoryAlignMask", answer.memAlignMask},
         {"prefetchableAlignMask", answer.pmemAlignMask},
         {"prefetchableGranularity", answer.pmemGranularity}});
    // The text shifts bytes down to MiB and KiB, so 268435456 bytes read as 256 MiB, while the
    // facts keep the exact byte counts.
    Add("answer",
        "Answer: " + Number(answer.busNumbers) + " bus" + (answer.busNumbers == 1 ? "" : "es") +
            ", memory " + Number(answer.memBytes >> 20) + " MiB, prefetchable " +
            Number(answer.pmemBytes >> 20) + " MiB (" + Number(answer.pmemGranularity) +
            "-bit), I/O " + Number(answer.ioBytes >> 10) + " KiB.",
        {{"buses", answer.busNumbers},
         {"memoryBytes", answer.memBytes},
         {"memoryAlignMask", answer.memAlignMask},
         {"prefetchableBytes", answer.pmemBytes},
         {"prefetchableAlignMask", answer.pmemAlignMask},
         {"prefetchableGranularity", answer.pmemGranularity},
         {"ioBytes", answer.ioBytes}});
  }

  // Why the cache has no answer for a port above: it was never asked, or
  // its answer has no buses.
  std::string NoAnswerBecause(uint64_t key) const {
    // A port with no request is told apart further by the report: either no function has that
    // address, or one is there and was passed over.
    const DecisionRecord* asked = FindRequest(log_, key);
    if (asked == nullptr) {
      return FindNode(report_, key) == nullptr
                 ? "because no function is there"
                 : "because the enumerator never asked for it (it is not in the root "
                   "controller list and its slot is not hot-plug capable)";
    }
    // Every answer is remembered, so a port asked before holds a row: one
    // whose bus count is 0 (which the list writes as one bus).
    return "that counts: its own answer has a bus count of 0, which reads as none";
  }

  // These are references, so the report, the log and the record must all outlive the explainer.
  const BootReport& report_;
  const DecisionLog& log_;
  const DecisionRecord& record_;
  std::vector<ExplanationStep> steps_;
  // Start of the record named by the latest override step, 0 before the first one.
  uint64_t recordOffset_ = 0;
  // Key of the port that the next climb step starts above.
  uint64_t climbedFrom_ = 0;
};

}  // namespace

// The node must belong to this report. The cases are tried in order: a logged request, a request
// that failed before any decision, a function that is no bridge, and last a bridge that was passed
// over.
PortExplanation ExplainPort(const BootReport& report, const DecisionLog& log,
                            const BootNodeReport& node) {
  PortExplanation explanation;
  explanation.rootBridge = node.rootBridge;
  explanation.bus = node.bus;
  explanation.device = node.device;
  explanation.function = node.function;
  explanation.name = node.name;
  HpcAddressKey key = MakeHpcAddressKey(node.rootBridge, node.bus, node.device, node.function);
  if (const DecisionRecord* record = FindRequest(log, key)) {
    explanation.asked = true;
    // The reason the port is in the root controller list comes first, ahead of the driver's own
    // decisions, which the loop below appends.
    if (node.listedRootHpc) explanation.steps = ExplainListed(log, node);
    // Explain returns its vector by value, so the steps stay alive through the loop although the
    // temporary explainer is gone by then.
    for (ExplanationStep& step : RequestExplainer(report, log, *record).Explain()) {
      explanation.steps.push_back(std::move(step));
    }
    return explanation;
  }
  if (node.hotPlugController) {
    // Asked, but the request ended before its first decision: the device
    // path could not be rendered or the answer not allocated.
    explanation.asked = true;
    explanation.steps.push_back(
        {"request",
         "The enumerator asked for its reserve, but the request failed with " +
             StatusText(node.reserve.status) + " before the driver decided anything: no reserve.",
         {{"status", StatusText(node.reserve.status)}}});
    return explanation;
  }
  // Checked before ExplainNotAsked, whose sentences speak of slots and the root controller list
  // and would not fit a function that is no bridge.
  if (!node.isBridge) {
    explanation.steps.push_back(
        {"not-asked", "It is not a PCI-to-PCI bridge: only bridges hold a reserve.", {}});
    return explanation;
  }
  explanation.steps = ExplainNotAsked(log, node);
  return explanation;
}

void WriteExplanationText(const PortExplanation& explanation, std::ostream& out) {
  out << "Why "
      << PortText(explanation.rootBridge, explanation.bus, explanation.device,
                  explanation.function);
  if (!explanation.name.empty()) out << " " << QuotedText(explanation.name);
  out << (explanation.asked ? " gets its reserve:\n" : " gets no reserve:\n");
  size_t number = 1;
  for (const ExplanationStep& step : explanation.steps) {
    out << "  " << number++ << ". " << step.text << "\n";
  }
}

ordered_json ExplanationJson(const PortExplanation& explanation) {
  ordered_json steps = ordered_json::array();
  for (const ExplanationStep& step : explanation.steps) {
    ordered_json entry = {{"kind", step.kind}, {"text", step.text}};
    // The facts are laid flat beside kind and text, so a fact under either of those names would
    // overwrite it. A step without facts holds a JSON null, which iterates as empty and adds
    // nothing.
    for (const auto& [name, value] : step.facts.items()) entry[name] = value;
    steps.push_back(entry);
  }
  return {{"port", PortText(explanation.rootBridge, explanation.bus, explanation.device,
                            explanation.function)},
          {"name", explanation.name},
          {"asked", explanation.asked},
          {"steps", steps}};
}

BootReport BootExplained(const PlatformSpec& platform, const BootOptions& options,
                         DecisionLog* log) {
  // Recording has to start before the boot and stop after it, or the log would lack requests the
  // report shows. What log points to is overwritten, so it must not be null.
  StartDecisionRecording();
  BootReport report = BootPlatform(platform, options);
  *log = StopDecisionRecording();
  return report;
}
