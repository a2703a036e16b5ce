#include "handoff/pch_root_ports.h"

#include "handoff/handoff_state.h"
#include "firmware/config_window.h"
#include "firmware/physical_read.h"
#include "include/efi_status.h"

namespace {

// The chipset's Device ID: offset 2 of bus 0, device 31, function 0, read
// through root bridge 0's configuration window.
constexpr UINT8 kChipsetBus = 0;
constexpr UINT8 kChipsetDevice = 31;
constexpr UINT8 kChipsetFunction = 0;
constexpr UINT16 kDeviceIdOffset = 2;
constexpr UINT64 kChipsetDeviceIdAddress =
    ConfigWindowAddress(0, kChipsetBus, kChipsetDevice, kChipsetFunction, kDeviceIdOffset);
static_assert(kChipsetDeviceIdAddress == 0xC00F8002ULL, "chipset Device ID address");

// The low five bits of the Device ID vary within a generation.
constexpr UINT16 kDeviceIdFamilyMask = 0xFFE0;

struct PchGenerationRow {
  UINT16 DeviceIdFamily;
  UINT8 Generation;
  UINT8 RootPortCount;
};

constexpr PchGenerationRow kPchGenerations[] = {
    {0x5480, 3, 12},
    {0x7A80, 4, 28},
    {0x5180, 5, 12},
};

// The private register window: 64 KiB per port id; register 0 of a
// root-port controller holds a 4-bit field per port whose low three bits are
// that port's PCI function.
constexpr UINT64 kPrivateRegisterWindow = 0xFD000000ULL;
constexpr UINT64 kPrivatePortStride = 0x10000ULL;
constexpr UINT64 kRootPortFunctionRegister = 0;
constexpr UINT32 kFunctionFieldBits = 4;
constexpr UINT32 kFunctionMask = 0x7;

constexpr UINTN kTableRootPorts = kPchRootPortControllers * kPortsPerRootPortController;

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
  if (gHandOff.PchGeneration != kPchGenerationUnknown) return gHandOff.PchGeneration;
  gHandOff.PchGeneration = ClassifyDeviceId(ReadPhysical16(kChipsetDeviceIdAddress));
  return gHandOff.PchGeneration;
}

EFI_STATUS ResolvePchRootPort(UINTN index, UINTN* device, UINTN* function) {
  if (index >= RootPortCountOf(ReadPchGeneration()) || index >= kTableRootPorts) {
    return EFI_INVALID_PARAMETER;
  }
  const PchRootPortController& controller =
      PchRootPortControllerTable[index / kPortsPerRootPortController];
  UINT32 reg = ReadPhysical32(kPrivateRegisterWindow + controller.PortId * kPrivatePortStride +
                              kRootPortFunctionRegister);
  UINTN port = index - controller.FirstPortIndex;
  *device = controller.Device;
  *function = (reg >> (kFunctionFieldBits * port)) & kFunctionMask;
  return EFI_SUCCESS;
}
