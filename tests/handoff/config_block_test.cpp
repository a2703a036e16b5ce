// The walk for a config block inside a config-block table.
#include "handoff/config_block.h"

#include "tests/handoff/handoff_fixture.h"
#include "sim/platform/config_block_builder.h"

namespace {

constexpr EFI_GUID kFirst = {0xAAAA0001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr EFI_GUID kSecond = {0xAAAA0002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
constexpr EFI_GUID kAbsent = {0xAAAA0003, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};

struct BlockCase {
  const char* name;
  void (*shape)(ConfigBlockTableBuilder&);  // after blocks of 40 and 32 bytes
  EFI_GUID wanted;
  long expectedOffset;  // table offset of the block found, -1 for EFI_NOT_FOUND
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class ConfigBlockTest : public HandOffTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(ConfigBlockTest, FindsOnlyBlocksInsideTheTable) {
  ConfigBlockTableBuilder builder;
  builder.AddBlock(kFirst, 40);
  builder.AddBlock(kSecond, 32);
  GetParam().shape(builder);
  std::vector<uint8_t> table = builder.Build();
  const UINT8* untouched = reinterpret_cast<const UINT8*>(&table);
  const UINT8* block = untouched;
  EFI_STATUS status = FindConfigBlock(table.data(), GetParam().wanted, &block);
  if (GetParam().expectedOffset < 0) {
    EXPECT_EQ(status, EFI_NOT_FOUND);
    EXPECT_EQ(block, untouched);
  } else {
    ASSERT_EQ(status, EFI_SUCCESS);
    EXPECT_EQ(block, table.data() + GetParam().expectedOffset);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ConfigBlockTest,
    ::testing::Values(
        BlockCase{"First", [](ConfigBlockTableBuilder&) {}, kFirst, 36},
        BlockCase{"Second", [](ConfigBlockTableBuilder&) {}, kSecond, 76},
        BlockCase{"Absent", [](ConfigBlockTableBuilder&) {}, kAbsent, -1},
        BlockCase{"BlockCountZero", [](ConfigBlockTableBuilder& b) { b.OverrideBlockCount(0); },
                  kFirst, -1},
        BlockCase{"BlockCountStopsBeforeSecond",
                  [](ConfigBlockTableBuilder& b) { b.OverrideBlockCount(1); }, kSecond, -1},
        // The second header is bytes 76-99: one byte short and it is not read.
        BlockCase{"SecondHeaderCutByTableLength",
                  [](ConfigBlockTableBuilder& b) { b.OverrideTableLength(99); }, kSecond, -1},
        BlockCase{"SecondHeaderJustInside",
                  [](ConfigBlockTableBuilder& b) { b.OverrideTableLength(100); }, kSecond, 76},
        BlockCase{"TableShorterThanItsHeader",
                  [](ConfigBlockTableBuilder& b) { b.OverrideTableLength(20); }, kFirst, -1},
        // A zero length re-examines the first block until BlockCount runs out.
        BlockCase{"ZeroBlockLength",
                  [](ConfigBlockTableBuilder& b) {
                    b.OverrideBlockLength(0, 0);
                    b.OverrideBlockCount(0xFFFF);
                  },
                  kSecond, -1},
        BlockCase{"BlockCountPastBlocks",
                  [](ConfigBlockTableBuilder& b) { b.OverrideBlockCount(50); }, kAbsent, -1}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST_F(HandOffTest, ConfigBlockFields_PastBlockOrTableLength_AreNotThere) {
  ConfigBlockTableBuilder builder;
  builder.AddBlock(kFirst, 34);
  builder.SetBlockBytes(0, 32, {0x11, 0x22});
  builder.AddBlock(kSecond, 40);
  builder.SetBlockBytes(1, 32, {0x33, 0x44, 0x55});
  builder.OverrideTableLength(36 + 34 + 34);  // the second block's bytes 34 on lie past the table
  std::vector<uint8_t> table = builder.Build();
  const UINT8* first = nullptr;
  const UINT8* second = nullptr;
  ASSERT_EQ(FindConfigBlock(table.data(), kFirst, &first), EFI_SUCCESS);
  ASSERT_EQ(FindConfigBlock(table.data(), kSecond, &second), EFI_SUCCESS);
  EXPECT_EQ(ReadConfigBlockByte(table.data(), first, 33), 0x22);
  EXPECT_EQ(ReadConfigBlockByte(table.data(), first, 34), 0);  // next block's first byte
  EXPECT_EQ(ReadConfigBlockByte(table.data(), second, 33), 0x44);
  EXPECT_EQ(ReadConfigBlockByte(table.data(), second, 34), 0);  // inside the block, past the table
  EXPECT_TRUE(ConfigBlockHolds(table.data(), second, 32, 2));
  EXPECT_FALSE(ConfigBlockHolds(table.data(), second, 32, 3));
}

}  // namespace
