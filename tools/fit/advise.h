// The search behind hpcpad advise: the smallest setup amounts with which
// every listed device fits at its port at once. Each candidate is a whole
// simulated boot with the devices hot-added, so the division behind
// switches, the rounding and the placement in the apertures all count.
#pragma once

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
};

// The value as the key's row in a platform file takes it, so that it can be
// pasted there: true or false for a boolean key, the number otherwise.
nlohmann::ordered_json FieldValue(const std::string& key, uint64_t value);

struct Advice {
  std::vector<FieldChange> changes;  // in the order they were found; none when a reason
                                     // says no setting makes every device fit
  PlatformSpec advised;              // the platform with the changes made
  BootReport check;                  // the boot of the advised platform with the devices
  bool fits = false;
  std::vector<std::string> reasons;  // when no setting can make everything fit
};

// A searched amount, for checks of the advice: its key, and one step of it.
struct AdvisedAmount {
  std::string key;
  uint64_t step = 1;
};

// Searches the amounts of the root ports above the plugged ports. Returns
// false with one line in *error when a port cannot be resolved (as
// simulate --plug refuses it).
bool AdviseSettings(const PlatformSpec& platform, const std::vector<PlugArgument>& plugs,
                    Advice* advice, std::string* error);

// Boots the platform and hot-adds the devices; false with one line in *error.
bool BootWithPlugs(const PlatformSpec& platform, const std::vector<PlugArgument>& plugs,
                   BootReport* report, std::string* error);

// Lowers the amount named key in platform by one step (the steps advise
// searches in); false when key is not an amount advise changes or is 0.
bool LowerAmountByOneStep(PlatformSpec& platform, const std::string& key);
