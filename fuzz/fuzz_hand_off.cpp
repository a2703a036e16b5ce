// The entry point and the protocol on fuzzed hand-off data: a HOB list, the
// two config-block tables, the per-controller padding interface, the three
// setup variables and the chipset registers, each framed as firmware
// guarantees (hand_off_framing.h) and otherwise as the input gives them.
// After the entry point the driver's lookups are asked directly, every
// listed controller is initialised and asked for its padding, and the pool
// must hold only the buffers the driver keeps.
//
// Input: two flag bytes, the chipset Device ID (16 bits), six 32-bit
// root-port function registers, the allocation to fail (1 to 40; anything
// else fails none), a probe GUID (16 bytes), then sections of a 16-bit length
// and bytes: HOB list, SA port policy table, integrated port policy table,
// controller padding interface, "PchSetup", "SaSetup", "Setup".
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/driver_entry.h"
#include "firmware/memory.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/hand_off_framing.h"
#include "handoff/config_block.h"
#include "handoff/hob_list.h"
#include "handoff/integrated_ports.h"
#include "handoff/pch_root_ports.h"
#include "include/efi_status.h"
#include "include/hpc_types.h"
#include "include/pci_registers.h"
#include "include/platform_interfaces.h"
#include "sim/boot/enumerator.h"

namespace {

using namespace fuzz_framing;

// Flags, first byte.
constexpr uint8_t kHobListPresent = 1 << 0;
constexpr uint8_t kSaPolicyPresent = 1 << 1;
constexpr uint8_t kIntegratedPolicyPresent = 1 << 2;
constexpr uint8_t kControllerPaddingPresent = 1 << 3;
constexpr uint8_t kChipsetPresent = 1 << 4;
constexpr uint8_t kMisaligned = 1 << 5;
constexpr uint8_t kSignalEvents = 1 << 6;
// Flags, second byte.
constexpr uint8_t kPchSetupPresent = 1 << 0;
constexpr uint8_t kSaSetupPresent = 1 << 1;
constexpr uint8_t kSetupPresent = 1 << 2;

constexpr uint8_t kLargestFailingAllocation = 40;  // more than the 32 copies and the instance
constexpr size_t kHobBytesProbed = 96;             // past every field the driver names
constexpr size_t kBlockBytesProbed = 96;
constexpr UINTN kPchIndicesProbed = 32;  // past the 24 the table covers
constexpr UINTN kRequestsPerInput = 8;

constexpr EFI_GUID kKnownHobs[] = {kIntegratedPortHotPlugHobGuid, kIntegratedPortConfigHobGuid,
                                   kControllerHandOffHobGuid};
constexpr EFI_GUID kKnownBlocks[] = {kSaPortHotPlugBlockGuid, kIntegratedPaddingBlockGuid};

struct HandOff {
  const void* saPolicy = nullptr;
  const void* integratedPolicy = nullptr;
  EFI_GUID probe{};
  uint64_t failing = 0;  // the allocation made to fail, 0 for none
};

HandOff LayHandOff(FuzzInput& input) {
  const uint8_t flags = input.Byte();
  const uint8_t variables = input.Byte();
  const uint16_t deviceId = input.Word();
  std::array<uint32_t, kPchRootPortControllers> functionRegisters;
  for (uint32_t& value : functionRegisters) value = input.Dword();
  const uint8_t failing = input.Byte();
  const bool misaligned = (flags & kMisaligned) != 0;
  HandOff tables;
  std::vector<uint8_t> probe = input.Bytes(sizeof(EFI_GUID));
  if (!probe.empty()) std::memcpy(&tables.probe, probe.data(), probe.size());

  std::vector<uint8_t> hobs = input.Section();
  std::vector<uint8_t> saPolicy = input.Section();
  std::vector<uint8_t> integratedPolicy = input.Section();
  std::vector<uint8_t> controllerPadding = input.Section();
  std::vector<uint8_t> pchSetup = input.Section();
  std::vector<uint8_t> saSetup = input.Section();
  std::vector<uint8_t> setup = input.Section();

  if (flags & kHobListPresent) InstallHobList(hobs, misaligned);
  if (flags & kSaPolicyPresent) {
    tables.saPolicy = InstallConfigBlockTable(kSaPortPolicyProtocolGuid, saPolicy, misaligned);
  }
  if (flags & kIntegratedPolicyPresent) {
    tables.integratedPolicy =
        InstallConfigBlockTable(kIntegratedPortPolicyProtocolGuid, integratedPolicy, misaligned);
  }
  if (flags & kControllerPaddingPresent) InstallControllerPadding(controllerPadding, misaligned);
  if (flags & kChipsetPresent) InstallChipset(deviceId, functionRegisters);
  if (variables & kPchSetupPresent) Firmware().SetVariable(kPchSetupName, kPchSetupGuid, pchSetup);
  if (variables & kSaSetupPresent) Firmware().SetVariable(kSaSetupName, kSaSetupGuid, saSetup);
  if (variables & kSetupPresent) Firmware().SetVariable(kSetupName, kSetupGuid, setup);
  if (failing >= 1 && failing <= kLargestFailingAllocation) {
    tables.failing = failing;
    Firmware().Pool().FailAllocation(failing);
  }
  return tables;
}

// A failed allocation ends the entry point at once with nothing installed;
// without one it succeeds and installs the protocol.
void CheckEntryOutcome(EFI_STATUS status, uint64_t failing) {
  if (failing != 0 && Firmware().Pool().AllocationCalls() >= failing) {
    Require(Firmware().Pool().AllocationCalls() == failing, "allocated after a failure");
    Require(status == EFI_OUT_OF_RESOURCES, "failed allocation not reported");
    Require(InstalledHotPlugInit() == nullptr, "protocol installed after a failed allocation");
  } else {
    Require(status == EFI_SUCCESS, "entry point failed without a failed allocation");
    Require(InstalledHotPlugInit() != nullptr, "protocol not installed");
  }
  Require(gDriver.RootHpcCount <= kRootHpcSourcePorts, "more root controllers than sources");
  for (UINTN i = 0; i < gDriver.RootHpcCount; ++i) {
    const EFI_HPC_LOCATION& entry = gDriver.RootHpcTable[i];
    Require(entry.HpbDevicePath == entry.HpcDevicePath, "bus path differs from controller path");
    const uint8_t* path = reinterpret_cast<const uint8_t*>(entry.HpcDevicePath);
    for (size_t b = 0; b < kHpcDevicePathBytes; ++b) {
      if (b == kHpcPathFunctionOffset || b == kHpcPathDeviceOffset) continue;
      Require(path[b] == HpcDevicePathTemplate[b], "path copy differs from the template");
    }
    Require(path[kHpcPathDeviceOffset] < pci::kDevicesPerBus &&
                path[kHpcPathFunctionOffset] < pci::kFunctionsPerDevice,
            "listed device or function out of range");
  }
}

// The lookups on their own, with what they find checked against the bytes
// they were given: every read stays inside the HOB or block (AddressSanitizer
// sees the rest).
void ProbeLookups(const HandOff& tables) {
  for (const EFI_GUID& guid : kKnownHobs) {
    const UINT8* hob = FindGuidHob(guid);
    if (hob == nullptr) continue;
    for (UINTN offset = 0; offset < kHobBytesProbed; ++offset) ReadHobByte(hob, offset);
  }
  FindGuidHob(tables.probe);
  for (const void* table : {tables.saPolicy, tables.integratedPolicy}) {
    if (table == nullptr) continue;
    for (const EFI_GUID& guid : kKnownBlocks) {
      const UINT8* block = nullptr;
      if (FindConfigBlock(table, guid, &block) != EFI_SUCCESS) continue;
      for (UINTN offset = 0; offset < kBlockBytesProbed; ++offset) {
        ReadConfigBlockByte(table, block, offset);
      }
    }
    const UINT8* block = nullptr;
    FindConfigBlock(table, tables.probe, &block);
  }
  for (UINTN index = 0; index < kPchIndicesProbed; ++index) {
    UINTN device = 0xAA;
    UINTN function = 0xAA;
    if (ResolvePchRootPort(index, &device, &function) == EFI_SUCCESS) {
      Require(function < pci::kFunctionsPerDevice, "PCH root port function out of range");
    } else {
      Require(device == 0xAA && function == 0xAA, "failed PCH lookup wrote its results");
    }
  }
  for (UINTN function = 0; function < 9; ++function) {
    UINTN index = 0xAA;
    if (FindIntegratedRootPort(0, 7, function, &index) == EFI_SUCCESS) {
      Require(index < kIntegratedRootPortCount, "integrated port index out of range");
    }
  }
}

void AskEveryListedController(EFI_PCI_HOT_PLUG_INIT_PROTOCOL* protocol, bool signalEvents) {
  UINTN count = 0;
  EFI_HPC_LOCATION* list = nullptr;
  Require(protocol->GetRootHpcList(protocol, &count, &list) == EFI_SUCCESS, "list failed");
  Require(count == gDriver.RootHpcCount && list == gDriver.RootHpcTable, "list differs");
  uint64_t eventToken = 0;
  // Spread over the whole list (every source), at most kRequestsPerInput
  // requests: each reads all three setup variables.
  const UINTN asked = count < kRequestsPerInput ? count : kRequestsPerInput;
  for (UINTN n = 0; n < asked; ++n) {
    const UINTN i = n * count / asked;
    EFI_DEVICE_PATH_PROTOCOL* path = list[i].HpcDevicePath;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(path);
    const UINT64 address =
        MakeHpcAddressKey(0, 0, bytes[kHpcPathDeviceOffset], bytes[kHpcPathFunctionOffset]);
    EFI_HPC_STATE state = 0;
    Require(
        protocol->InitializeRootHpc(protocol, path, address, signalEvents ? &eventToken : nullptr,
                                    &state) == EFI_SUCCESS,
        "initialisation failed");
    Require(state == EFI_HPC_STATE_INITIALIZED, "initialised state differs");

    VOID* padding = nullptr;
    EFI_HPC_PADDING_ATTRIBUTES attributes = EfiPaddingPciRootBridge;
    EFI_STATUS status =
        protocol->GetResourcePadding(protocol, path, address, &state, &padding, &attributes);
    Require(status == EFI_SUCCESS && padding != nullptr, "padding request failed");
    ReserveReport reserve;
    std::string problem;
    Require(DecodeReserve(static_cast<const uint8_t*>(padding), &reserve, &problem),
            "padding answer is not a descriptor list");
    FreeBuffer(padding);
  }
  if (signalEvents) Require(Firmware().SignalledEvents().size() == asked, "events not signalled");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInputScope scope;
  ResetSimulation();
  FuzzInput input(data, size);
  const uint8_t flags = size > 0 ? data[0] : 0;
  const HandOff handOff = LayHandOff(input);
  uint64_t imageHandle = 0;
  CheckEntryOutcome(DriverEntry(&imageHandle, Firmware().SystemTable()), handOff.failing);
  RequireOnlyDriverBuffers("entry point");
  Firmware().Pool().FailAllocation(0);

  ProbeLookups(handOff);
  if (EFI_PCI_HOT_PLUG_INIT_PROTOCOL* protocol = InstalledHotPlugInit()) {
    AskEveryListedController(protocol, (flags & kSignalEvents) != 0);
  }
  RequireOnlyDriverBuffers("protocol operations");
  return 0;
}
