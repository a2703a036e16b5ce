// Shared pieces of the robustness tests: the pool's live buffers as a set,
// a small platform with root ports from every source, and a switch below a
// hot-plug PCH root port.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "include/efi_status.h"
#include "sim/firmware/firmware.h"
#include "sim/platform/platform.h"

// The addresses of every live pool buffer.
inline std::set<const void*> LiveBuffers() {
  std::set<const void*> live;
  for (const auto& block : Firmware().Pool().Live()) live.insert(block.first);
  return live;
}

// Generation 4. Root ports from all three sources: PCH ports 0, 1, 4 and 5
// ("PchSetup"), SA ports 0 and 3 (the SA policy block), integrated ports 0
// and 1 (the hot-plug HOB, located through the configuration HOB). PCH port
// 4 sits at device 28 function 4 with Port Number 5, and below it lies a
// switch of three downstream ports, the first two hot-plug capable.
inline PlatformSpec SeveralRootPortsPlatform() {
  PlatformSpec platform;
  platform.chipset.deviceId = 0x7A80;
  platform.chipset.rootPortFunctionRegister = {0x3210, 0x7654, 0x3210, 0x3210, 0x3210, 0x3210};
  platform.pchSetup.present = true;
  for (int port : {0, 1, 4, 5}) platform.pchSetup.rootPortHotPlug[port] = 1;
  platform.pchSetup.portBusCount[4] = 16;
  platform.pchSetup.portMemSizeMb[4] = 96;
  platform.pchSetup.portIoSizeKb[4] = 8;
  platform.saSetup.present = true;
  platform.saPortPolicy.protocolPresent = true;
  platform.saPortPolicy.hotPlug = {1, 0, 0, 1};
  platform.integratedPortHotPlugHob.present = true;
  platform.integratedPortHotPlugHob.hotPlug = {1, 1, 0, 0};
  platform.integratedPortConfigHob.present = true;
  platform.integratedPortConfigHob.function = {0, 1, 2, 3};
  platform.integratedPortConfigHob.enable = {1, 1, 0, 0};

  PciNodeSpec switchUp = MakePciNode(PciKind::SwitchUpstream, 0, 0, {}, false,
                                     {MakePciNode(PciKind::SwitchDownstream, 0, 0, {}, true),
                                      MakePciNode(PciKind::SwitchDownstream, 1, 0, {}, true),
                                      MakePciNode(PciKind::SwitchDownstream, 2, 0, {}, false)});
  PciNodeSpec function0 = MakePciNode(PciKind::RootPort, 28, 0);
  function0.portNumber = 1;
  PciNodeSpec rootPort = MakePciNode(PciKind::RootPort, 28, 4, {}, true, {switchUp});
  rootPort.portNumber = 5;
  platform.rootBridges[0] = {function0, rootPort};
  return platform;
}
