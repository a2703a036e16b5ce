#include "tools/lspci/lspci_tree.h"

#include <algorithm>
#include <map>
#include <utility>

#include "include/pci_registers.h"
#include "tools/text/hex_text.h"

namespace {

using namespace pci;

using BusKey = std::pair<uint32_t, uint8_t>;  // domain, bus

std::string BusText(uint8_t bus) { return HexText(bus, 2, HexPrefix::None, HexCase::Lower); }

class TreeBuilder {
 public:
  TreeBuilder(const std::vector<TreeFunction>& functions, LspciError* error)
      : functions_(functions), error_(*error) {}

  bool Build(std::vector<RootBus>* roots) {
    if (!FindBridges() || !FindParents() || !CheckRanges()) return false;
    std::map<BusKey, RootBus> rootBuses;
    for (size_t i = 0; i < functions_.size(); ++i) {
      if (parent_[i] != kNoParent) continue;
      const TreeFunction& function = functions_[i];
      BusKey key{function.address.domain, function.address.bus};
      RootBus& root = rootBuses[key];
      if (root.functions.empty()) {
        root.domain = key.first;
        root.bus = key.second;
        root.line = function.line;
      }
      root.functions.push_back(Subtree(i));
    }
    roots->clear();
    for (auto& [key, root] : rootBuses) roots->push_back(std::move(root));
    return true;
  }

 private:
  static constexpr size_t kNoParent = ~size_t{0};

  bool Fail(const TreeFunction& function, std::string message) {
    error_.line = function.line;
    error_.message = std::move(message);
    return false;
  }

  std::string Name(size_t i) const { return AddressText(functions_[i].address, true); }

  uint8_t Secondary(size_t i) const { return (*functions_[i].config)[kSecondaryBus]; }
  uint8_t Subordinate(size_t i) const { return (*functions_[i].config)[kSubordinateBus]; }

  // Numbered bridges by the bus below them. A bridge with secondary bus 0
  // was left unnumbered and leads nowhere.
  bool FindBridges() {
    for (size_t i = 0; i < functions_.size(); ++i) {
      const TreeFunction& function = functions_[i];
      if (!LeadsToBus(*function.config) || Secondary(i) == 0) continue;
      if (Secondary(i) <= function.address.bus) {
        return Fail(function, Name(i) + " has secondary bus " + BusText(Secondary(i)) +
                                  "; expected a bus above its own bus " +
                                  BusText(function.address.bus));
      }
      if (Subordinate(i) < Secondary(i)) {
        return Fail(function, Name(i) + " has subordinate bus " + BusText(Subordinate(i)) +
                                  "; expected it at or above its secondary bus " +
                                  BusText(Secondary(i)));
      }
      auto [it, inserted] = bridgeBelow_.emplace(BusKey{function.address.domain, Secondary(i)}, i);
      if (!inserted) {
        return Fail(function, "bus " + BusText(Secondary(i)) + " below " + Name(i) +
                                  " is already the secondary bus of " + Name(it->second) +
                                  "; expected each bus below one bridge");
      }
    }
    return true;
  }

  bool FindParents() {
    parent_.assign(functions_.size(), kNoParent);
    children_.assign(functions_.size(), {});
    for (size_t i = 0; i < functions_.size(); ++i) {
      const TreeFunction& function = functions_[i];
      auto it = bridgeBelow_.find(BusKey{function.address.domain, function.address.bus});
      if (it != bridgeBelow_.end()) {
        parent_[i] = it->second;
        children_[it->second].push_back(i);
      }
      if (!function.path.empty()) {
        const LspciAddress& named = function.path.back();
        bool agrees = parent_[i] != kNoParent && functions_[parent_[i]].address == named;
        if (!agrees) {
          return Fail(function,
                      "the path names " + AddressText(named, true) + " above " + Name(i) +
                          "; expected " +
                          (parent_[i] == kNoParent
                               ? "no bridge, since none has bus " + BusText(function.address.bus) +
                                     " as its secondary bus"
                               : Name(parent_[i]) + ", whose secondary bus it is on"));
        }
      }
    }
    return true;
  }

  // Every function's bus lies within its parent's range, and a bus inside a
  // bridge's range is reached through a bridge.
  bool CheckRanges() {
    for (size_t i = 0; i < functions_.size(); ++i) {
      const TreeFunction& function = functions_[i];
      uint8_t bus = function.address.bus;
      if (parent_[i] != kNoParent) {
        size_t p = parent_[i];
        bool bridge = LeadsToBus(*function.config) && Secondary(i) != 0;
        if (bridge && (Secondary(i) < Secondary(p) || Subordinate(i) > Subordinate(p))) {
          return Fail(function, Name(i) + " has buses " + BusText(Secondary(i)) + "-" +
                                    BusText(Subordinate(i)) + "; expected them inside " +
                                    BusText(Secondary(p)) + "-" + BusText(Subordinate(p)) + " of " +
                                    Name(p) + " above it");
        }
        continue;
      }
      // The bridges of this domain only: a dump may hold many domains.
      auto first = bridgeBelow_.lower_bound(BusKey{function.address.domain, 0});
      auto last = bridgeBelow_.upper_bound(BusKey{function.address.domain, 0xFF});
      for (auto it = first; it != last; ++it) {
        size_t bridge = it->second;
        if (bus > Secondary(bridge) && bus <= Subordinate(bridge)) {
          return Fail(function, "bus " + BusText(bus) + " of " + Name(i) + " lies inside " +
                                    BusText(Secondary(bridge)) + "-" +
                                    BusText(Subordinate(bridge)) + " of " + Name(bridge) +
                                    "; expected a bridge with secondary bus " + BusText(bus));
        }
      }
    }
    return true;
  }

  TreeNode Subtree(size_t i) const {
    TreeNode node;
    node.function = i;
    for (size_t child : children_[i]) node.children.push_back(Subtree(child));
    return node;
  }

  const std::vector<TreeFunction>& functions_;
  LspciError& error_;
  std::map<BusKey, size_t> bridgeBelow_;
  std::vector<size_t> parent_;
  std::vector<std::vector<size_t>> children_;
};

}  // namespace

bool IsCardBusBridge(const std::vector<uint8_t>& config) {
  return config.size() > kSubordinateBus &&
         (config[kHeaderType] & kHeaderLayoutMask) == kHeaderLayoutCardBus;
}

bool LeadsToBus(const std::vector<uint8_t>& config) {
  return IsPciBridge(config) || IsCardBusBridge(config);
}

bool IsPciBridge(const std::vector<uint8_t>& config) {
  return config.size() > kSubordinateBus && config[kBaseClass] == kBridgeBaseClass &&
         config[kSubClass] == kPciToPciSubClass &&
         (config[kHeaderType] & kHeaderLayoutMask) == kHeaderLayoutBridge;
}

bool BuildTree(const std::vector<TreeFunction>& functions, std::vector<RootBus>* roots,
               LspciError* error) {
  return TreeBuilder(functions, error).Build(roots);
}
