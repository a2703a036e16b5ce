// A platform from lspci output: the PCI tree of the dump, and the chipset,
// setup variables, HOBs and policy blocks derived so that the driver sees
// that machine: its chipset Device ID, its root ports where the chipset's
// private registers put them, hot-plug switched on for every root port whose
// slot is hot-plug capable, and the padding amounts its firmware reserved.
#pragma once

#include <string>
#include <vector>

#include "sim/platform/platform.h"
#include "tools/lspci/lspci_parse.h"

struct ImportOptions {
  int chipsetGeneration = 0;  // 0: the dumped chipset; 3, 4 or 5: that generation's Device ID
  // The description's first sentence, what the functions were read from;
  // empty: the lspci output's counts.
  std::string source;
  // Whether to say what an lspci listing lacks (listing_gaps); a reader of
  // another source says what its own lacks.
  bool listingGaps = true;
};

// Builds the platform. Every derived value is a sentence of
// platform->description; notices receive what the user should hear at once
// (an unrecognised chipset). Returns false with the line and expectation of
// the first fault of the tree.
bool ImportBoard(const LspciDump& dump, const ImportOptions& options, PlatformSpec* platform,
                 std::vector<std::string>* notices, LspciError* error);

// The Device ID the driver's chipset table gives a generation (3, 4 or 5),
// or 0 for any other number.
uint16_t GenerationDeviceId(int generation);
