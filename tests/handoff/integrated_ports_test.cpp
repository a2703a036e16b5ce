// The integrated root-port override and the lookup in both of its modes.
#include "handoff/integrated_ports.h"

#include <cstring>

#include "handoff/handoff_state.h"
#include "handoff/root_ports.h"
#include "include/pi_hob.h"
#include "include/platform_interfaces.h"
#include "include/platform_layouts.h"
#include "sim/platform/byte_writer.h"
#include "sim/platform/hob_builder.h"
#include "tests/handoff/handoff_fixture.h"

namespace {

using IntegratedRootPorts = HandOffTest;

// Publishes a configuration HOB and then runs the override, in that order because the override
// takes its data from the HOB. The valid argument picks the mode the lookup is left in: set, the
// table is rewritten from the HOB; clear, the table stays as loaded and the lookup goes by the
// HOB's functions. Element i of both arrays belongs to row i.
void ApplyConfigHob(bool valid, std::array<uint8_t, 4> functions, std::array<uint8_t, 4> enables) {
  PlatformSpec platform;
  platform.integratedPortConfigHob.present = true;
  platform.integratedPortConfigHob.valid = valid;
  platform.integratedPortConfigHob.function = functions;
  platform.integratedPortConfigHob.enable = enables;
  ApplyPlatformFirmware(platform);
  ApplyIntegratedPortOverride();
}

// The row FindIntegratedRootPort reports for bus 0, device 7, function, or -1.
long RowOf(UINTN function, UINTN bus = 0, UINTN device = 7) {
  UINTN index = 0xEE;
  EFI_STATUS status = FindIntegratedRootPort(bus, device, function, &index);
  // The other negative results keep a surprise apart from a plain miss: -100 is EFI_UNSUPPORTED
  // with the index written all the same, -200 is some other failure status.
  if (status == EFI_UNSUPPORTED) return index == 0xEE ? -1 : -100;  // untouched on failure
  return status == EFI_SUCCESS ? static_cast<long>(index) : -200;
}

bool TableIsBuiltIn() {
  return std::memcmp(gHandOff.IntegratedRootPortTable, kIntegratedRootPortTableAtLoad,
                     sizeof(kIntegratedRootPortTableAtLoad)) == 0;
}

// The load-time table must be constant data, so it cannot read the root-port
// table's device; this holds the two together.
TEST(IntegratedRootPortTable, SitsOnTheRootPortTablesIntegratedDevice) {
  for (const IntegratedRootPortRow& row : kIntegratedRootPortTableAtLoad) {
    EXPECT_EQ(row.Bus, 0);
    EXPECT_EQ(row.Device, kRootPorts.IntegratedDevice);
  }
}

// The row is the function's position in the HOB: 6 stands third in {4, 5, 6, 7}, so it is row 2.
// Bus 0 and device 7 still have to match.
TEST_F(IntegratedRootPorts, ValidBitClear_MatchesOnHobFunctionsWhateverTheEnables) {
  ApplyConfigHob(false, {4, 5, 6, 7}, {0, 0, 0, 0});
  EXPECT_FALSE(gHandOff.IntegratedTableOverridden);
  EXPECT_TRUE(TableIsBuiltIn());
  EXPECT_EQ(RowOf(4), 0);
  EXPECT_EQ(RowOf(6), 2);
  EXPECT_EQ(RowOf(7), 3);
  EXPECT_EQ(RowOf(0), -1);  // the table's own function of row 0 is not used
  EXPECT_EQ(RowOf(4, 1), -1);
  EXPECT_EQ(RowOf(4, 0, 8), -1);
}

// Function 1 has a row after the rewrite, but its enable is 0, so the lookup misses it.
TEST_F(IntegratedRootPorts, ValidBitSet_RewritesRowsAndMatchesEnabledRowsOnly) {
  ApplyConfigHob(true, {0, 1, 2, 3}, {1, 0, 0, 0});
  EXPECT_TRUE(gHandOff.IntegratedTableOverridden);
  const IntegratedRootPortRow expected[4] = {
      {0, 0, 7, 0, 1}, {0, 0, 7, 1, 0}, {0, 0, 7, 2, 0}, {0, 0, 7, 3, 0}};
  EXPECT_EQ(std::memcmp(gHandOff.IntegratedRootPortTable, expected, sizeof(expected)), 0);
  EXPECT_EQ(RowOf(0), 0);
  EXPECT_EQ(RowOf(1), -1);
}

// Row 0 has function 5 but is disabled, so row 1 wins over row 2; its enable byte 0x80 is stored
// as 1. With the valid bit clear the enables do not count and the same functions give row 0.
TEST_F(IntegratedRootPorts, EnableBytesAnyNonZeroAndRowsAlike_FirstMatchingRowWins) {
  ApplyConfigHob(true, {5, 5, 5, 5}, {0, 0x80, 1, 0});
  EXPECT_EQ(gHandOff.IntegratedRootPortTable[1].Enabled, 1);
  EXPECT_EQ(RowOf(5), 1);
  // The rewritten table and its flag live in gHandOff, so the load state has to come back before
  // the other mode is tried.
  ResetHandOffFloor();
  RecordSystemTable(Firmware().SystemTable());
  ApplyConfigHob(false, {5, 5, 5, 5}, {0, 0, 0, 0});
  EXPECT_EQ(RowOf(5), 0);
}

TEST_F(IntegratedRootPorts, NoConfigHob_MatchesNothingEvenBuiltInRows) {
  ApplyPlatformFirmware(PlatformSpec{});
  ApplyIntegratedPortOverride();
  EXPECT_FALSE(gHandOff.IntegratedTableOverridden);
  EXPECT_TRUE(TableIsBuiltIn());
  for (UINTN function = 0; function < 8; ++function) EXPECT_EQ(RowOf(function), -1);
}

// Cut to a byte, 256 would be 0 and 7 + 256 would be 7, and each would match row 0. The first
// lookup shows that row 0 does match when nothing is out of range.
TEST_F(IntegratedRootPorts, ValuesAboveAByte_MatchNoRow) {
  ApplyConfigHob(false, {0, 1, 2, 3}, {1, 1, 1, 1});
  EXPECT_EQ(RowOf(0), 0);
  EXPECT_EQ(RowOf(256), -1);
  EXPECT_EQ(RowOf(0, 256), -1);
  EXPECT_EQ(RowOf(0, 0, 7 + 256), -1);
}

// A configuration HOB cut short: without its enables it cannot drive the
// override (though its function word still locates ports); without its
// function word it tells nothing.
TEST_F(IntegratedRootPorts, ShortConfigHob_UsesOnlyWhatItHolds) {
  struct Case {
    size_t hobLength;
    long rowOfFunction3;
  };
  // Up to the enables, cut inside the function word, and before it.
  const size_t kFunctionWordEnd =
      kIntegratedConfigFunctionWordOffset + kIntegratedConfigFunctionWordBytes;
  for (Case c : {Case{kFunctionWordEnd, 0}, Case{kFunctionWordEnd - 1, -1},
                 Case{kIntegratedConfigFunctionWordOffset, -1}}) {
    // The HOB list address is remembered once found, so each length needs the load state back, or
    // the lookup would go on reading the list of the round before.
    ResetHandOffFloor();
    RecordSystemTable(Firmware().SystemTable());
    std::vector<uint8_t> hob(c.hobLength, 0);
    Put16(hob, kHobTypeOffset, EFI_HOB_TYPE_GUID_EXTENSION);
    Put16(hob, kHobLengthOffset, static_cast<uint16_t>(c.hobLength));
    std::memcpy(hob.data() + kGuidHobNameOffset, &kIntegratedPortConfigHobGuid, sizeof(EFI_GUID));
    // The valid bit is set at all three lengths, so the flag stays false because of the missing
    // enables and not because of a clear bit.
    hob[kIntegratedConfigValidOffset] = kIntegratedConfigValidBit;
    // Function word 3, 3, 3, ... as far as the HOB reaches.
    for (size_t i = kIntegratedConfigFunctionWordOffset; i < c.hobLength; ++i) hob[i] = 0xDB;
    HobListBuilder hobs;
    hobs.AddRawHob(hob);
    std::vector<uint8_t> list = hobs.Build();
    Firmware().SetHobList(list);
    ApplyIntegratedPortOverride();
    EXPECT_FALSE(gHandOff.IntegratedTableOverridden) << c.hobLength;
    EXPECT_EQ(RowOf(3), c.rowOfFunction3) << c.hobLength;
    // Holds even for the longest HOB, where the lookup above does find function 3 in row 0.
    UINTN device = 0;
    UINTN function = 0;
    EXPECT_EQ(LocateIntegratedRootPort(0, &device, &function), EFI_NOT_FOUND) << c.hobLength;
  }
}

}  // namespace
