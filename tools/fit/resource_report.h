// How the reports show the resource allocation: each function's BARs, each
// bridge's windows and each root bridge's aperture use, in text and JSON.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "sim/boot/boot.h"

// "BARs: ..." for a function with BARs, else empty.
std::string BarsLine(const BootNodeReport& node);
// "windows: ..." for a bridge with any window, else empty.
std::string WindowsLine(const BootNodeReport& node);
// "apertures: ..." for one root bridge, or empty when it has none.
std::string AperturesLine(const RootBridgeApertureUse& apertures);

// A size in the largest unit that holds it exactly ("256 MiB", "4 KiB").
std::string ResourceSizeText(uint64_t bytes);
// "0x" and at least 4 upper-case hexadecimal digits.
std::string AddressText(uint64_t address);

nlohmann::ordered_json BarsJson(const BootNodeReport& node);
nlohmann::ordered_json WindowsJson(const BootNodeReport& node);
nlohmann::ordered_json AperturesJson(const RootBridgeApertureUse& apertures);
