// A freshly loaded driver with the system table recorded, so that padding
// requests and the policy run without the entry point, on small platforms
// laid out by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "firmware/firmware_tables.h"
#include "handoff/handoff_state.h"
#include "include/efi_status.h"
#include "include/hpc_types.h"
#include "include/platform_layouts.h"
#include "padding/padding_descriptor_list.h"
#include "padding/padding_state.h"
#include "padding/resource_padding.h"
#include "sim/firmware/firmware.h"
#include "sim/hardware/hardware.h"
#include "sim/platform/machine.h"
#include "sim/platform/pci_tree.h"
#include "sim/platform/platform.h"
#include "sim/platform/platform_firmware.h"
#include "topology/topology_state.h"

// Every floor up to padding as freshly loaded, on an empty simulated machine.
inline void ResetPaddingFloor() {
  ResetSimulatedMachine();
  RestoreFirmwareLoadState();
  RestoreTopologyLoadState();
  RestoreHandOffLoadState();
  RestorePaddingLoadState();
}

class PaddingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPaddingFloor();
    RecordSystemTable(Firmware().SystemTable());
  }

  static void Lay(const PlatformSpec& platform) {
    ApplyPlatformFirmware(platform);
    LayPciTree(platform);
  }

  // PciRoot(uid)/Pci(device,function)/End, as the bus enumerator passes it.
  static std::vector<uint8_t> PciPath(uint32_t uid, uint8_t device, uint8_t function,
                                      uint32_t hid = 0x0A0341D0) {
    std::vector<uint8_t> path = {0x02, 0x01, 0x0C, 0x00};
    for (int i = 0; i < 4; ++i) path.push_back(static_cast<uint8_t>(hid >> (8 * i)));
    for (int i = 0; i < 4; ++i) path.push_back(static_cast<uint8_t>(uid >> (8 * i)));
    path.insert(path.end(), {0x01, 0x01, 0x06, 0x00, function, device, 0x7F, 0xFF, 0x04, 0x00});
    return path;
  }

  // The PCI address the bus enumerator passes: a key on root bridge 0.
  static uint64_t Address(uint8_t bus, uint8_t device, uint8_t function) {
    return MakeHpcAddressKey(0, bus, device, function);
  }

  struct Answer {
    EFI_STATUS status = 0;
    EFI_HPC_STATE state = 0x5A5A;
    EFI_HPC_PADDING_ATTRIBUTES attributes = static_cast<EFI_HPC_PADDING_ATTRIBUTES>(0x77);
    std::vector<uint8_t> bytes;  // the whole descriptor list on success
    bool listHandedOut = false;
  };

  // One request; the list is copied and freed as the bus enumerator would.
  static Answer Request(std::vector<uint8_t> path, uint64_t address) {
    return Request(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(path.data()), address);
  }
  static Answer Request(EFI_DEVICE_PATH_PROTOCOL* path, uint64_t address) {
    Answer answer;
    VOID* padding = nullptr;
    answer.status =
        GetResourcePadding(nullptr, path, address, &answer.state, &padding, &answer.attributes);
    answer.listHandedOut = padding != nullptr;
    if (answer.status == EFI_SUCCESS && padding != nullptr) {
      const auto* bytes = static_cast<const uint8_t*>(padding);
      answer.bytes.assign(bytes, bytes + kPaddingDescriptorListBytes);
      Firmware().SystemTable()->BootServices->FreePool(padding);
    }
    return answer;
  }

  // A root port the controller override answers with record: PCH root port
  // at 0/28/4 with Port Number 5, hand-off controller 0 on it, both override
  // switches on.
  static PlatformSpec OverriddenRootPortPlatform(const PaddingRecordSpec& record) {
    PlatformSpec platform;
    platform.setup.present = true;
    platform.setup.controllerOverrideEnable = 1;
    platform.setup.paddingOverrideMaster = 1;
    platform.setup.controllerEnable = {1, 0};
    platform.controllerHandOffHob.present = true;
    platform.controllerHandOffHob.controllers[0] = {kHandOffPresent, PchPort, 5};
    platform.controllerPadding.present = true;
    platform.controllerPadding.records[0] = record;
    PciNodeSpec rootPort;
    rootPort.kind = PciKind::RootPort;
    rootPort.device = 28;
    rootPort.function = 4;
    rootPort.portNumber = 5;
    platform.rootBridges[0].push_back(rootPort);
    return platform;
  }
};
