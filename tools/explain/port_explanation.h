// Why a port gets its reserve: the driver's own decisions for the port's
// padding request (sim/recorder/), in plain sentences, one step a line,
// ending in the answer; and, for a bridge the enumerator never asked about,
// why it was not asked.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "sim/boot/boot.h"
#include "sim/recorder/decision_recorder.h"

struct ExplanationStep {
  std::string kind;  // docs/report.md lists every kind
  std::string text;
  nlohmann::ordered_json facts;  // the step's numbers, as the record holds them
};

struct PortExplanation {
  uint8_t rootBridge = 0;
  uint8_t bus = 0;
  uint8_t device = 0;
  uint8_t function = 0;
  std::string name;
  bool asked = false;  // the driver was asked for its reserve
  std::vector<ExplanationStep> steps;
};

// The explanation of node, a function of report, from the log of the boot
// that produced report.
PortExplanation ExplainPort(const BootReport& report, const DecisionLog& log,
                            const BootNodeReport& node);

// "Why 00:1C.4 "R" gets its reserve:" and one numbered line per step.
void WriteExplanationText(const PortExplanation& explanation, std::ostream& out);
nlohmann::ordered_json ExplanationJson(const PortExplanation& explanation);

// The boot with the recorder on: the report, and the log in *log.
BootReport BootExplained(const PlatformSpec& platform, const BootOptions& options,
                         DecisionLog* log);
