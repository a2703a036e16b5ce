// Lays out the three setup variables "PchSetup", "SaSetup" and "Setup" byte
// by byte from their named fields, and stores the present ones; reads a
// variable's data back into its named fields.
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

// The other way: the named fields of a variable's data, read at the same
// offsets, into a present record of data.size() bytes. Fields past the data
// read as 0, as the driver reads a shorter variable; raw stays empty, since
// the driver reads no byte the names do not reach.
PchSetupSpec ReadPchSetup(const std::vector<uint8_t>& data);
SaSetupSpec ReadSaSetup(const std::vector<uint8_t>& data);
SetupSpec ReadSetup(const std::vector<uint8_t>& data);

// Stores each present variable under its name and vendor GUID.
void StoreSetupVariables(const PlatformSpec& platform);
