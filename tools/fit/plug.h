// --plug PORT=DEVICE: devices to hot-add after a simulated boot. The port is
// bb:dd.f as the report prints it (0000: or 0001: before it picks the root
// bridge), or the port's name; the device is a device file or an lspci dump.
#pragma once

#include <string>
#include <vector>

#include "sim/boot/boot.h"
#include "tools/fit/device_file.h"

struct PlugArgument {
  std::string portText;
  std::string devicePath;
  DeviceSpec device;
  // Set by ResolvePlugPorts: the port as its root bridge and the device and
  // function of each bridge from bus 0 down, which stay the same when other
  // settings renumber the buses.
  bool resolved = false;
  uint8_t rootBridge = 0;
  std::vector<std::pair<uint8_t, uint8_t>> path;
};

// Whether each --plug text is PORT=DEVICE with neither part empty and no
// port given twice by the same text: what the command line alone shows.
// Returns false with one line in *error.
bool CheckPlugTexts(const std::vector<std::string>& texts, std::string* error);
// Whether the resolved plugs (ResolvePlugPorts) name different ports, a port
// and its name alike. Returns false with one line in *error.
bool CheckPortsDiffer(const std::vector<PlugArgument>& plugs, std::string* error);

// Splits "PORT=DEVICE" and reads the device. Returns false with one line in
// *error.
bool ParsePlugArgument(const std::string& text, PlugArgument* plug, std::string* error);
// ParsePlugArgument for each --plug text in order; false with the first
// failing one's line.
bool ParsePlugArguments(const std::vector<std::string>& texts, std::vector<PlugArgument>* plugs,
                        std::string* error);

// Finds each plug's port in the booted report and hot-adds the devices.
// Returns false with one line in *error, before anything is added, for a
// port that names no function, names more than one, is not a hot-plug port,
// already has a device below it, or is given twice.
bool PlugDevices(const std::vector<PlugArgument>& plugs, BootReport& report, std::string* error);

// Resolves each plug's port in a booted report once (see PlugArgument);
// false with PlugDevices' line for a port that cannot be found.
bool ResolvePlugPorts(std::vector<PlugArgument>& plugs, BootReport& report, std::string* error);
