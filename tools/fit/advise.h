// The search behind hpcpad advise: settings with which every listed device
// fits at its port at once. It starts from the board's settings and, unless
// asked for the smallest amounts, only raises them, changing as few fields
// as it can: a board that works keeps every reserve it has. Each candidate
// is a whole simulated boot with the devices hot-added, so the division
// behind switches, the rounding and the placement in the apertures all
// count.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/boot/boot.h"
#include "tools/fit/plug.h"

// One platform-file field the advice changes.
struct FieldChange {
  std::string key;  // its key path in the platform file
  uint64_t before = 0;
  uint64_t after = 0;
  // For an amount the search chose (not a switch it turned on): sets the
  // field in a platform, for checks of the advice.
  std::function<void(PlatformSpec&, uint64_t)> setAmount;
};

// The value as the key's row in a platform file takes it, so that it can be
// pasted there: true or false for a boolean key, the number otherwise.
nlohmann::ordered_json FieldValue(const std::string& key, uint64_t value);

// What one hot-plug port of the board holds: its bus range and its three
// windows (0 for a window left unassigned).
struct PortReserve {
  std::string path;   // the devices and functions from bus 0, which renumbering keeps
  std::string label;  // bb:dd.f and name
  bool hotPlug = false;
  std::array<uint64_t, kPlugResources> amounts{};  // by PlugResource
  // What the machine's firmware reserved there, for an imported board.
  bool firmwareKnown = false;
  std::array<uint64_t, kPlugResources> firmware{};
};

// A hot-plug port of the board before and after the advice.
struct ReserveChange {
  PortReserve before, after;
  bool Shrinks() const;
};

struct AdviseOptions {
  // Search every amount down to the smallest that fits, as far as it
  // shrinks the other ports' reserves; a warning names each one shrunk.
  bool smallest = false;
  // Also give every hot-plug port of an imported board at least the
  // reserve the machine's firmware gave it (BootNodeReport::firmwareReserve).
  bool matchFirmware = false;
};

struct Advice {
  std::vector<FieldChange> changes;  // in the order they were found; none when a reason
                                     // says no setting makes every device fit
  PlatformSpec advised;              // the platform with the changes made
  BootReport check;                  // the boot of the advised platform with the devices
  bool fits = false;
  std::vector<std::string> reasons;     // when no setting can make everything fit
  std::vector<ReserveChange> reserves;  // every hot-plug port of the board
  std::vector<std::string> warnings;    // --smallest: each port whose reserve shrinks
  bool matchedFirmware = false;         // the firmware's reserves were a goal too
};

// Searches the settings of the root ports above the plugged ports. Returns
// false with one line in *error when a port cannot be resolved (as
// simulate --plug refuses it).
bool AdviseSettings(const PlatformSpec& platform, const std::vector<PlugArgument>& plugs,
                    const AdviseOptions& options, Advice* advice, std::string* error);

// Boots the platform and hot-adds the devices; false with one line in *error.
bool BootWithPlugs(const PlatformSpec& platform, const std::vector<PlugArgument>& plugs,
                   BootReport* report, std::string* error);

// Every hot-plug port of a boot with what it holds, in the order of the tree.
std::vector<PortReserve> HotPlugReserves(const BootReport& report);

// "buses 22, memory 255 MiB -> 300 MiB, prefetchable 0 B, I/O 4 KiB".
std::string ReserveChangeText(const ReserveChange& change);
