#include "handoff/pch_root_ports.h"

#include "firmware/config_window.h"
#include "firmware/physical_read.h"
#include "handoff/handoff_state.h"
#include "handoff/root_ports.h"
#include "include/efi_status.h"
#include "include/pci_registers.h"
#include "include/platform_layouts.h"

namespace {

// The chipset's Device ID, read through root bridge 0's configuration window.
constexpr UINT64 kChipsetDeviceIdAddress =
    ConfigWindowAddress(0, kChipsetBus, kChipsetDevice, kChipsetFunction, pci::kDeviceId);
static_assert(kChipsetDeviceIdAddress == 0xC00F8002ULL, "chipset Device ID address");

UINT8 ClassifyDeviceId(UINT16 deviceId) {
  for (const PchGenerationRow& row : kPchGenerations) {
    if ((deviceId & kDeviceIdFamilyMask) == row.DeviceIdFamily) return row.Generation;
  }
  return kPchGenerationUnknown;
}

UINTN RootPortCountOf(UINT8 generation) {
  for (const PchGenerationRow& row : kPchGenerations) {
    if (row.Generation == generation) return row.RootPortCount;
  }
  return 0;
}

}  // namespace

UINT8 ReadPchGeneration() {
  if (gHandOff.PchGeneration != 0) return gHandOff.PchGeneration;
  const UINT8 generation = ClassifyDeviceId(ReadPhysical16(kChipsetDeviceIdAddress));
  if (generation != kPchGenerationUnknown) gHandOff.PchGeneration = generation;
  return generation;
}

EFI_STATUS ResolvePchRootPort(UINTN index, UINTN* device, UINTN* function) {
  if (index >= RootPortCountOf(ReadPchGeneration()) || index >= kPchRootPortCount) {
    return EFI_INVALID_PARAMETER;
  }
  UINTN controller = index / kPortsPerRootPortController;
  UINT32 reg = ReadPhysical32(kPrivateRegisterWindowBase +
                              (kFirstRootPortControllerPortId + controller) * kPrivatePortStride +
                              kRootPortFunctionRegister);
  UINTN port = index % kPortsPerRootPortController;
  *device = kRootPorts.PchDevices[index / kPchRootPortsPerDevice];
  *function = (reg >> (kRootPortFunctionFieldBits * port)) & kRootPortFunctionMask;
  return EFI_SUCCESS;
}
