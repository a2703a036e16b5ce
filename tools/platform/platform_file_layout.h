// Facts of the platform file format that both its reader and the importer use.
#pragma once

#include <cstddef>

// Levels of a PCI tree, the functions on a root bus the first: far more
// bridges stacked than any machine has, and a bound on the reader's recursion.
inline constexpr int kMaxPciDepth = 64;
// Objects and arrays nested in a platform file, the most its keys need: the
// file's object, pci and a root bridge's array; a function's object and its
// children array for each level of the tree (the deepest level has no
// children); and a BAR's array and object in the deepest function.
inline constexpr size_t kMaxPlatformJsonDepth = 3 + 2 * size_t{kMaxPciDepth} - 1 + 2;
