// A freshly loaded driver on empty simulated firmware and hardware, with the
// system table recorded so that lookups can run without the entry point.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "driver/driver_entry.h"
#include "driver/driver_state.h"
#include "driver/root_hpc_list.h"
#include "firmware/firmware_tables.h"
#include "include/efi_status.h"
#include "sim/boot/session.h"
#include "sim/firmware/firmware.h"
#include "sim/hardware/hardware.h"
#include "sim/platform/platform.h"
#include "sim/platform/platform_firmware.h"

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSimulation();
    RecordSystemTable(Firmware().SystemTable());
  }

  // Lays the platform into the simulation and calls the entry point.
  static EFI_STATUS Boot(const PlatformSpec& platform) {
    ApplyPlatformFirmware(platform);
    return DriverEntry(nullptr, Firmware().SystemTable());
  }

  // Each registered entry as {device, function}, read from its path.
  static std::vector<std::pair<int, int>> Listed() {
    std::vector<std::pair<int, int>> listed;
    for (UINTN i = 0; i < gDriver.RootHpcCount; ++i) {
      const auto* path = reinterpret_cast<const uint8_t*>(gDriver.RootHpcTable[i].HpcDevicePath);
      listed.emplace_back(path[kHpcPathDeviceOffset], path[kHpcPathFunctionOffset]);
    }
    return listed;
  }
};

// Generation 4, every hot-plug switch on in all three sources, and the
// integrated-port configuration HOB with all four ports enabled at functions
// 0 to 3 (valid bit clear, so its numbers are used without the override).
inline PlatformSpec AllSwitchesOnPlatform() {
  PlatformSpec platform;
  platform.chipset.deviceId = 0x7A80;
  platform.chipset.rootPortFunctionRegister = {0x3210, 0x3210, 0x3210, 0x3210, 0x3210, 0x3210};
  platform.pchSetup.present = true;
  platform.pchSetup.rootPortHotPlug.fill(1);
  platform.saPortPolicy.protocolPresent = true;
  platform.saPortPolicy.hotPlug.fill(1);
  platform.integratedPortHotPlugHob.present = true;
  platform.integratedPortHotPlugHob.hotPlug.fill(1);
  platform.integratedPortConfigHob.present = true;
  platform.integratedPortConfigHob.function = {0, 1, 2, 3};
  platform.integratedPortConfigHob.enable.fill(1);
  return platform;
}
