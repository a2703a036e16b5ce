// How the reports show the verdicts of plugged devices: for each port and
// each resource the need, the reserve, and "fits" or "misses by N".
#pragma once

#include <iosfwd>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/boot/boot.h"

// The "Plugged devices" section; nothing when no device was plugged.
void WritePlugSection(const BootReport& report, std::ostream& out);

// The verdicts as a JSON array, one object per plugged port.
nlohmann::ordered_json PlugsJson(const BootReport& report);

// The device plugged at node, or null when none was.
const PlugReport* PlugAt(const BootReport& report, const BootNodeReport& node);

// "fits" or "misses by N" with N in the resource's unit.
std::string VerdictText(PlugResource resource, const ResourceVerdict& verdict);

// The amount in the resource's unit: a bus count, or a size.
std::string AmountText(PlugResource resource, uint64_t amount);
