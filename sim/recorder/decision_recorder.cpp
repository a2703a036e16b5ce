/*
 * Collects the driver's reported decisions in one log shared by all the functions here, filled
 * only between StartDecisionRecording and StopDecisionRecording. RecordRequest opens a record, and
 * later steps are appended to the newest one through Keep until another request opens. Root
 * controller candidates, and sources found missing before the first request, go to lists of their
 * own.
 */
#include "sim/recorder/decision_recorder.h"

#include <utility>

namespace {

bool gRecording = false;
DecisionLog gLog;

// A step of the open request; dropped when recording is off or no request
// is open (the driver's load records only sources and candidates).
void Keep(DecisionStep step) {
  if (!gRecording || gLog.requests.empty()) return;
  // No call closes a request: a step joins the last one opened, even after its answer has been
  // recorded.
  gLog.requests.back().steps.push_back(std::move(step));
}

}  // namespace

void StartDecisionRecording() {
  // This also discards any open request, so steps are dropped until RecordRequest runs again.
  gLog = DecisionLog{};
  gRecording = true;
}

DecisionLog StopDecisionRecording() {
  gRecording = false;
  // The exchange leaves an empty log behind, so a second stop returns no records.
  return std::exchange(gLog, DecisionLog{});
}

void RecordRequest(UINT64 hpcPciAddress, HpcAddressKey key) {
  if (!gRecording) return;
  gLog.requests.push_back({hpcPciAddress, key, {}});
}

void RecordCacheLookup(bool hit) { Keep(CacheStep{hit}); }

void RecordPortClass(DecisionPortClass portClass, UINT8 portIndex, bool hasSetupElement) {
  Keep(PortClassStep{portClass, portIndex, hasSetupElement});
}

void RecordSource(DecisionSource source, bool present) {
  if (!gRecording) return;
  // Before the first request only absences are kept; once one is open, present sources become
  // steps too.
  if (gLog.requests.empty()) {
    if (!present) gLog.rootSourcesMissing.push_back({source, present});
    return;
  }
  Keep(SourceStep{source, present});
}

void RecordFieldRead(DecisionSource source, DecisionField field, UINTN offset, UINT64 value) {
  Keep(FieldReadStep{source, field, offset, value});
}

void RecordOverride(DecisionSource source, DecisionOverride outcome, UINT8 controller,
                    UINTN recordOffset) {
  Keep(OverrideStep{source, outcome, controller, recordOffset});
}

void RecordParent(HpcAddressKey parent, const DecisionShare& answer) {
  Keep(ParentStep{parent, answer});
}

void RecordClimbLevel(UINT32 level, HpcAddressKey port, const DecisionShare& answer) {
  Keep(ClimbStep{level, port, answer});
}

void RecordCensus(HpcAddressKey port, bool found, UINT8 hotPlugPorts, UINT8 otherPorts,
                  UINT8 remainderDevice) {
  Keep(CensusStep{port, found, hotPlugPorts, otherPorts, remainderDevice});
}

void RecordBusShare(HpcAddressKey port, bool portRule, UINT8 parentBusCount, UINT32 reserved,
                    UINT32 hotPlugPorts, UINT32 quotient, UINT32 remainder, bool remainderPort,
                    UINT8 share) {
  // Values fill the struct by position. Quotient and remainder share a type, so swapping them
  // would still compile.
  Keep(BusShareStep{port, portRule, parentBusCount, reserved, hotPlugPorts, quotient, remainder,
                    remainderPort, share});
}

void RecordSpaceShare(const DecisionShare& parent, UINT32 otherPorts, UINT32 hotPlugPorts,
                      const DecisionShare& share) {
  Keep(SpaceShareStep{parent, otherPorts, hotPlugPorts, share});
}

void RecordDivisionEnd(DecisionDivisionEnd reason) { Keep(DivisionEndStep{reason}); }

void RecordAnswer(const UINT8* list, UINTN bytes) {
  // Copies the bytes, so the record does not depend on the driver's buffer afterwards.
  Keep(AnswerStep{std::vector<uint8_t>(list, list + bytes)});
}

void RecordRootCandidate(DecisionSource source, UINTN index, UINTN switchOffset, UINT64 switchValue,
                         bool resolved, UINTN device, UINTN function) {
  if (!gRecording) return;
  // Appended directly, since Keep would drop it while no request is open.
  gLog.rootCandidates.push_back(
      {source, index, switchOffset, switchValue, resolved, device, function});
}
