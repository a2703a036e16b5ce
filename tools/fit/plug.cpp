/*
 * Turns PORT=DEVICE texts into devices hot-added to a booted report. Each text is split at its
 * first '=' and the device file is loaded; the port is then searched for in the bridge trees, by
 * address or by name. ResolvePlugPorts records the match as a path of device and function numbers,
 * and FindPort follows that path from then on instead of the text. CheckPortsDiffer compares those
 * paths, so it has to run after resolving. PlugDevices finishes its checks on all requests before
 * it changes the report.
 */
#include "tools/fit/plug.h"

#include <regex>

#include "include/pci_registers.h"
#include "sim/boot/hot_add.h"
#include "sim/text/function_label.h"

namespace {

struct PortAddress {
  bool rootBridgeGiven = false;
  unsigned long rootBridge = 0;
  unsigned long bus = 0, device = 0, function = 0;
};

// Also returns false, with address already filled, when the device number exceeds pci::kMaxDevice;
// FindPort then treats the text as a name. The pattern allows at most four hexadecimal digits per
// part, so std::stoul cannot throw.
bool ParsePortAddress(const std::string& text, PortAddress* address) {
  static const std::regex kAddress(
      "(?:([0-9A-Fa-f]{1,4}):)?([0-9A-Fa-f]{2}):([0-9A-Fa-f]{2})\\.([0-7])");
  std::smatch match;
  if (!std::regex_match(text, match, kAddress)) return false;
  address->rootBridgeGiven = match[1].matched;
  if (match[1].matched) address->rootBridge = std::stoul(match[1].str(), nullptr, 16);
  address->bus = std::stoul(match[2].str(), nullptr, 16);
  address->device = std::stoul(match[3].str(), nullptr, 16);
  address->function = std::stoul(match[4].str(), nullptr, 16);
  return address->device <= pci::kMaxDevice;
}

// Keeps collecting after a hit, so that FindPort can tell an ambiguous port from a unique one. The
// pointers refer to elements of the report's own vectors and can dangle once those vectors change.
void FindPorts(std::vector<BootNodeReport>& nodes, const std::string& text,
               const PortAddress* address, std::vector<BootNodeReport*>* found) {
  for (BootNodeReport& node : nodes) {
    bool match = address != nullptr
                     ? (!address->rootBridgeGiven || address->rootBridge == node.rootBridge) &&
                           address->bus == node.bus && address->device == node.device &&
                           address->function == node.function
                     : node.name == text;
    if (match) found->push_back(&node);
    FindPorts(node.children, text, address, found);
  }
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Goes down one tree level per path entry. Null means that a step has no matching node, or that
// the path is empty; plug.rootBridge must be a valid index into report.rootBridges.
BootNodeReport* FollowPath(BootReport& report, const PlugArgument& plug) {
  std::vector<BootNodeReport>* nodes = &report.rootBridges[plug.rootBridge];
  BootNodeReport* found = nullptr;
  for (const auto& [device, function] : plug.path) {
    found = nullptr;
    for (BootNodeReport& node : *nodes) {
      if (node.device == device && node.function == function) found = &node;
    }
    if (found == nullptr) return nullptr;
    nodes = &found->children;
  }
  return found;
}

// Depth-first search with backtracking: on success path holds the steps from bus 0 down to target,
// otherwise it is as it was on entry. Nodes are compared by address, so target must point into
// this same tree.
bool PathTo(std::vector<BootNodeReport>& nodes, const BootNodeReport* target,
            std::vector<std::pair<uint8_t, uint8_t>>* path) {
  for (BootNodeReport& node : nodes) {
    path->push_back({node.device, node.function});
    if (&node == target || PathTo(node.children, target, path)) return true;
    path->pop_back();
  }
  return false;
}

}  // namespace

namespace {

// The port's part of "PORT=DEVICE"; false with one line in *error when
// either part is missing.
bool SplitPlugText(const std::string& text, std::string* port, std::string* error) {
  // The first '=' splits the text, so a device path may contain more of them: "a=b=c" gives port
  // "a" and device "b=c".
  size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
    *error = "--plug needs PORT=DEVICE, got " + Quoted(text);
    return false;
  }
  *port = text.substr(0, equals);
  return true;
}

}  // namespace

bool CheckPlugTexts(const std::vector<std::string>& texts, std::string* error) {
  std::vector<std::string> ports;
  for (const std::string& text : texts) {
    std::string port;
    if (!SplitPlugText(text, &port, error)) return false;
    // Only equal spellings are caught here: "00:1c.0" and "0000:00:1c.0" both pass, and need a
    // booted report to be recognized as one port.
    for (const std::string& earlier : ports) {
      if (earlier == port) {
        *error = "--plug " + Quoted(port) + ": the port is given twice";
        return false;
      }
    }
    ports.push_back(port);
  }
  return true;
}

// Unresolved plugs all have root bridge 0 and an empty path, so any two of them would count as the
// same port.
bool CheckPortsDiffer(const std::vector<PlugArgument>& plugs, std::string* error) {
  for (size_t i = 0; i < plugs.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (plugs[j].rootBridge == plugs[i].rootBridge && plugs[j].path == plugs[i].path) {
        *error = "--plug " + Quoted(plugs[i].portText) + ": the port is given twice (as " +
                 Quoted(plugs[j].portText) + " before)";
        return false;
      }
    }
  }
  return true;
}

bool ParsePlugArgument(const std::string& text, PlugArgument* plug, std::string* error) {
  if (!SplitPlugText(text, &plug->portText, error)) return false;
  // The port is the text before the '=', so its length is the index of the '='. For
  // "00:1c.0=x.txt" that is 7, and the device path starts at 8.
  size_t equals = plug->portText.size();
  plug->devicePath = text.substr(equals + 1);
  return LoadDeviceFile(plug->devicePath, &plug->device, error);
}

bool ParsePlugArguments(const std::vector<std::string>& texts, std::vector<PlugArgument>* plugs,
                        std::string* error) {
  plugs->assign(texts.size(), PlugArgument{});
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!ParsePlugArgument(texts[i], &(*plugs)[i], error)) return false;
  }
  return true;
}

namespace {

BootNodeReport* FindPort(const PlugArgument& plug, BootReport& report, std::string* error) {
  // A resolved plug does not fall back to its text, whose bus number may mean another function in
  // this report.
  if (plug.resolved) {
    BootNodeReport* node = FollowPath(report, plug);
    if (node == nullptr) *error = "--plug " + Quoted(plug.portText) + ": the port is gone";
    return node;
  }
  {
    PortAddress address;
    bool isAddress = ParsePortAddress(plug.portText, &address);
    std::vector<BootNodeReport*> found;
    for (std::vector<BootNodeReport>& bus0 : report.rootBridges) {
      FindPorts(bus0, plug.portText, isAddress ? &address : nullptr, &found);
    }
    std::string port = "--plug " + Quoted(plug.portText);
    if (found.empty()) {
      *error = port + ": no function has this " + (isAddress ? "address" : "name");
      return nullptr;
    }
    if (found.size() > 1) {
      *error = port + ": names " + std::to_string(found.size()) +
               " functions; give bb:dd.f, with 0000: or 0001: before it for the root bridge";
      return nullptr;
    }
    return found.front();
  }
}

}  // namespace

bool ResolvePlugPorts(std::vector<PlugArgument>& plugs, BootReport& report, std::string* error) {
  for (PlugArgument& plug : plugs) {
    BootNodeReport* node = FindPort(plug, report, error);
    if (node == nullptr) return false;
    plug.rootBridge = node->rootBridge;
    // Cleared only after FindPort, which follows the old path when the plug was resolved before.
    plug.path.clear();
    PathTo(report.rootBridges[node->rootBridge], node, &plug.path);
    plug.resolved = true;
  }
  return true;
}

bool PlugDevices(const std::vector<PlugArgument>& plugs, BootReport& report, std::string* error) {
  std::vector<PlugRequest> requests;
  for (const PlugArgument& plug : plugs) {
    BootNodeReport* node = FindPort(plug, report, error);
    if (node == nullptr) return false;
    std::string port = "--plug " + Quoted(plug.portText);
    std::string where =
        port + " (" + PortText(node->rootBridge, node->bus, node->device, node->function) + ")";
    if (!node->isBridge || !node->hotPlugController) {
      *error = where + ": not a hot-plug port";
      return false;
    }
    if (!node->children.empty()) {
      *error = where + ": a device is already below it";
      return false;
    }
    // The check for children cannot see a repeated port, as nothing has been added yet. Comparing
    // nodes also catches one port given once by address and once by name.
    for (const PlugRequest& earlier : requests) {
      if (earlier.port == node) {
        *error = where + ": the port is given twice";
        return false;
      }
    }
    requests.push_back({node, plug.device.name, plug.device.functions});
  }
  // Runs only when each request has passed, so a refused plug leaves the report without any of the
  // devices.
  for (const PlugRequest& request : requests) HotAddDevice(report, request);
  return true;
}
