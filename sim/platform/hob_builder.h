// Lays out a PI HOB list byte by byte: GUID-extension HOBs (and any raw HOB a
// test needs), closed by the end-of-list HOB.
#pragma once

#include <cstdint>
#include <vector>

#include "include/uefi_base.h"

class HobListBuilder {
 public:
  // Appends a GUID-extension HOB: type, HobLength and name, then data, with
  // zeros after the data up to a multiple of 8 bytes as producers lay HOBs
  // out (HobLength counts them). Throws std::length_error past 65535 bytes.
  HobListBuilder& AddGuidHob(const EFI_GUID& name, const std::vector<uint8_t>& data);

  // Appends bytes exactly as given: a HOB of another type, or a malformed one
  // (a HobLength that disagrees with its bytes).
  HobListBuilder& AddRawHob(const std::vector<uint8_t>& bytes);

  // The HOBs so far followed by the 8-byte end-of-list HOB.
  std::vector<uint8_t> Build() const;

 private:
  std::vector<uint8_t> bytes_;
};
