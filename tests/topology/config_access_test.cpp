/*
 * Checks configuration reads and the PCI Express capability search against a simulated
 * configuration space. A test lays bytes in a function, clears the access log, calls the code
 * under test, then compares the answer, the logged loads or both. The simulator is shared state,
 * so the order matters: reset it, lay the bytes, clear the log last, then call; a log cleared
 * earlier could hold loads the test did not mean to count. The parameterized suites reset the
 * simulator in their own SetUp, and tests that lay a second, unrelated list reset it again in
 * between.
 */
#include "topology/config_access.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "tests/topology/config_fixture.h"

namespace topology_test {
namespace {

using ConfigAccess = TopologyTest;

const Function kRamp = {0, 1, 2, 3};

// Byte n holds the low eight bits of 7n + 1: offset 2 holds 15, offset 0x25 (37) holds 260 - 256 =
// 4. Because 7 is odd, any 256 consecutive bytes all differ, so a byte copied from a nearby wrong
// offset shows. The root bridge is passed as 0, so kRamp must stay on root bridge 0.
void LayRamp() {
  for (uint16_t offset = 0; offset < SimHardware::kFunctionBytes; ++offset) {
    Hardware().WriteConfig8(0, kRamp.bus, kRamp.device, kRamp.function, offset,
                            static_cast<uint8_t>(offset * 7 + 1));
  }
}

// One run of count bytes from offset, with the loads it must cost in the order they are made, each
// an offset and a width in bits.
struct BufferCase {
  const char* name;
  uint16_t offset;
  uint64_t count;
  std::vector<Load> loads;
};

void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.name; }

class ConfigBufferRead : public ::testing::TestWithParam<BufferCase> {
 protected:
  void SetUp() override { ResetTopologyFloor(); }
};

// Every load is naturally aligned, and the bytes land in an unaligned buffer
// in order.
TEST_P(ConfigBufferRead, AnyRun_SplitsIntoAlignedLoadsAndCopiesTheBytes) {
  const BufferCase& c = GetParam();
  LayRamp();
  Hardware().ClearAccessLog();
  std::array<UINT8, 16> storage{};
  // One byte into the storage, so the destination has a different alignment from the source. The
  // guard byte checked at the end is storage[count + 1], so a case may ask for at most 14 bytes.
  UINT8* buffer = storage.data() + 1;

  ConfigAddress start = FunctionConfigAddress(0, kRamp.bus, kRamp.device, kRamp.function);
  EXPECT_EQ(ReadConfigBuffer(start + c.offset, c.count, buffer), c.count);

  EXPECT_EQ(LoadsWithin(kRamp), c.loads);
  // LoadsWithin covers only kRamp; the equal size of the whole log shows that no load went to
  // another function.
  EXPECT_EQ(Hardware().AccessLog().size(), c.loads.size());
  for (uint64_t i = 0; i < c.count; ++i) {
    EXPECT_EQ(buffer[i], static_cast<uint8_t>((c.offset + i) * 7 + 1)) << "byte " << i;
  }
  EXPECT_EQ(buffer[c.count], 0) << "wrote past the count";
}

// The widths follow from the alignment of the offset and the bytes left. Seven bytes from 0x01
// take a byte at 0x01, a word at 0x02 and a dword at 0x04 (1 + 2 + 4); ten from 0x03 take 1 + 4 +
// 4 + 1. LastTwoOfFunction ends exactly at the function's end, the longest run allowed from there.
INSTANTIATE_TEST_SUITE_P(
    Runs, ConfigBufferRead,
    ::testing::Values(
        BufferCase{"TwoAtEvenOffset", 0x02, 2, {{0x02, 16}}},
        BufferCase{"TwoAtOddOffset", 0x03, 2, {{0x03, 8}, {0x04, 8}}},
        BufferCase{"SevenAtOffsetOne", 0x01, 7, {{0x01, 8}, {0x02, 16}, {0x04, 32}}},
        BufferCase{"SevenAtOffsetSix", 0x06, 7, {{0x06, 16}, {0x08, 32}, {0x0C, 8}}},
        BufferCase{"TenAtOffsetThree", 0x03, 10, {{0x03, 8}, {0x04, 32}, {0x08, 32}, {0x0C, 8}}},
        BufferCase{"LastTwoOfFunction", 0xFFE, 2, {{0xFFE, 16}}},
        BufferCase{"Nothing", 0x10, 0, {}}),
    [](const ::testing::TestParamInfo<BufferCase>& info) { return info.param.name; });

TEST_F(ConfigAccess, NullBufferOrRunPastTheFunction_ReadsNothing) {
  LayRamp();
  Hardware().ClearAccessLog();
  ConfigAddress start = FunctionConfigAddress(0, kRamp.bus, kRamp.device, kRamp.function);
  std::array<UINT8, 4> buffer = {0xEE, 0xEE, 0xEE, 0xEE};

  EXPECT_EQ(ReadConfigBuffer(start + 0x02, 2, nullptr), 0u);
  // One byte past the end refuses the whole run: the byte at 0xFFF, which does exist, is not read
  // either.
  EXPECT_EQ(ReadConfigBuffer(start + 0xFFF, 2, buffer.data()), 0u);
  // In 64 bits, start plus this count wraps round to start - 1, so an end computed by plain
  // addition would seem to lie within the function.
  EXPECT_EQ(ReadConfigBuffer(start, ~0ULL, buffer.data()), 0u);
  EXPECT_TRUE(Hardware().AccessLog().empty());
  EXPECT_EQ(buffer[0], 0xEE);
}

// The window address of every field, compared with the simulator's own
// layout, including the top bus on root bridge 1 and masked device and
// function numbers.
TEST_F(ConfigAccess, AnyFunction_LoadsReachItsWindowAddress) {
  struct Case {
    uint8_t rootBridge, bus, device, function;
    uint16_t offset;
  };
  // The third case is the last aligned word of root bridge 1's window. In the last one, device 37
  // stands for 5 (37 & 31) and function 10 for 2 (10 & 7).
  const Case cases[] = {{0, 0, 0, 0, 0},
                        {1, 0, 0, 0, 0},
                        {1, 255, 31, 7, 0xFFE},
                        {0, 200, 28, 4, pci::kSecondaryBus},
                        {0, 3, 32 + 5, 8 + 2, 0x42}};
  for (const Case& c : cases) {
    Hardware().ClearAccessLog();
    ReadConfig16(FunctionConfigAddress(c.rootBridge, c.bus, c.device, c.function), c.offset);
    ASSERT_EQ(Hardware().AccessLog().size(), 1u);
    EXPECT_EQ(Hardware().AccessLog()[0].address,
              SimHardware::ConfigAddress(c.rootBridge, c.bus, c.device, c.function, c.offset));
    EXPECT_EQ(Hardware().AccessLog()[0].width, 16);
  }
  Hardware().ClearAccessLog();
  ReadConfig8(FunctionConfigAddress(1, 0, 0, 0), 0);
  // A literal address: unlike the comparisons above, it does not depend on the simulator's own
  // address calculation.
  EXPECT_EQ(Hardware().AccessLog()[0].address, 0xD0000000u);
  EXPECT_EQ(Hardware().AccessLog()[0].width, 8);
}

TEST_F(ConfigAccess, KeyAddress_TakesEveryFieldButTheRegister) {
  // The low byte of a key is its register field. Setting it to 0x5A must leave the function's
  // address unchanged.
  HpcAddressKey key = MakeHpcAddressKey(1, 200, 28, 4) | 0x5A;
  EXPECT_EQ(KeyConfigAddress(key), FunctionConfigAddress(1, 200, 28, 4));
  // The fields add up to 0x10C8E4000: root bridge from bit 32, bus from bit 20, device from bit 15
  // and function from bit 12.
  EXPECT_EQ(KeyConfigAddress(key), (1ULL << 32) | (200ULL << 20) | (28ULL << 15) | (4ULL << 12));
}

// Capability lists. Each case lays one function over a plain bridge that has
// the Capabilities List bit set and no pointer.
struct CapabilityCase {
  const char* name;
  // Runs after the reset and writes the whole list; expected is the capability's offset, or 0 when
  // the search must find none.
  std::function<void(SimHardware&)> lay;
  UINT8 expected;
};

void PrintTo(const CapabilityCase& c, std::ostream* os) { *os << c.name; }

const Function kProbe = {0, 5, 1, 0};

// Set8 and Set16 write to root bridge 0 whatever kProbe says, while the walk below takes
// kProbe.rootBridge, so the two must agree.
void Set8(SimHardware& hw, uint16_t offset, uint8_t value) {
  hw.WriteConfig8(0, kProbe.bus, kProbe.device, kProbe.function, offset, value);
}
void Set16(SimHardware& hw, uint16_t offset, uint16_t value) {
  hw.WriteConfig16(0, kProbe.bus, kProbe.device, kProbe.function, offset, value);
}

class CapabilityWalk : public ::testing::TestWithParam<CapabilityCase> {
 protected:
  void SetUp() override { ResetTopologyFloor(); }
};

TEST_P(CapabilityWalk, AnyList_AnswersTheOffsetOrZero) {
  const CapabilityCase& c = GetParam();
  c.lay(Hardware());
  EXPECT_EQ(FindPciExpressCapability(kProbe.rootBridge, kProbe.bus, kProbe.device, kProbe.function),
            c.expected);
}

// Makes a list reachable through the pointer at 0x34 but writes no entries and clears none, so
// entries laid earlier stay in place until a reset. Its three fields are also the three loads a
// walk makes before its first entry.
void Listed(SimHardware& hw, uint8_t headerType, uint8_t pointer) {
  Set8(hw, pci::kStatus, pci::kStatusCapabilitiesList);
  Set8(hw, pci::kHeaderType, headerType);
  Set8(hw, pci::kCapabilitiesPointer, pointer);
}

// A pointer below 4, with bytes there that would lead on to a PCI Express
// capability at 0x40 if the pointer were not masked to 0.
void TinyPointer(SimHardware& hw, uint8_t pointer) {
  Listed(hw, pci::kHeaderLayoutBridge, pointer);
  Set8(hw, pointer, 0x05);
  Set8(hw, static_cast<uint16_t>(pointer + 1), 0x40);
  Set16(hw, 0x40, 0x0010);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CapabilityWalk,
    ::testing::Values(
        CapabilityCase{"FoundAt40", [](SimHardware&) { AddBridge(kProbe, kRootPort, 1); }, 0x40},
        CapabilityCase{"FoundAfterAnother",
                       [](SimHardware& hw) {
                         Listed(hw, pci::kHeaderLayoutBridge, 0x48);
                         // An entry is one little-endian word, the ID in the low byte and the next
                         // pointer in the high byte: 0x6001 is ID 0x01 with the next entry at
                         // 0x60. ID 0x10 is PCI Express.
                         Set16(hw, 0x48, 0x6001);
                         Set16(hw, 0x60, 0x0010);
                       },
                       0x60},
        CapabilityCase{"FoundAt3CIsBelowTheArea",
                       [](SimHardware& hw) {
                         Listed(hw, pci::kHeaderLayoutBridge, 0x3C);
                         // The ID matches, but 0x3C lies in the 64-byte header; capabilities start
                         // at 0x40, so the answer is 0.
                         Set16(hw, 0x3C, 0x0010);
                       },
                       0},
        CapabilityCase{"PointerOneMasksToZero", [](SimHardware& hw) { TinyPointer(hw, 0x01); }, 0},
        CapabilityCase{"PointerTwoMasksToZero", [](SimHardware& hw) { TinyPointer(hw, 0x02); }, 0},
        CapabilityCase{"PointerThreeMasksToZero", [](SimHardware& hw) { TinyPointer(hw, 0x03); },
                       0},
        CapabilityCase{"PointerLowBitsCleared",
                       [](SimHardware& hw) {
                         Listed(hw, pci::kHeaderLayoutBridge, 0x43);
                         Set16(hw, 0x40, 0x0010);
                       },
                       0x40},
        CapabilityCase{"NextPointerLowBitsCleared",
                       [](SimHardware& hw) {
                         Listed(hw, pci::kHeaderLayoutBridge, 0x40);
                         Set16(hw, 0x40, 0x5305);
                         Set16(hw, 0x50, 0x0010);
                         // A decoy: a walk that kept the low bits of next pointer 0x53 would find
                         // ID 0x10 here and answer 0x53 instead of 0x50.
                         Set16(hw, 0x53, 0x0010);
                       },
                       0x50},
        CapabilityCase{"ListEndsWithoutIt",
                       [](SimHardware& hw) {
                         Listed(hw, pci::kHeaderLayoutBridge, 0x40);
                         Set16(hw, 0x40, 0x0005);
                       },
                       0},
        CapabilityCase{"AllOnesIdStops",
                       [](SimHardware& hw) {
                         Listed(hw, pci::kHeaderLayoutBridge, 0x40);
                         // ID 0xFF with a usable next pointer: the walk must stop on the ID, or it
                         // would go on to the PCI Express entry at 0x50.
                         Set16(hw, 0x40, 0x50FF);
                         Set16(hw, 0x50, 0x0010);
                       },
                       0},
        CapabilityCase{"AbsentFunction", [](SimHardware&) {}, 0},
        CapabilityCase{"Type1BridgeUses34",
                       [](SimHardware& hw) {
                         Listed(hw, pci::kHeaderLayoutBridge | pci::kHeaderMultiFunction, 0x50);
                         // Both pointer registers lead to a PCI Express entry, so the answer tells
                         // which was used: 0x50 through 0x34, 0x40 through 0x14. The two CardBus
                         // cases below lay the same bytes and expect the other answer.
                         Set8(hw, pci::kCardBusCapabilitiesPointer, 0x40);
                         Set16(hw, 0x40, 0x0010);
                         Set16(hw, 0x50, 0x0010);
                       },
                       0x50},
        CapabilityCase{"CardBusUses14",
                       [](SimHardware& hw) {
                         Listed(hw, pci::kHeaderLayoutCardBus, 0x50);
                         Set8(hw, pci::kCardBusCapabilitiesPointer, 0x40);
                         Set16(hw, 0x40, 0x0010);
                         Set16(hw, 0x50, 0x0010);
                       },
                       0x40},
        CapabilityCase{"MultiFunctionCardBusUses14",
                       [](SimHardware& hw) {
                         // The multi-function bit shares the header type byte with the layout, so
                         // it has to be masked off before the layout is compared.
                         Listed(hw, pci::kHeaderLayoutCardBus | pci::kHeaderMultiFunction, 0x50);
                         Set8(hw, pci::kCardBusCapabilitiesPointer, 0x40);
                         Set16(hw, 0x40, 0x0010);
                         Set16(hw, 0x50, 0x0010);
                       },
                       0x40}),
    [](const ::testing::TestParamInfo<CapabilityCase>& info) { return info.param.name; });

TEST_F(ConfigAccess, CapabilityListBitClear_ReadsNoPointer) {
  AddBridge(kProbe, kRootPort, 1);
  // Every bit of the byte but the list bit is set, so testing the byte for non-zero would not
  // pass. The capability AddBridge laid is still there, yet the walk must stop after this single
  // load.
  Set8(Hardware(), pci::kStatus, static_cast<uint8_t>(~pci::kStatusCapabilitiesList));
  Hardware().ClearAccessLog();

  EXPECT_EQ(FindPciExpressCapability(0, kProbe.bus, kProbe.device, kProbe.function), 0);
  EXPECT_EQ(LoadsWithin(kProbe), (std::vector<Load>{{pci::kStatus, 8}}));
}

// A list that comes back to an entry ends there, each entry read once; one
// of 48 distinct entries that goes on below the header ends at its bound.
TEST_F(ConfigAccess, LoopingOrEndlessList_ReadsEachEntryOnceWithinTheBound) {
  Listed(Hardware(), pci::kHeaderLayoutBridge, 0x40);
  // 0x40 leads to 0x48 and 0x48 back to 0x40. The five loads are status, header type, pointer and
  // one for each entry.
  Set16(Hardware(), 0x40, 0x4801);
  Set16(Hardware(), 0x48, 0x4009);
  Hardware().ClearAccessLog();
  EXPECT_EQ(FindPciExpressCapability(0, kProbe.bus, kProbe.device, kProbe.function), 0);
  EXPECT_EQ(LoadsWithin(kProbe).size(), 3u + 2u);

  ResetTopologyFloor();
  Listed(Hardware(), pci::kHeaderLayoutBridge, 0x40);
  for (uint16_t offset = 0x40; offset < 0x100; offset += 4) {
    // Each entry points to the next dword, so 0x40 holds 0x4401, and the last, at 0xFC, points to
    // 0x08 in the header. From 0x40 to 0xFC that is 192 / 4 = 48 entries, as many as dword-aligned
    // offsets allow.
    Set16(Hardware(), offset, static_cast<uint16_t>((offset == 0xFC ? 0x08 : offset + 4) << 8 | 1));
  }
  Hardware().ClearAccessLog();
  EXPECT_EQ(FindPciExpressCapability(0, kProbe.bus, kProbe.device, kProbe.function), 0);
  std::vector<Load> loads = LoadsWithin(kProbe);
  ASSERT_EQ(loads.size(), 3u + 48u);
  // The last load is the entry at 0xFC, so its pointer to 0x08 was not followed.
  EXPECT_EQ(loads.back(), (Load{0xFC, 16}));
}

// A list that passes through the Slot Capabilities of the PCI Express
// capability it then finds holds an entry inside that capability: no
// capability, so the census never reads the slot's word a second time.
TEST_F(ConfigAccess, ListThroughItsCapabilitysSlot_HasNoPciExpressCapability) {
  Listed(Hardware(), pci::kHeaderLayoutBridge, 0x54);
  // Slot Capabilities lies 0x14 into a PCI Express capability, here at 0x40 + 0x14 = 0x54, the
  // very place of the list's first entry.
  Set16(Hardware(), 0x54, 0x4001);
  Set16(Hardware(), 0x40, 0x0010);
  EXPECT_EQ(FindPciExpressCapability(0, kProbe.bus, kProbe.device, kProbe.function), 0);

  // Starts at 0x58, just past the slot's dword. There is no reset, because this list still needs
  // the PCI Express entry laid at 0x40 above.
  Listed(Hardware(), pci::kHeaderLayoutBridge, 0x58);
  Set16(Hardware(), 0x58, 0x4001);
  EXPECT_EQ(FindPciExpressCapability(0, kProbe.bus, kProbe.device, kProbe.function), 0x40)
      << "passing beside the slot";
}

// Next pointers with their reserved low bits set, in a list that ends, one
// that loops and one that runs into the header: no load of the walk is
// misaligned, so none can cross a dword.
TEST_F(ConfigAccess, NextPointersWithLowBitsSet_EveryLoadIsAligned) {
  struct List {
    const char* name;
    uint8_t pointer;
    std::vector<std::pair<uint16_t, uint16_t>> entries;  // offset, ID and next
  };
  // With the low two bits cleared, the first list goes 0x43 to 0x40, 0x4B to 0x48 and 0x57 to
  // 0x54, where it finds PCI Express. The second returns from 0x48 to 0x40 through 0x42. The third
  // turns 0x0F into 0x0C; its word there covers 0x0C and 0x0D and leaves the header type at 0x0E
  // alone.
  const List lists[] = {
      {"EndsAtPciExpress", 0x43, {{0x40, 0x4B05}, {0x48, 0x5701}, {0x54, 0x0010}}},
      {"Loops", 0x41, {{0x40, 0x4A05}, {0x48, 0x4209}}},
      {"RunsIntoTheHeader", 0x42, {{0x40, 0x0F05}, {0x0C, 0x0100}}},
  };
  for (const List& list : lists) {
    ResetTopologyFloor();
    Listed(Hardware(), pci::kHeaderLayoutBridge, list.pointer);
    for (const auto& [offset, value] : list.entries) Set16(Hardware(), offset, value);
    Hardware().ClearAccessLog();
    FindPciExpressCapability(0, kProbe.bus, kProbe.device, kProbe.function);
    std::vector<Load> loads = LoadsWithin(kProbe);
    // More than the three header loads means that at least one entry was reached; without this, a
    // walk that stopped early would pass the alignment check.
    EXPECT_GT(loads.size(), 3u) << list.name;
    for (const Load& load : loads) {
      EXPECT_EQ(load.offset % (load.width / 8), 0)
          << list.name << " " << ::testing::PrintToString(load);
    }
  }
}

}  // namespace
}  // namespace topology_test
