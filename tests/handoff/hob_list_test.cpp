// The HOB list lookup and the walk for a GUID-extension HOB.
#include "handoff/hob_list.h"

#include <cstring>

#include "handoff/handoff_state.h"
#include "include/pi_hob.h"
#include "sim/platform/byte_writer.h"
#include "sim/platform/hob_builder.h"
#include "tests/handoff/handoff_fixture.h"

namespace {

constexpr EFI_GUID kName = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr EFI_GUID kOther = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};
constexpr EFI_GUID kAbsent = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 10}};
constexpr uint16_t kOtherHobType = 0x0003;

std::vector<uint8_t> RawHob(uint16_t type, uint16_t length, size_t bytes) {
  std::vector<uint8_t> hob(bytes, 0);
  Put16(hob, kHobTypeOffset, type);
  Put16(hob, kHobLengthOffset, length);
  return hob;
}

using HobWalk = HandOffTest;
using HobList = HandOffTest;
using HobFields = HandOffTest;

// The address of the HOB list as the simulated firmware keeps it.
const uint8_t* ListBase() {
  return static_cast<const uint8_t*>(Firmware().SystemTable()->ConfigurationTable[0].VendorTable);
}

TEST_F(HobWalk, OtherHobsAndTwoSameNamed_FindsTheFirstNamed) {
  HobListBuilder hobs;
  hobs.AddRawHob(RawHob(kOtherHobType, 16, 16))
      .AddGuidHob(kOther, {0xEE})
      .AddGuidHob(kName, {0x01})
      .AddGuidHob(kName, {0x02});
  Firmware().SetHobList(hobs.Build());
  const UINT8* hob = FindGuidHob(kName);
  ASSERT_NE(hob, nullptr);
  EXPECT_EQ(hob, ListBase() + 16 + 32);
  EXPECT_EQ(hob[kGuidHobDataOffset], 0x01);
  EXPECT_EQ(FindGuidHob(kAbsent), nullptr);
}

TEST_F(HobWalk, LengthBelowHeader_EndsTheWalk) {
  for (uint16_t length : {uint16_t{0}, uint16_t{4}, uint16_t{7}}) {
    ResetHandOffFloor();
    RecordSystemTable(Firmware().SystemTable());
    HobListBuilder hobs;
    hobs.AddRawHob(RawHob(kOtherHobType, length, 8)).AddGuidHob(kName, {});
    Firmware().SetHobList(hobs.Build());
    EXPECT_EQ(FindGuidHob(kName), nullptr) << length;
  }
}

// A GUID-extension HOB of 16 bytes whose would-be name bytes 8-23 equal the
// name: bytes 16-23 are the next HOB's header (type 3, length 16), chosen
// from the name's last eight bytes. It cannot match; the walk goes on.
TEST_F(HobWalk, GuidHobShorterThanItsHeader_NeverMatches) {
  constexpr EFI_GUID kTricky = {0x44444444, 0x5555, 0x6666, {0x03, 0x00, 0x10, 0x00, 0, 0, 0, 0}};
  std::vector<uint8_t> shortHob = RawHob(EFI_HOB_TYPE_GUID_EXTENSION, 16, 16);
  std::memcpy(shortHob.data() + kGuidHobNameOffset, &kTricky, 8);
  std::vector<uint8_t> nextHob = RawHob(kOtherHobType, 16, 16);
  HobListBuilder hobs;
  hobs.AddRawHob(shortHob).AddRawHob(nextHob).AddGuidHob(kTricky, {0x5A});
  Firmware().SetHobList(hobs.Build());
  ASSERT_EQ(std::memcmp(ListBase() + kGuidHobNameOffset, &kTricky, sizeof(EFI_GUID)), 0);
  const UINT8* hob = FindGuidHob(kTricky);
  EXPECT_EQ(hob, ListBase() + 32);
}

TEST_F(HobWalk, ListWithoutEnd_StopsAfterItsBound) {
  // 8192 eight-byte HOBs of another type and no end HOB: the walk gives up
  // before the named HOB that follows them.
  std::vector<uint8_t> list;
  for (int i = 0; i < 8192; ++i) {
    std::vector<uint8_t> filler = RawHob(kOtherHobType, 8, 8);
    list.insert(list.end(), filler.begin(), filler.end());
  }
  HobListBuilder tail;
  tail.AddGuidHob(kName, {});
  std::vector<uint8_t> named = tail.Build();
  list.insert(list.end(), named.begin(), named.end());
  Firmware().SetHobList(list);
  EXPECT_EQ(FindGuidHob(kName), nullptr);
}

TEST_F(HobList, Absent_IsLookedForAgainAndThenRemembered) {
  Firmware().AddConfigurationTable(kOther, nullptr);
  EXPECT_EQ(LocateHobList(), nullptr);
  EXPECT_EQ(FindGuidHob(kName), nullptr);

  HobListBuilder hobs;
  hobs.AddGuidHob(kName, {});
  Firmware().SetHobList(hobs.Build());
  EFI_CONFIGURATION_TABLE& entry = Firmware().SystemTable()->ConfigurationTable[1];
  const VOID* list = entry.VendorTable;
  EXPECT_EQ(LocateHobList(), list);
  EXPECT_EQ(gHandOff.HobList, list);
  // Once found, the address is not looked up again.
  entry.VendorTable = nullptr;
  EXPECT_EQ(LocateHobList(), list);
  EXPECT_NE(FindGuidHob(kName), nullptr);
}

TEST_F(HobFields, PastHobLength_AreNotThere) {
  HobListBuilder hobs;
  hobs.AddRawHob(RawHob(EFI_HOB_TYPE_GUID_EXTENSION, 26, 26))
      .AddRawHob(RawHob(kOtherHobType, 8, 8));
  std::vector<uint8_t> list = hobs.Build();
  list[24] = 0x11;
  list[25] = 0x22;
  list[26] = 0x33;  // the next HOB's first byte, not this HOB's
  EXPECT_EQ(ReadHobByte(list.data(), 25), 0x22);
  EXPECT_EQ(ReadHobByte(list.data(), 26), 0);
  EXPECT_TRUE(HobHolds(list.data(), 24, 2));
  EXPECT_FALSE(HobHolds(list.data(), 24, 3));
}

}  // namespace
