// The simulated platform's firmware side, checked byte by byte at the
// offsets the readers use, written out here independently of the builders.
#include "sim/platform/platform_firmware.h"

#include "handoff/config_block.h"
#include "handoff/hob_list.h"
#include "tests/driver/driver_fixture.h"
#include "firmware/services.h"
#include "include/byte_access.h"
#include "include/platform_interfaces.h"
#include "sim/platform/setup_variables.h"

namespace {

const SimVariable* StoredVariable(const std::u16string& name) {
  for (const SimVariable& variable : Firmware().Variables()) {
    if (variable.name == name) return &variable;
  }
  return nullptr;
}

TEST_F(DriverTest, SetupVariables_NamedFieldsLieAtTheirOffsets) {
  PchSetupSpec pch;
  pch.rootPortHotPlug[23] = 0xA1;
  pch.portBusCount[27] = 0xA2;
  pch.portMemSizeMb[27] = 0xB3A3;
  pch.portIoSizeKb[0] = 0xA4;
  std::vector<uint8_t> pchBytes = BuildPchSetup(pch);
  ASSERT_EQ(pchBytes.size(), 2060u);
  EXPECT_EQ(pchBytes[591 + 23], 0xA1);
  EXPECT_EQ(pchBytes[1311 + 27], 0xA2);
  EXPECT_EQ(ReadUint16(pchBytes.data(), 1339 + 2 * 27), 0xB3A3);
  EXPECT_EQ(pchBytes[1395], 0xA4);

  SaSetupSpec sa;
  sa.portBusCount[3] = 0xC1;
  sa.portMemSizeMb[3] = 0xD2C2;
  sa.portIoSizeKb[3] = 0xC3;
  sa.pmem64BitEnable = 1;
  std::vector<uint8_t> saBytes = BuildSaSetup(sa);
  ASSERT_EQ(saBytes.size(), 1400u);
  EXPECT_EQ(saBytes[101 + 3], 0xC1);
  EXPECT_EQ(ReadUint16(saBytes.data(), 105 + 6), 0xD2C2);
  EXPECT_EQ(saBytes[113 + 3], 0xC3);
  EXPECT_EQ(saBytes[126], 1);

  SetupSpec setup;
  setup.controllerOverrideEnable = 0xE1;
  setup.integratedOverrideEnable = 0xE2;
  setup.controllerEnable = {0, 0xE3};
  setup.integratedPortEnable = {0, 0, 0, 0xE4};
  setup.paddingOverrideMaster = 0xE5;
  std::vector<uint8_t> setupBytes = BuildSetup(setup);
  ASSERT_EQ(setupBytes.size(), 3207u);
  EXPECT_EQ(setupBytes[1947], 0xE1);
  EXPECT_EQ(setupBytes[1948], 0xE2);
  EXPECT_EQ(setupBytes[1961], 0xE3);
  EXPECT_EQ(setupBytes[2001], 0xE4);
  EXPECT_EQ(setupBytes[2473], 0xE5);
  // Nothing but the named fields is written.
  size_t nonZero = 0;
  for (uint8_t byte : setupBytes) nonZero += byte != 0;
  EXPECT_EQ(nonZero, 5u);
}

TEST_F(DriverTest, SetupVariables_StoredLengthAndRawOverlays) {
  SaSetupSpec sa;
  sa.portBusCount = {1, 2, 3, 4};
  sa.raw = {{102, {0x77}}, {1398, {0x88, 0x99, 0xAA}}};
  sa.size = 104;  // ends inside the bus counts
  std::vector<uint8_t> cut = BuildSaSetup(sa);
  ASSERT_EQ(cut.size(), 104u);
  EXPECT_EQ(cut[101], 1);
  EXPECT_EQ(cut[102], 0x77);  // raw bytes overlay the named fields
  EXPECT_EQ(cut[103], 3);

  sa.size = 1500;
  std::vector<uint8_t> longer = BuildSaSetup(sa);
  ASSERT_EQ(longer.size(), 1500u);
  EXPECT_EQ(longer[104], 4);
  EXPECT_EQ(longer[1400], 0xAA);
}

TEST_F(DriverTest, PlatformFirmware_StoresOnlyPresentVariables) {
  PlatformSpec platform;
  platform.saSetup.present = true;
  platform.saSetup.size = 10;
  ApplyPlatformFirmware(platform);
  EXPECT_EQ(StoredVariable(u"PchSetup"), nullptr);
  EXPECT_EQ(StoredVariable(u"Setup"), nullptr);
  const SimVariable* sa = StoredVariable(u"SaSetup");
  ASSERT_NE(sa, nullptr);
  EXPECT_TRUE(GuidsEqual(&sa->guid, &kSaSetupGuid));
  EXPECT_EQ(sa->data.size(), 10u);
}

// The padding sources are read by the policy, not by start-up: their layout
// is checked here against the offsets the readers use.
TEST_F(DriverTest, PlatformFirmware_PaddingSourcesLieAtTheirOffsets) {
  PlatformSpec platform;
  platform.controllerHandOffHob.present = true;
  platform.controllerHandOffHob.controllers = {HandOffControllerSpec{1, 2, 3},
                                               HandOffControllerSpec{1, 1, 17}};
  platform.controllerPadding.present = true;
  platform.controllerPadding.records[1] = {9, 20, 0x1234, 0x5678, 30};
  platform.integratedPadding.protocolPresent = true;
  platform.integratedPadding.records[3] = {7, 21, 0x0102, 0x0304, 22};
  ApplyPlatformFirmware(platform);

  const UINT8* handOff = FindGuidHob(kControllerHandOffHobGuid);
  ASSERT_NE(handOff, nullptr);
  ASSERT_TRUE(HobHolds(handOff, 64, 32));
  EXPECT_EQ(std::vector<uint8_t>(handOff + 32, handOff + 35), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(std::vector<uint8_t>(handOff + 64, handOff + 67), (std::vector<uint8_t>{1, 1, 17}));

  const auto* controller =
      static_cast<const uint8_t*>(LocateProtocolInterface(kControllerPaddingProtocolGuid));
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(controller + 24, controller + 31),
            (std::vector<uint8_t>{9, 20, 0x34, 0x12, 0x78, 0x56, 30}));

  const VOID* table = LocateProtocolInterface(kIntegratedPortPolicyProtocolGuid);
  ASSERT_NE(table, nullptr);
  const UINT8* block = nullptr;
  ASSERT_EQ(FindConfigBlock(table, kIntegratedPaddingBlockGuid, &block), EFI_SUCCESS);
  ASSERT_TRUE(ConfigBlockHolds(table, block, 60, 8));
  EXPECT_EQ(std::vector<uint8_t>(block + 60, block + 67),
            (std::vector<uint8_t>{7, 21, 0x02, 0x01, 0x04, 0x03, 22}));
}

TEST_F(DriverTest, PlatformFirmware_AbsentBlocksLeaveAnEmptyTable) {
  PlatformSpec platform;
  platform.saPortPolicy.protocolPresent = true;
  platform.saPortPolicy.blockPresent = false;
  platform.integratedPadding.protocolPresent = true;
  platform.integratedPadding.blockPresent = false;
  ApplyPlatformFirmware(platform);
  const UINT8* block = nullptr;
  const VOID* sa = LocateProtocolInterface(kSaPortPolicyProtocolGuid);
  ASSERT_NE(sa, nullptr);
  EXPECT_EQ(FindConfigBlock(sa, kSaPortHotPlugBlockGuid, &block), EFI_NOT_FOUND);
  const VOID* integrated = LocateProtocolInterface(kIntegratedPortPolicyProtocolGuid);
  ASSERT_NE(integrated, nullptr);
  EXPECT_EQ(FindConfigBlock(integrated, kIntegratedPaddingBlockGuid, &block), EFI_NOT_FOUND);
  EXPECT_EQ(LocateProtocolInterface(kControllerPaddingProtocolGuid), nullptr);
}

// Extra HOBs come first, so one named like a platform HOB hides it.
TEST_F(DriverTest, PlatformFirmware_ExtraHobsPrecedeNamedHobs) {
  PlatformSpec platform = AllSwitchesOnPlatform();
  platform.extraHobs.push_back(
      GuidHobSpec{kIntegratedPortHotPlugHobGuid, std::vector<uint8_t>(16, 0)});
  ASSERT_EQ(Boot(platform), EFI_SUCCESS);
  EXPECT_EQ(gDriver.RootHpcCount, 28u);
}

}  // namespace
