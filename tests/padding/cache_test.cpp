/*
 * Checks the padding cache, a table of rows in gPadding that stores answers by address key. Each
 * test starts from freshly loaded state, stores rows, then reads them back either as a whole row
 * through FindPaddingCacheRow or as four copied amounts through LookupPaddingCache. Rows fill in
 * order from slot 0, so the tests can name the row an answer must occupy. Key 0 is what an unused
 * row holds, and a lookup reports success even when it finds nothing.
 */
#include "padding/padding_cache.h"

#include <gtest/gtest.h>

#include "include/efi_status.h"
#include "padding/padding_state.h"
#include "tests/padding/padding_fixture.h"

namespace {

class PaddingCacheTable : public ::testing::Test {
 protected:
  void SetUp() override { ResetPaddingFloor(); }

  // The alignment bits are fixed because a lookup does not return them. They differ from each
  // other so that a swap of the two would show.
  static PaddingValues Values(UINT8 busCount, UINT16 memSizeMb, UINT16 pmemSizeMb, UINT8 ioSizeKb) {
    PaddingValues values;
    values.BusCount = busCount;
    values.MemSizeMb = memSizeMb;
    values.MemAlignBits = 20;
    values.PmemSizeMb = pmemSizeMb;
    values.PmemAlignBits = 26;
    values.IoSizeKb = ioSizeKb;
    return values;
  }
};

// Four outputs preset to values no stored row holds, so that an untouched
// output is told apart from a copied one.
struct Outputs {
  UINT8 busCount = 0xA5;
  UINT16 memSizeMb = 0xBEEF;
  UINT16 pmemSizeMb = 0xCAFE;
  UINT8 ioSizeKb = 0x5A;

  // The members are passed as the outputs themselves, so after the call they show what was copied,
  // or still hold their presets.
  EFI_STATUS Lookup(HpcAddressKey key) {
    return LookupPaddingCache(key, busCount, memSizeMb, pmemSizeMb, ioSizeKb);
  }
};

TEST_F(PaddingCacheTable, After256Answers_StoreWrapsAndNeverUsesUpperRows) {
  const HpcAddressKey base = MakeHpcAddressKey(0, 1, 0, 0);
  // Answers 0 to 255 fill rows 0 to 255, and answer 256 wraps to row 0 and replaces the first key.
  // Starting on bus 1 keeps every key nonzero.
  for (UINT32 i = 0; i < 257; ++i) {
    StorePaddingCacheRow(nullptr, base + (static_cast<HpcAddressKey>(i) << kKeyFunctionShift),
                         Values(static_cast<UINT8>(i), 0, 0, 0));
  }
  const HpcAddressKey first = base;
  const HpcAddressKey second = base + (1ULL << kKeyFunctionShift);
  const HpcAddressKey last = base + (256ULL << kKeyFunctionShift);

  EXPECT_EQ(gPadding.PaddingCache[0].Key, last);
  EXPECT_EQ(FindPaddingCacheRow(last), &gPadding.PaddingCache[0]);
  EXPECT_EQ(FindPaddingCacheRow(first), nullptr);
  EXPECT_EQ(FindPaddingCacheRow(second), &gPadding.PaddingCache[1]);
  EXPECT_EQ(gPadding.NextCacheSlot, 1);
  // The table has rows from 256 up, but the store position wraps before reaching them, so their
  // keys stay 0.
  for (UINTN row = 256; row < kPaddingCacheRows; ++row) {
    EXPECT_EQ(gPadding.PaddingCache[row].Key, 0u) << "row " << row;
  }
}

TEST_F(PaddingCacheTable, StoredRow_KeepsAllSixValuesAndThePathReference) {
  const EFI_DEVICE_PATH_PROTOCOL path = {};
  const HpcAddressKey key = MakeHpcAddressKey(0, 0, 28, 4);
  StorePaddingCacheRow(&path, key, Values(32, 100, 300, 8));

  const PaddingCacheEntry* row = FindPaddingCacheRow(key);
  ASSERT_NE(row, nullptr);
  // The row keeps the caller's pointer, so the address is compared and not the path's contents.
  EXPECT_EQ(row->DevicePath, &path);
  EXPECT_EQ(row->BusCount, 32);
  EXPECT_EQ(row->MemSizeMb, 100);
  EXPECT_EQ(row->MemAlignBits, 20);
  EXPECT_EQ(row->PmemSizeMb, 300);
  EXPECT_EQ(row->PmemAlignBits, 26);
  EXPECT_EQ(row->IoSizeKb, 8);
}

TEST_F(PaddingCacheTable, KeyZeroStored_NeverMatches) {
  StorePaddingCacheRow(nullptr, 0, Values(9, 9, 9, 9));

  // Row 0 now holds key 0 just as the unused rows do, yet a search for 0 must return no row.
  EXPECT_EQ(FindPaddingCacheRow(0), nullptr);
  Outputs out;
  EXPECT_EQ(out.Lookup(0), EFI_SUCCESS);
  EXPECT_EQ(out.busCount, 0xA5);
  // The key-0 answer still took a row.
  EXPECT_EQ(gPadding.NextCacheSlot, 1);
}

TEST_F(PaddingCacheTable, MissingKey_LeavesEveryOutputUntouched) {
  StorePaddingCacheRow(nullptr, MakeHpcAddressKey(0, 3, 0, 0), Values(14, 49, 150, 4));

  Outputs out;
  // This key differs from the stored one only in its device number, 1 instead of 0.
  EXPECT_EQ(out.Lookup(MakeHpcAddressKey(0, 3, 1, 0)), EFI_SUCCESS);
  EXPECT_EQ(out.busCount, 0xA5);
  EXPECT_EQ(out.memSizeMb, 0xBEEF);
  EXPECT_EQ(out.pmemSizeMb, 0xCAFE);
  EXPECT_EQ(out.ioSizeKb, 0x5A);
}

TEST_F(PaddingCacheTable, RowWithBusCountZero_IsFoundYetReadsAsMissToLookupCallers) {
  const HpcAddressKey key = MakeHpcAddressKey(0, 0, 28, 4);
  StorePaddingCacheRow(nullptr, key, Values(0, 100, 300, 8));

  EXPECT_NE(FindPaddingCacheRow(key), nullptr);
  Outputs out;
  // With the bus count preset to 0, a hit and a miss leave it the same; only the other three
  // outputs prove that the row was copied.
  out.busCount = 0;
  EXPECT_EQ(out.Lookup(key), EFI_SUCCESS);
  EXPECT_EQ(out.busCount, 0);  // a caller testing BusCount sees no answer
  EXPECT_EQ(out.memSizeMb, 100);
  EXPECT_EQ(out.pmemSizeMb, 300);
  EXPECT_EQ(out.ioSizeKb, 8);
}

TEST_F(PaddingCacheTable, KeysDifferingInTheRootBridgeBit_TakeTwoRows) {
  const HpcAddressKey onBridge0 = MakeHpcAddressKey(0, 0, 28, 0);
  const HpcAddressKey onBridge1 = MakeHpcAddressKey(1, 0, 28, 0);
  StorePaddingCacheRow(nullptr, onBridge0, Values(10, 1, 2, 3));
  StorePaddingCacheRow(nullptr, onBridge1, Values(20, 4, 5, 6));

  Outputs out0;
  Outputs out1;
  out0.Lookup(onBridge0);
  out1.Lookup(onBridge1);
  EXPECT_EQ(out0.busCount, 10);
  EXPECT_EQ(out0.memSizeMb, 1);
  EXPECT_EQ(out1.busCount, 20);
  EXPECT_EQ(out1.memSizeMb, 4);
  // The second key took the next row instead of overwriting the first.
  EXPECT_EQ(FindPaddingCacheRow(onBridge1), &gPadding.PaddingCache[1]);
}

}  // namespace
