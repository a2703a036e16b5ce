// The host build's recorder of the driver's decisions: it keeps what the
// hooks of include/decision_record.h report, one record per padding request
// and the root controller list's candidates, for the tools' explanations.
// It keeps nothing until recording is started, so tests, fuzzing and
// benchmarks run the driver as before.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "include/decision_record.h"

struct CacheStep {
  bool hit;
};
struct SourceStep {
  DecisionSource source;
  bool present;
};
struct FieldReadStep {
  DecisionSource source;
  DecisionField field;
  uint64_t offset;
  uint64_t value;
};
struct PortClassStep {
  DecisionPortClass portClass;
  uint8_t portIndex;
  bool hasSetupElement;
};
struct OverrideStep {
  DecisionSource source;
  DecisionOverride outcome;
  uint8_t controller;
  uint64_t recordOffset;
};
struct ParentStep {
  uint64_t parent;
  DecisionShare answer;
};
struct ClimbStep {
  uint32_t level;
  uint64_t port;
  DecisionShare answer;
};
struct CensusStep {
  uint64_t port;
  bool found;
  uint8_t hotPlugPorts;
  uint8_t otherPorts;
  uint8_t remainderDevice;
};
struct BusShareStep {
  uint64_t port;
  bool portRule;
  uint8_t parentBusCount;
  uint32_t reserved;
  uint32_t hotPlugPorts;
  uint32_t quotient;
  uint32_t remainder;
  bool takesRemainder;
  uint8_t share;
};
struct SpaceShareStep {
  DecisionShare parent;
  uint32_t otherPorts;
  uint32_t hotPlugPorts;
  DecisionShare share;
};
struct DivisionEndStep {
  DecisionDivisionEnd reason;
};
// The descriptor list as the driver wrote it.
struct AnswerStep {
  std::vector<uint8_t> list;
};

using DecisionStep =
    std::variant<CacheStep, SourceStep, FieldReadStep, PortClassStep, OverrideStep, ParentStep,
                 ClimbStep, CensusStep, BusShareStep, SpaceShareStep, DivisionEndStep, AnswerStep>;

// One padding request, in the order the driver decided.
struct DecisionRecord {
  uint64_t hpcPciAddress = 0;
  uint64_t key = 0;
  std::vector<DecisionStep> steps;
};

struct RootCandidateRecord {
  DecisionSource source;
  uint64_t index;
  uint64_t switchOffset;
  uint64_t switchValue;
  bool resolved;
  uint64_t device;
  uint64_t function;
};

struct DecisionLog {
  // At load: the sources of the root controller list that were absent, and
  // every candidate the list considered.
  std::vector<SourceStep> rootSourcesMissing;
  std::vector<RootCandidateRecord> rootCandidates;
  std::vector<DecisionRecord> requests;
};

// Empties the log and keeps what the driver reports from now on.
void StartDecisionRecording();
// Stops keeping records and hands over what was kept.
DecisionLog StopDecisionRecording();
