// The hierarchy of a dump, from its bus numbers as the machine's firmware
// set them: a bridge's children are the functions on its secondary bus, and
// a function on a bus that no bridge leads to sits on a root bus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/lspci/lspci_parse.h"

// One function as the tree needs it: config holds its configuration bytes
// (dumped or synthesised), from which bridges and bus numbers are read.
struct TreeFunction {
  LspciAddress address;
  std::vector<LspciAddress> path;  // -PP: the bridges above it
  size_t line = 0;
  const std::vector<uint8_t>* config = nullptr;
};

struct TreeNode {
  size_t function = 0;  // index into the functions given
  std::vector<TreeNode> children;
};

struct RootBus {
  uint32_t domain = 0;
  uint8_t bus = 0;
  size_t line = 0;  // of its first function in the file
  std::vector<TreeNode> functions;
};

// Builds the root buses in the order of domain and bus. Returns false with
// the line of the first function whose bus numbers contradict the tree: a
// secondary bus claimed by two bridges or not above the bridge's own bus, a
// subordinate below its secondary, a bridge's range outside its parent's, a
// bus inside a bridge's range that no bridge leads to, or a -PP path that
// names another parent than the bus numbers do.
bool BuildTree(const std::vector<TreeFunction>& functions, std::vector<RootBus>* roots,
               LspciError* error);

// Whether the bytes are those of a PCI-to-PCI bridge (type 1 header).
bool IsPciBridge(const std::vector<uint8_t>& config);

// Whether they are a CardBus bridge (type 2 header), whose bus numbers sit
// where a PCI-to-PCI bridge's do.
bool IsCardBusBridge(const std::vector<uint8_t>& config);

// Either: the function has a secondary bus below it.
bool LeadsToBus(const std::vector<uint8_t>& config);
