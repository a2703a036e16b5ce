// Small platforms for whole simulated boots, and lookups in a boot report.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sim/boot/boot.h"
#include "sim/platform/platform.h"

// Generation 4 with PCH root port index 4 at device 28 function 4 switched
// on (row 1 of the function registers gives functions 4 to 7). Function 0 of
// device 28, a root port that is not hot-plug, makes the device answer.
inline PlatformSpec OneRootPortPlatform(uint8_t portNumber, uint8_t busCount, uint16_t memSizeMb,
                                        uint8_t ioSizeKb) {
  PlatformSpec platform;
  platform.chipset.rootPortFunctionRegister = {0x3210, 0x7654, 0x3210, 0x3210, 0x3210, 0x3210};
  platform.pchSetup.present = true;
  platform.pchSetup.rootPortHotPlug[4] = 1;
  platform.pchSetup.portBusCount[portNumber - 1] = busCount;
  platform.pchSetup.portMemSizeMb[portNumber - 1] = memSizeMb;
  platform.pchSetup.portIoSizeKb[portNumber - 1] = ioSizeKb;
  PciNodeSpec function0 = MakePciNode(PciKind::RootPort, 28, 0, "R0");
  function0.portNumber = 1;
  platform.rootBridges[0].push_back(function0);
  return platform;
}

// Root port R at 0/28/4 (Port Number 5: 32 buses, 100 MiB, 8 KiB of I/O)
// with a switch whose downstream ports 0 and 1 are hot-plug capable and port
// 2 is not; below port 2 a second switch with two hot-plug ports.
inline PlatformSpec ExampleHierarchyPlatform() {
  PlatformSpec platform = OneRootPortPlatform(5, 32, 100, 8);
  PciNodeSpec lowerSwitch =
      MakePciNode(PciKind::SwitchUpstream, 0, 0, "US2", false,
                  {MakePciNode(PciKind::SwitchDownstream, 0, 0, "DP2.0", true),
                   MakePciNode(PciKind::SwitchDownstream, 1, 0, "DP2.1", true)});
  PciNodeSpec upperSwitch =
      MakePciNode(PciKind::SwitchUpstream, 0, 0, "US", false,
                  {MakePciNode(PciKind::SwitchDownstream, 0, 0, "DP0", true,
                               {MakePciNode(PciKind::Endpoint, 0, 0, "NVMe")}),
                   MakePciNode(PciKind::SwitchDownstream, 1, 0, "DP1", true),
                   MakePciNode(PciKind::SwitchDownstream, 2, 0, "DP2", false, {lowerSwitch})});
  PciNodeSpec rootPort = MakePciNode(PciKind::RootPort, 28, 4, "R", true, {upperSwitch});
  rootPort.portNumber = 5;
  platform.rootBridges[0].push_back(rootPort);  // after R0
  return platform;
}

// Depth-first search of the report for the function named name.
inline const BootNodeReport* FindNode(const std::vector<BootNodeReport>& nodes,
                                      const std::string& name) {
  for (const BootNodeReport& node : nodes) {
    if (node.name == name) return &node;
    if (const BootNodeReport* found = FindNode(node.children, name)) return found;
  }
  return nullptr;
}

inline const BootNodeReport& NodeNamed(const BootReport& report, const std::string& name) {
  for (const auto& bus0 : report.rootBridges) {
    if (const BootNodeReport* node = FindNode(bus0, name)) return *node;
  }
  ADD_FAILURE() << "no function named " << name;
  static const BootNodeReport kNone;
  return kNone;
}
