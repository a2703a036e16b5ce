// Device files: a device to plug into a hot-plug port, as a tree of switch
// ports and endpoints with their BARs (JSON, docs/device-format.md), or as
// an lspci dump of the device's subtree whose Region lines give the BARs.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/platform/platform.h"

struct DeviceSpec {
  std::string name;
  // The functions on the bus below the port the device is plugged into.
  std::vector<PciNodeSpec> functions;
};

// Reads the device file at path. Returns false with one line in *error,
// "<path>: <key path>: <what is wrong>", for a file that cannot be read, is
// not a device, gives a BAR no hardware has, or includes itself. Never
// throws.
bool LoadDeviceFile(const std::string& path, DeviceSpec* device, std::string* error);
