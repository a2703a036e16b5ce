// The walk for a config block inside a config-block table.
#include "handoff/config_block.h"

#include "include/platform_layouts.h"
#include "sim/platform/config_block_builder.h"
#include "tests/handoff/handoff_fixture.h"

namespace {

// Every table below starts with blocks of 40 and 32 bytes.
constexpr long kFirstBlock = kConfigBlockTableHeaderBytes;
// Blocks follow each other without gaps, so the second starts where the 40 bytes of the first end.
constexpr long kSecondBlock = kFirstBlock + 40;
// The smallest table length that still contains the whole second header. The cases use it and one
// byte less to pin the limit.
constexpr uint16_t kSecondHeaderEnd = kSecondBlock + kConfigBlockHeaderBytes;

// The three GUIDs differ in their first and last fields alone. kAbsent is not added to any table.
constexpr EFI_GUID kFirst = {0xAAAA0001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr EFI_GUID kSecond = {0xAAAA0002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
constexpr EFI_GUID kAbsent = {0xAAAA0003, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};

// One malformed or plain table and the search made in it. The shape function runs before the table
// is built and overrides what the builder would otherwise write.
struct BlockCase {
  const char* name;
  void (*shape)(ConfigBlockTableBuilder&);  // after blocks of 40 and 32 bytes
  EFI_GUID wanted;
  long expectedOffset;  // table offset of the block found, -1 for EFI_NOT_FOUND
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class ConfigBlockSearch : public HandOffTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(ConfigBlockSearch, AnyTableShape_FindsOnlyBlocksInsideTheTable) {
  ConfigBlockTableBuilder builder;
  builder.AddBlock(kFirst, 40);
  builder.AddBlock(kSecond, 32);
  GetParam().shape(builder);
  std::vector<uint8_t> table = builder.Build();
  // The address of the vector object serves as a marker: it is not null and does not point into
  // the table's bytes, so it cannot equal a block that was found. It is not read through.
  const UINT8* untouched = reinterpret_cast<const UINT8*>(&table);
  const UINT8* block = untouched;
  EFI_STATUS status = FindConfigBlock(table.data(), GetParam().wanted, &block);
  if (GetParam().expectedOffset < 0) {
    EXPECT_EQ(status, EFI_NOT_FOUND);
    // A failed search must leave the caller's pointer as it was.
    EXPECT_EQ(block, untouched);
  } else {
    ASSERT_EQ(status, EFI_SUCCESS);
    EXPECT_EQ(block, table.data() + GetParam().expectedOffset);
  }
}

// Two limits end the walk, and the cases test each without the other. BlockCountStopsBeforeSecond
// has the bytes but not the count, while BlockCountPastBlocks claims 50 blocks when two exist, so
// the table length has to stop it.
INSTANTIATE_TEST_SUITE_P(
    Tables, ConfigBlockSearch,
    ::testing::Values(
        BlockCase{"First", [](ConfigBlockTableBuilder&) {}, kFirst, kFirstBlock},
        BlockCase{"Second", [](ConfigBlockTableBuilder&) {}, kSecond, kSecondBlock},
        BlockCase{"Absent", [](ConfigBlockTableBuilder&) {}, kAbsent, -1},
        BlockCase{"BlockCountZero", [](ConfigBlockTableBuilder& b) { b.OverrideBlockCount(0); },
                  kFirst, -1},
        BlockCase{"BlockCountStopsBeforeSecond",
                  [](ConfigBlockTableBuilder& b) { b.OverrideBlockCount(1); }, kSecond, -1},
        // One byte short of the second header and it is not read.
        BlockCase{"SecondHeaderCutByTableLength",
                  [](ConfigBlockTableBuilder& b) { b.OverrideTableLength(kSecondHeaderEnd - 1); },
                  kSecond, -1},
        BlockCase{"SecondHeaderJustInside",
                  [](ConfigBlockTableBuilder& b) { b.OverrideTableLength(kSecondHeaderEnd); },
                  kSecond, kSecondBlock},
        BlockCase{"TableShorterThanItsHeader",
                  [](ConfigBlockTableBuilder& b) { b.OverrideTableLength(20); }, kFirst, -1},
        // A zero length re-examines the first block until BlockCount runs out.
        BlockCase{"ZeroBlockLength",
                  [](ConfigBlockTableBuilder& b) {
                    // With length 0 the walk makes no progress through the table, so the table
                    // length cannot end it.
                    b.OverrideBlockLength(0, 0);
                    // A large count shows that the search still finishes, after 65535 looks at the
                    // same block.
                    b.OverrideBlockCount(0xFFFF);
                  },
                  kSecond, -1},
        BlockCase{"BlockCountPastBlocks",
                  [](ConfigBlockTableBuilder& b) { b.OverrideBlockCount(50); }, kAbsent, -1}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

using ConfigBlockFields = HandOffTest;

TEST_F(ConfigBlockFields, PastBlockOrTableLength_AreNotThere) {
  ConfigBlockTableBuilder builder;
  // Bytes 0 to 33 belong to this block, so the two data bytes at 32 and 33 are its last.
  builder.AddBlock(kFirst, 34);
  builder.SetBlockBytes(0, 32, {0x11, 0x22});
  builder.AddBlock(kSecond, 40);
  // The third byte, 0x55, lands at offset 34. Reading 0 there later shows that the limit was
  // applied, because the stored value is not zero.
  builder.SetBlockBytes(1, 32, {0x33, 0x44, 0x55});
  // The second block's bytes 34 on lie past the table.
  builder.OverrideTableLength(kConfigBlockTableHeaderBytes + 34 + 34);
  std::vector<uint8_t> table = builder.Build();
  const UINT8* first = nullptr;
  const UINT8* second = nullptr;
  ASSERT_EQ(FindConfigBlock(table.data(), kFirst, &first), EFI_SUCCESS);
  ASSERT_EQ(FindConfigBlock(table.data(), kSecond, &second), EFI_SUCCESS);
  EXPECT_EQ(ReadConfigBlockByte(table.data(), first, 33), 0x22);
  EXPECT_EQ(ReadConfigBlockByte(table.data(), first, 34), 0);  // next block's first byte
  EXPECT_EQ(ReadConfigBlockByte(table.data(), second, 33), 0x44);
  EXPECT_EQ(ReadConfigBlockByte(table.data(), second, 34), 0);  // inside the block, past the table
  // Bytes 32 and 33 end at 34, exactly the table's limit. A third byte would end at 35, which is
  // within the block's own length but beyond the table.
  EXPECT_TRUE(ConfigBlockHolds(table.data(), second, 32, 2));
  EXPECT_FALSE(ConfigBlockHolds(table.data(), second, 32, 3));
}

}  // namespace
