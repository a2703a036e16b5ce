// The built-in default board. Its amounts are chosen so that every reserve
// fits in the 256 bus numbers of its root bridge and every hot-plug port
// below a switch receives a share.
#include "sim/platform/default_platform.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// The PCH root ports used by the board, by root-port index: device 28 holds
// indices 0-7, device 29 indices 8-15, device 27 indices 16-23; the function
// registers below give index i the function i mod 8, and each port's Port
// Number is its index + 1.
constexpr uint8_t kPchNvmePortIndex = 0;  // 0/28/0
constexpr uint8_t kPchSlotPortIndex = 4;  // 0/28/4, the switch chain
constexpr uint8_t kPchM2PortIndex = 8;    // 0/29/0
constexpr uint8_t kPchDevice28 = 28;
constexpr uint8_t kPchDevice29 = 29;
constexpr uint8_t kSaDevice = 1;
constexpr uint8_t kIntegratedDevice = 7;

PciNodeSpec WithIds(PciNodeSpec node, uint16_t vendorId, uint16_t deviceId) {
  node.vendorId = vendorId;
  node.deviceId = deviceId;
  return node;
}

PciNodeSpec PchRootPort(uint8_t index, std::string name, bool hotPlug,
                        std::vector<PciNodeSpec> children) {
  uint8_t device = index < 8 ? kPchDevice28 : kPchDevice29;
  PciNodeSpec node = MakePciNode(PciKind::RootPort, device, static_cast<uint8_t>(index % 8),
                                 std::move(name), hotPlug, std::move(children));
  node.portNumber = static_cast<uint8_t>(index + 1);
  return node;
}

// A switch: its upstream port at device 0 of the bus below the parent, its
// downstream ports on the switch's internal bus.
PciNodeSpec Switch(std::string name, std::vector<PciNodeSpec> downstreamPorts) {
  return MakePciNode(PciKind::SwitchUpstream, 0, 0, std::move(name), false,
                     std::move(downstreamPorts));
}

PciNodeSpec Downstream(uint8_t device, std::string name, bool hotPlug,
                       std::vector<PciNodeSpec> children = {}) {
  return MakePciNode(PciKind::SwitchDownstream, device, 0, std::move(name), hotPlug,
                     std::move(children));
}

PaddingRecordSpec Record(uint8_t busCount, uint16_t memSizeMb, uint8_t memAlignBits,
                         uint16_t pmemSizeMb, uint8_t pmemAlignBits) {
  PaddingRecordSpec record;
  record.busCount = busCount;
  record.memSizeMb = memSizeMb;
  record.memAlignBits = memAlignBits;
  record.pmemSizeMb = pmemSizeMb;
  record.pmemAlignBits = pmemAlignBits;
  return record;
}

void SetFirmware(PlatformSpec* platform) {
  platform->chipset.deviceId = 0x7A84;
  platform->chipset.rootPortFunctionRegister = {0x3210, 0x7654, 0x3210, 0x7654, 0x3210, 0x7654};

  PchSetupSpec& pch = platform->pchSetup;
  pch.present = true;
  pch.rootPortHotPlug[kPchSlotPortIndex] = 1;
  pch.rootPortHotPlug[kPchM2PortIndex] = 1;
  // Amounts are indexed by Port Number - 1, which is the root-port index here.
  pch.portBusCount[kPchSlotPortIndex] = 48;
  pch.portMemSizeMb[kPchSlotPortIndex] = 512;
  pch.portIoSizeKb[kPchSlotPortIndex] = 8;
  pch.portBusCount[kPchM2PortIndex] = 8;
  pch.portMemSizeMb[kPchM2PortIndex] = 64;

  SaSetupSpec& sa = platform->saSetup;
  sa.present = true;
  sa.portBusCount = {16, 24, 0, 0};  // by function: 1/0 here, 1/1 on root bridge 1
  sa.portMemSizeMb = {256, 512, 0, 0};
  sa.portIoSizeKb = {4, 0, 0, 0};
  sa.pmem64BitEnable = 1;

  SetupSpec& setup = platform->setup;
  setup.present = true;
  setup.integratedOverrideEnable = 1;
  setup.integratedPortEnable = {1, 1, 0, 0};
  setup.paddingOverrideMaster = 1;

  platform->integratedPortConfigHob.present = true;
  platform->integratedPortConfigHob.valid = true;
  platform->integratedPortConfigHob.function = {0, 1, 2, 3};
  platform->integratedPortConfigHob.enable = {1, 1, 0, 0};
  platform->integratedPortHotPlugHob.present = true;
  platform->integratedPortHotPlugHob.hotPlug = {1, 1, 0, 0};

  platform->saPortPolicy.protocolPresent = true;
  platform->saPortPolicy.hotPlug = {1, 0, 0, 0};

  platform->integratedPadding.protocolPresent = true;
  platform->integratedPadding.records[0] = Record(32, 256, 20, 512, 20);
  platform->integratedPadding.records[1] = Record(32, 256, 20, 512, 20);
}

std::vector<PciNodeSpec> RootBridge0() {
  PciNodeSpec nvme = WithIds(MakePciNode(PciKind::Endpoint, 0, 0, "NVMe SSD"), 0x144D, 0xA80A);
  PciNodeSpec innerSwitch =
      Switch("dock switch", {Downstream(0, "dock bay 3", true), Downstream(1, "dock bay 4", true)});
  PciNodeSpec outerSwitch =
      Switch("slot switch", {Downstream(0, "bay 1", true), Downstream(1, "bay 2", true),
                             Downstream(2, "dock link", false, {innerSwitch})});
  return {
      MakePciNode(PciKind::RootPort, kSaDevice, 0, "PEG slot", true),
      WithIds(MakePciNode(PciKind::Endpoint, 2, 0, "integrated graphics"), 0x8086, 0xA780),
      MakePciNode(PciKind::RootPort, kIntegratedDevice, 0, "Thunderbolt port 0", true),
      MakePciNode(PciKind::RootPort, kIntegratedDevice, 1, "Thunderbolt port 1", true),
      PchRootPort(kPchNvmePortIndex, "M.2 NVMe", false, {nvme}),
      PchRootPort(kPchSlotPortIndex, "slot 1", true, {outerSwitch}),
      PchRootPort(kPchM2PortIndex, "M.2 hot-plug slot", true, {}),
  };
}

std::vector<PciNodeSpec> RootBridge1() {
  PciNodeSpec nic = WithIds(MakePciNode(PciKind::Endpoint, 0, 0, "25G NIC"), 0x8086, 0x159B);
  PciNodeSpec chassisSwitch = Switch("chassis switch", {Downstream(0, "chassis slot", true),
                                                        Downstream(1, "NIC link", false, {nic})});
  PciNodeSpec raid =
      WithIds(MakePciNode(PciKind::Endpoint, 0, 0, "RAID controller"), 0x1000, 0x10E2);
  return {MakePciNode(PciKind::RootPort, kSaDevice, 0, "storage link", false, {raid}),
          MakePciNode(PciKind::RootPort, kSaDevice, 1, "chassis link", true, {chassisSwitch})};
}

}  // namespace

PlatformSpec DefaultPlatform() {
  PlatformSpec platform;
  platform.name = "default";
  SetFirmware(&platform);
  platform.rootBridges[0] = RootBridge0();
  platform.rootBridges[1] = RootBridge1();
  return platform;
}
