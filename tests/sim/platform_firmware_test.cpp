// The simulated platform's firmware side, checked byte by byte at the
// offsets the driver's readers use: each named field lands at its own name.
#include "sim/platform/platform_firmware.h"

#include "firmware/services.h"
#include "handoff/config_block.h"
#include "handoff/hob_list.h"
#include "include/byte_access.h"
#include "include/pi_hob.h"
#include "include/platform_interfaces.h"
#include "include/platform_layouts.h"
#include "sim/platform/setup_variables.h"
#include "tests/driver/driver_fixture.h"

namespace {

// Pairs each firmware data builder with an independent check, by raw index or by the matching
// reader, so a field that moves on one side alone shows up as a failure. The setup variable tests
// work on plain byte vectors. The platform tests fill a PlatformSpec, pass it to
// ApplyPlatformFirmware or Boot, and only then look at the shared simulated state: stored
// variables, HOBs, installed protocols or the driver's globals. Variables are looked up here by
// name alone, the first match wins, and nullptr means none is stored, so callers check the pointer
// before using it.
const SimVariable* StoredVariable(const std::u16string& name) {
  for (const SimVariable& variable : Firmware().Variables()) {
    if (variable.name == name) return &variable;
  }
  return nullptr;
}

using SetupVariables = DriverTest;
using PlatformFirmware = DriverTest;

TEST_F(SetupVariables, NamedFields_LieAtTheirOffsets) {
  PchSetupSpec pch;
  // Markers differ from field to field and mostly sit in an array's last element, so swapped
  // fields, a wrong start or a wrong element width all show. The two bytes of a 16-bit marker
  // differ as well, which exposes a reversed byte order.
  pch.rootPortHotPlug[23] = 0xA1;
  pch.portBusCount[27] = 0xA2;
  pch.portMemSizeMb[27] = 0xB3A3;
  pch.portIoSizeKb[0] = 0xA4;
  std::vector<uint8_t> pchBytes = BuildPchSetup(pch);
  // The size is asserted, not just expected, because the raw indexing below would run past the end
  // of a shorter vector.
  ASSERT_EQ(pchBytes.size(), kPchSetupBytes);
  EXPECT_EQ(pchBytes[kPchSetupRootPortHotPlugOffset + 23], 0xA1);
  EXPECT_EQ(pchBytes[kPchSetupPortBusCountOffset + 27], 0xA2);
  // Memory amounts take two bytes each, so element 27 starts 54 bytes into the field, while the
  // byte-wide fields add the plain index.
  EXPECT_EQ(ReadUint16(pchBytes.data(), kPchSetupPortMemSizeMbOffset + 2 * 27), 0xB3A3);
  EXPECT_EQ(pchBytes[kPchSetupPortIoSizeKbOffset], 0xA4);

  SaSetupSpec sa;
  sa.portBusCount[3] = 0xC1;
  sa.portMemSizeMb[3] = 0xD2C2;
  sa.portIoSizeKb[3] = 0xC3;
  sa.pmem64BitEnable = 1;
  std::vector<uint8_t> saBytes = BuildSaSetup(sa);
  ASSERT_EQ(saBytes.size(), kSaSetupBytes);
  EXPECT_EQ(saBytes[kSaSetupPortBusCountOffset + 3], 0xC1);
  EXPECT_EQ(ReadUint16(saBytes.data(), kSaSetupPortMemSizeMbOffset + 2 * 3), 0xD2C2);
  EXPECT_EQ(saBytes[kSaSetupPortIoSizeKbOffset + 3], 0xC3);
  EXPECT_EQ(saBytes[kSaSetupPmem64BitEnableOffset], 1);

  SetupSpec setup;
  setup.controllerOverrideEnable = 0xE1;
  setup.integratedOverrideEnable = 0xE2;
  setup.controllerEnable = {0, 0xE3};
  setup.integratedPortEnable = {0, 0, 0, 0xE4};
  setup.paddingOverrideMaster = 0xE5;
  std::vector<uint8_t> setupBytes = BuildSetup(setup);
  ASSERT_EQ(setupBytes.size(), kSetupBytes);
  EXPECT_EQ(setupBytes[kSetupControllerOverrideEnableOffset], 0xE1);
  EXPECT_EQ(setupBytes[kSetupIntegratedOverrideEnableOffset], 0xE2);
  EXPECT_EQ(setupBytes[kSetupControllerEnableOffset + 1], 0xE3);
  EXPECT_EQ(setupBytes[kSetupIntegratedPortEnableOffset + 3], 0xE4);
  EXPECT_EQ(setupBytes[kSetupPaddingOverrideMasterOffset], 0xE5);
  // Nothing but the named fields is written.
  size_t nonZero = 0;
  // The comparison adds 1 for each byte that is not zero. The five markers above are one byte
  // each, so a total of 5 leaves no room for a stray write elsewhere.
  for (uint8_t byte : setupBytes) nonZero += byte != 0;
  EXPECT_EQ(nonZero, 5u);
}

TEST_F(SetupVariables, StoredLengthAndRawOverlays_CutAndOverlayTheNamedFields) {
  constexpr uint32_t kBusCounts = kSaSetupPortBusCountOffset;
  SaSetupSpec sa;
  sa.portBusCount = {1, 2, 3, 4};
  // The second overlay covers the layout's last two bytes and one byte beyond it. In the cut build
  // it lies wholly past the end and must not make the data grow; in the longer build all three
  // bytes have room.
  sa.raw = {{kBusCounts + 1, {0x77}}, {kSaSetupBytes - 2, {0x88, 0x99, 0xAA}}};
  sa.size = kBusCounts + 3;  // ends inside the bus counts
  std::vector<uint8_t> cut = BuildSaSetup(sa);
  ASSERT_EQ(cut.size(), kBusCounts + 3);
  EXPECT_EQ(cut[kBusCounts], 1);
  EXPECT_EQ(cut[kBusCounts + 1], 0x77);  // raw bytes overlay the named fields
  EXPECT_EQ(cut[kBusCounts + 2], 3);

  // Only the size changes, so the same fields and overlays are built again, now with 100 bytes
  // beyond the layout.
  sa.size = kSaSetupBytes + 100;
  std::vector<uint8_t> longer = BuildSaSetup(sa);
  ASSERT_EQ(longer.size(), kSaSetupBytes + 100);
  EXPECT_EQ(longer[kBusCounts + 3], 4);
  // The overlay starts at kSaSetupBytes - 2, so its third byte, 0xAA, lands on the first byte past
  // the layout.
  EXPECT_EQ(longer[kSaSetupBytes], 0xAA);
}

// Reading a variable's data gives back every named field that was laid, at
// the data's own size, and a shorter variable's missing fields as 0.
TEST_F(SetupVariables, ReadingTheData_GivesBackEveryNamedField) {
  PchSetupSpec pch;
  pch.rootPortHotPlug = {1, 0, 0, 0, 2};
  pch.portBusCount[27] = 0xA2;
  pch.portMemSizeMb[27] = 0xB3A3;
  pch.portIoSizeKb[3] = 0xA4;
  PchSetupSpec readPch = ReadPchSetup(BuildPchSetup(pch));
  EXPECT_TRUE(readPch.present);
  EXPECT_EQ(readPch.size, kPchSetupBytes);
  // Comparing whole arrays also covers the elements left at their defaults, so a value read into
  // the wrong element fails too.
  EXPECT_EQ(readPch.rootPortHotPlug, pch.rootPortHotPlug);
  EXPECT_EQ(readPch.portBusCount, pch.portBusCount);
  EXPECT_EQ(readPch.portMemSizeMb, pch.portMemSizeMb);
  EXPECT_EQ(readPch.portIoSizeKb, pch.portIoSizeKb);

  SaSetupSpec sa;
  sa.portBusCount = {1, 2, 3, 4};
  sa.portMemSizeMb = {0x1111, 0x2222, 0x3333, 0x4444};
  sa.portIoSizeKb = {5, 6, 7, 8};
  sa.pmem64BitEnable = 1;
  SaSetupSpec readSa = ReadSaSetup(BuildSaSetup(sa));
  EXPECT_EQ(readSa.portBusCount, sa.portBusCount);
  EXPECT_EQ(readSa.portMemSizeMb, sa.portMemSizeMb);
  EXPECT_EQ(readSa.portIoSizeKb, sa.portIoSizeKb);
  EXPECT_EQ(readSa.pmem64BitEnable, 1);

  SetupSpec setup;
  setup.controllerOverrideEnable = 1;
  setup.integratedOverrideEnable = 2;
  setup.controllerEnable = {3, 4};
  setup.integratedPortEnable = {5, 6, 7, 8};
  setup.paddingOverrideMaster = 9;
  SetupSpec readSetup = ReadSetup(BuildSetup(setup));
  EXPECT_EQ(readSetup.controllerOverrideEnable, 1);
  EXPECT_EQ(readSetup.integratedOverrideEnable, 2);
  EXPECT_EQ(readSetup.controllerEnable, setup.controllerEnable);
  EXPECT_EQ(readSetup.integratedPortEnable, setup.integratedPortEnable);
  EXPECT_EQ(readSetup.paddingOverrideMaster, 9);

  // Cut inside the memory amounts: the element across the end reads as 0.
  std::vector<uint8_t> shorter = BuildSaSetup(sa);
  // Three bytes of the memory amounts remain: both bytes of element 0 and the low byte of element
  // 1.
  shorter.resize(kSaSetupPortMemSizeMbOffset + 3);
  SaSetupSpec cut = ReadSaSetup(shorter);
  EXPECT_EQ(cut.size, shorter.size());
  EXPECT_EQ(cut.portMemSizeMb[0], 0x1111);
  // Only the missing half reads as 0: of 0x2222 the low byte 0x22 is still there, which gives
  // 0x0022, not 0.
  EXPECT_EQ(cut.portMemSizeMb[1], 0x0022);
  EXPECT_EQ(cut.portIoSizeKb[0], 0);
}

TEST_F(PlatformFirmware, SomeVariablesPresent_StoresOnlyThose) {
  PlatformSpec platform;
  platform.saSetup.present = true;
  // A length far below the full layout shows that the variable is stored at the size the spec asks
  // for.
  platform.saSetup.size = 10;
  ApplyPlatformFirmware(platform);
  EXPECT_EQ(StoredVariable(u"PchSetup"), nullptr);
  EXPECT_EQ(StoredVariable(u"Setup"), nullptr);
  const SimVariable* sa = StoredVariable(u"SaSetup");
  ASSERT_NE(sa, nullptr);
  // StoredVariable ignores the GUID, so it needs its own check.
  EXPECT_TRUE(GuidsEqual(&sa->guid, &kSaSetupGuid));
  EXPECT_EQ(sa->data.size(), 10u);
}

// The padding sources are read by the policy, not by start-up: their layout
// is checked here against the offsets the readers use.
TEST_F(PlatformFirmware, PaddingSources_LieAtTheirOffsets) {
  PlatformSpec platform;
  platform.controllerHandOffHob.present = true;
  platform.controllerHandOffHob.controllers = {HandOffControllerSpec{kHandOffPresent, SaPort, 3},
                                               HandOffControllerSpec{kHandOffPresent, PchPort, 17}};
  platform.controllerPadding.present = true;
  // Record 1 here and record 3 below, rather than record 0, make the checks depend on the distance
  // between records as well as on where the first one starts.
  platform.controllerPadding.records[1] = {9, 20, 0x1234, 0x5678, 30};
  platform.integratedPadding.protocolPresent = true;
  platform.integratedPadding.records[3] = {7, 21, 0x0102, 0x0304, 22};
  ApplyPlatformFirmware(platform);

  const UINT8* handOff = FindGuidHob(kControllerHandOffHobGuid);
  ASSERT_NE(handOff, nullptr);
  // Confirms that the HOB is long enough for the whole entry table before entries are read through
  // bare pointers.
  ASSERT_TRUE(HobHolds(handOff, kHandOffEntriesOffset, kHandOffEntryCount * kHandOffEntryBytes));
  const UINT8* entry0 = handOff + kHandOffEntriesOffset;
  const UINT8* entry1 = entry0 + kHandOffEntryBytes;
  for (const UINT8* entry : {entry0, entry1}) {
    EXPECT_EQ(entry[kHandOffPresentOffset], kHandOffPresent);
  }
  EXPECT_EQ(entry0[kHandOffPortKindOffset], SaPort);
  EXPECT_EQ(entry0[kHandOffRootPortNumberOffset], 3);
  EXPECT_EQ(entry1[kHandOffPortKindOffset], PchPort);
  EXPECT_EQ(entry1[kHandOffRootPortNumberOffset], 17);

  // Each record as its fields lie: 9, 20, 0x1234, 0x5678, 30.
  const std::vector<uint8_t> record1 = {9, 20, 0x34, 0x12, 0x78, 0x56, 30};
  const auto* controller =
      static_cast<const uint8_t*>(LocateProtocolInterface(kControllerPaddingProtocolGuid));
  ASSERT_NE(controller, nullptr);
  const uint8_t* at = controller + kControllerPaddingRecordsOffset + kPaddingRecordBytes;
  // Compares only the bytes that are read from a record; the step to the next record is
  // kPaddingRecordBytes, a separate constant.
  EXPECT_EQ(std::vector<uint8_t>(at, at + kPaddingRecordReadBytes), record1);
  EXPECT_EQ(at[kPaddingRecordBusCountOffset], 9);
  // The byte comparison fixes where the values lie; these reads show that the named offsets point
  // at them, with 0x34, 0x12 read low byte first as 0x1234.
  EXPECT_EQ(ReadUint16(at, kPaddingRecordMemSizeMbOffset), 0x1234);
  EXPECT_EQ(ReadUint16(at, kPaddingRecordPmemSizeMbOffset), 0x5678);

  const VOID* table = LocateProtocolInterface(kIntegratedPortPolicyProtocolGuid);
  ASSERT_NE(table, nullptr);
  const UINT8* block = nullptr;
  // Unlike the controller records, which sit at a fixed offset in their protocol, these are in a
  // config block that must first be found by GUID in the protocol's table.
  ASSERT_EQ(FindConfigBlock(table, kIntegratedPaddingBlockGuid, &block), EFI_SUCCESS);
  const size_t record3 = kIntegratedPaddingRecordsOffset + 3 * kPaddingRecordBytes;
  ASSERT_TRUE(ConfigBlockHolds(table, block, record3, kPaddingRecordBytes));
  // The extra parentheses around the expected vector keep the macro from splitting its braced list
  // at the commas.
  EXPECT_EQ(std::vector<uint8_t>(block + record3, block + record3 + kPaddingRecordReadBytes),
            (std::vector<uint8_t>{7, 21, 0x02, 0x01, 0x04, 0x03, 22}));
}

TEST_F(PlatformFirmware, AbsentBlocks_LeaveAnEmptyTable) {
  PlatformSpec platform;
  // The protocol and its block are switched separately: with only the block off, the protocol is
  // still installed and the lookup inside it gives EFI_NOT_FOUND.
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
  // The controller padding was never marked present, so here the protocol itself is missing, not
  // just its contents.
  EXPECT_EQ(LocateProtocolInterface(kControllerPaddingProtocolGuid), nullptr);
}

// Extra HOBs come first, so one named like a platform HOB hides it.
TEST_F(PlatformFirmware, ExtraHobNamedLikeAPlatformHob_PrecedesAndHidesIt) {
  PlatformSpec platform = AllSwitchesOnPlatform();
  // The spec carries only the data after the HOB header, hence the subtraction; the finished HOB
  // has the same length as the platform's own but all its data is zero.
  platform.extraHobs.push_back(
      GuidHobSpec{kIntegratedPortHotPlugHobGuid,
                  std::vector<uint8_t>(kIntegratedHotPlugHobBytes - kGuidHobDataOffset, 0)});
  ASSERT_EQ(Boot(platform), EFI_SUCCESS);
  // The platform's own HOB has its switches on, so this count holds only if the driver took the
  // zeroed HOB that comes first.
  EXPECT_EQ(gDriver.RootHpcCount, 28u);
}

}  // namespace
