// What a listing does not tell the import, said rather than left out in
// silence: ports whose slot capabilities lspci did not print (-v prints
// none, and lspci without root reads no capability at all), bridges whose
// capabilities lie past a 64-byte -x dump, hex dumps whose BARs have
// addresses but no sizes, BAR indexes counted from -v's order, and expansion
// ROMs, which the simulation does not lay.
#pragma once

#include <string>
#include <vector>

#include "tools/lspci/lspci_parse.h"

// Appends one sentence per gap to facts (for the platform's description)
// and, for a gap that hides hot-plug ports, a notice for standard error
// naming the lspci options that close it. synthesised[i] tells whether
// function i is built from its text.
void DescribeListingGaps(const LspciDump& dump, const std::vector<bool>& synthesised,
                         std::vector<std::string>* facts, std::vector<std::string>* notices);
