// A problem of a simulated boot as a record: what went wrong, at which
// function, with which resource and amount. The enumerator and the resource
// allocation report records; the text is rendered only where a report is
// written, and the advice reasons from the records themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/boot/resources.h"

enum class ProblemKind {
  RootHpcListFailed,        // GetRootHpcList failed
  RootHpcListTooLong,       // amount: the controllers it reports; limit: those read
  RootHpcNotInitialised,    // index: its place in the list; the node: the listed address
  ListedControllerMissing,  // the node: the listed address, on bus 0 of root bridge 0
  PaddingRequestFailed,     // GetResourcePadding failed at the node
  PaddingAnswerMissing,     // it succeeded and answered no list
  PaddingAnswerMalformed,   // detail: what is wrong with the list
  Unreachable,              // the node's device has no function 0
  NoBusLeft,                // the node met with buses 01-FF taken
  BusRangePastLastBus,      // amount: the reserve's buses, firstBus: where they start
  WindowLeftUnassigned,     // window, size, amount: what the aperture lacked
  BarLeftUnassigned,        // index: the BAR, size, amount: what the aperture lacked
  // A hot-plug port gets less than the machine's firmware reserved there,
  // made a problem by simulate --strict; detail: the report's own line.
  FirmwareShortfall,
};

struct BootProblem {
  ProblemKind kind = ProblemKind::RootHpcListFailed;
  // The function it is about (when the kind has one), as the tree names it.
  uint8_t rootBridge = 0;
  uint8_t bus = 0;
  uint8_t device = 0;
  uint8_t function = 0;
  std::string name;
  WindowKind window = WindowKind::Memory;  // the window or the BAR's kind
  ApertureKind aperture = ApertureKind::Memory32;
  uint64_t index = 0;
  uint64_t size = 0;
  uint64_t amount = 0;
  uint64_t limit = 0;
  uint8_t firstBus = 0;
  std::string detail;

  // The line the report prints.
  std::string Text() const;
};

// The lines of the problems, in their order.
std::vector<std::string> ProblemTexts(const std::vector<BootProblem>& problems);
