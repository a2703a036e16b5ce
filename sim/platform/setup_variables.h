// Lays out the three setup variables "PchSetup", "SaSetup" and "Setup" byte
// by byte from their named fields, and stores the present ones.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/platform/platform.h"

// Each returns exactly described.size bytes: the named fields at their offsets,
// then the raw overlays; fields and raw bytes past the stored length are
// left out, and bytes no field names are 0.
std::vector<uint8_t> BuildPchSetup(const PchSetupSpec& described);
std::vector<uint8_t> BuildSaSetup(const SaSetupSpec& described);
std::vector<uint8_t> BuildSetup(const SetupSpec& described);

// Stores each present variable under its name and vendor GUID.
void StoreSetupVariables(const PlatformSpec& platform);
