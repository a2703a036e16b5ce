#include "tools/package/driver_relocations.h"

#include <algorithm>

#include "tools/text/refusal.h"

bool RefuseUnrelocatable(const std::vector<PeBaseRelocation>& relocations, std::string* error) {
  bool fixesAnAddress = std::any_of(
      relocations.begin(), relocations.end(),
      [](const PeBaseRelocation& relocation) { return relocation.type != kPeRelocationAbsolute; });
  if (fixesAnAddress) return true;
  return Refuse(error,
                "has no base relocations (were they stripped?): firmware loads a driver where it "
                "has memory and could not move this one; link it with its relocations");
}
