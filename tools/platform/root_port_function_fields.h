// The PCH root ports' functions in a board's chipset registers
// (ChipsetSpec::rootPortFunctionRegister): port i has the 4-bit field
// i mod 4 of register i / 4, whose low three bits the driver takes as its
// function. The platform file's reader and writer and the importer all lay
// the fields through these two, by the layout's names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/platform_layouts.h"
#include "sim/platform/platform.h"

// Port's whole field, 0 to 15; port is below kPchRootPortCount.
inline uint32_t RootPortFunctionField(const ChipsetSpec& chipset, size_t port) {
  uint32_t shift =
      static_cast<uint32_t>(port % kPortsPerRootPortController) * kRootPortFunctionFieldBits;
  return chipset.rootPortFunctionRegister[port / kPortsPerRootPortController] >> shift &
         kRootPortFunctionFieldMask;
}

// Sets port's whole field to value (0 to 15) and leaves the other ports'.
inline void SetRootPortFunctionField(ChipsetSpec* chipset, size_t port, uint32_t value) {
  uint32_t shift =
      static_cast<uint32_t>(port % kPortsPerRootPortController) * kRootPortFunctionFieldBits;
  uint32_t& reg = chipset->rootPortFunctionRegister[port / kPortsPerRootPortController];
  reg = (reg & ~(kRootPortFunctionFieldMask << shift)) | (value & kRootPortFunctionFieldMask)
                                                             << shift;
}
