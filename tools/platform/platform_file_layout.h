// Facts of the platform file format that both its reader and the importer use.
#pragma once

// Levels of a PCI tree, the functions on a root bus the first: far more
// bridges stacked than any machine has, and a bound on the reader's recursion.
inline constexpr int kMaxPciDepth = 64;
