/*
 * Checks the copy, clear and allocation helpers for the bytes they change and the pointers they
 * return. The copy and clear tests start from a 32-byte array in which every value is different
 * and compare all of it afterwards, so a stray write outside the requested range is caught too.
 * The allocation test prepares the simulated firmware itself and then follows one buffer from
 * allocation to release.
 */
#include "firmware/memory.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "firmware/firmware_tables.h"
#include "include/efi_status.h"
#include "sim/firmware/firmware.h"
#include "sim/platform/machine.h"

namespace {

using Bytes = std::array<UINT8, 32>;

// The values run from 1 to 32. None is zero, so a cleared byte cannot be mistaken for an untouched
// one.
Bytes Ramp() {
  Bytes bytes;
  std::iota(bytes.begin(), bytes.end(), 1);
  return bytes;
}

// Offsets and count are in bytes, and both ranges must end within the 32-byte array.
struct OverlapCase {
  const char* name;
  int destination;
  int source;
  int count;
};

void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

// Each case is checked against a copy through a separate scratch buffer, the
// result every caller of a copy expects, overlap or not.
class ByteCopy : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(ByteCopy, AnyOverlap_MatchesCopyThroughScratch) {
  const OverlapCase& c = GetParam();
  Bytes actual = Ramp();
  Bytes expected = Ramp();
  // The expected result is read from this untouched copy, so overlap cannot affect it.
  Bytes scratch = expected;
  for (int i = 0; i < c.count; ++i) expected[c.destination + i] = scratch[c.source + i];

  void* result = CopyBytes(actual.data() + c.destination, actual.data() + c.source, c.count);

  EXPECT_EQ(result, actual.data() + c.destination);
  EXPECT_EQ(actual, expected);
}

// With destination 3 and source 0, a plain forward copy would overwrite bytes 3 on before reading
// them. Destination 0 and source 3 is the opposite case, which a backward copy would spoil.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ByteCopy,
    ::testing::Values(OverlapCase{"Disjoint", 16, 0, 13}, OverlapCase{"DestinationBelow", 0, 3, 20},
                      OverlapCase{"DestinationAboveOverlapping", 3, 0, 20},
                      OverlapCase{"DestinationJustPastSource", 10, 0, 10},
                      OverlapCase{"SameRange", 4, 4, 9}, OverlapCase{"Zero", 5, 0, 0},
                      OverlapCase{"OneWordAbove", 8, 1, 17}),
    [](const ::testing::TestParamInfo<OverlapCase>& info) { return info.param.name; });

TEST(ByteClear, AnyRange_ClearsExactlyItsBytes) {
  Bytes bytes = Ramp();
  EXPECT_EQ(ZeroBytes(bytes.data() + 3, 19), bytes.data() + 3);
  // The cleared range is 3 to 3 + 19 - 1 = 21.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(bytes[i], (i >= 3 && i < 22) ? 0 : i + 1) << i;
}

TEST(BufferAllocation, FromThePool_IsBootServicesDataAndNullWhenThePoolFails) {
  ResetSimulatedMachine();
  RestoreFirmwareLoadState();
  // AllocateBuffer finds the pool through the recorded table, so this must come before the first
  // allocation.
  RecordSystemTable(Firmware().SystemTable());
  void* buffer = AllocateBuffer(22);
  ASSERT_NE(buffer, nullptr);
  ASSERT_TRUE(Firmware().Pool().Owns(buffer));
  EXPECT_EQ(Firmware().Pool().Live().at(buffer).type, EfiBootServicesData);
  EXPECT_EQ(Firmware().Pool().Live().at(buffer).size, 22u);

  // Fails the next request while the first buffer is still live.
  Firmware().Pool().FailAllocation(1);
  EXPECT_EQ(AllocateBuffer(8), nullptr);

  FreeBuffer(buffer);
  EXPECT_TRUE(Firmware().Pool().Live().empty());
  EXPECT_TRUE(Firmware().Pool().BadFrees().empty());
}

}  // namespace
