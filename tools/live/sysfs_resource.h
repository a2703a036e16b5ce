// A function's `resource` file in sysfs: one line per resource the kernel
// keeps for it, "0x<start> 0x<end> 0x<flags>", the BARs first (lines 0 to
// 5), then the expansion ROM and, for bridges, the windows. The kernel knows
// every BAR's exact size, assigned or not (an unassigned BAR keeps start 0
// and end size - 1), so the BARs are read from here rather than guessed.
#pragma once

#include <string>
#include <vector>

#include "tools/lspci/lspci_text.h"

// The BARs of the file's first barCount lines that decode memory or I/O, as
// lspci's Region lines would give them. Returns false with *problem saying
// which line is not three hexadecimal numbers "0x..." or holds an end below
// its start; *regions is then empty.
bool ReadSysfsResource(const std::string& text, size_t barCount, std::vector<LspciRegion>* regions,
                       std::string* problem);
