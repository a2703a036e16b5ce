// Whether a driver image can go into a firmware volume: firmware loads a
// driver wherever it finds memory, not at the image's preferred base, and
// fixes the image's absolute addresses from its base relocations. An image
// linked with its relocations stripped would run with addresses into memory
// it does not own.
#pragma once

#include <string>
#include <vector>

#include "tools/image/pe_image.h"

// Returns false with one line in error when relocations (as ReadDriverImage
// gives them) hold no address to fix, only padding or nothing.
bool RefuseUnrelocatable(const std::vector<PeBaseRelocation>& relocations, std::string* error);
