/*
 * Checks the padding answer a hot-plug root port gives: a list of bus, memory, prefetchable memory
 * and I/O descriptors ended by an end tag. A test lays a simulated platform, requests padding for
 * a device path and PCI address, and compares status, outputs and bytes with a list that
 * ExpectedBytes builds on its own. Later tests follow the cache through gPadding,
 * FindPaddingCacheRow and the firmware's log of variable reads. That state outlives a request, so
 * loops over cases call SetUp before laying the next platform, and the log is cleared before the
 * request whose reads are counted.
 */
#include "padding/resource_padding.h"

#include <gtest/gtest.h>

#include "include/acpi_address_space.h"
#include "include/byte_access.h"
#include "include/platform_interfaces.h"
#include "padding/padding_cache.h"
#include "padding/padding_state.h"
#include "sim/platform/byte_writer.h"
#include "sim/platform/setup_variables.h"
#include "tests/padding/padding_fixture.h"

namespace {

// The whole answer written out field by field from the descriptor layout,
// with the fields that vary between answers.
struct ExpectedAnswer {
  // One less than the bus count: 32 gives 31, while 0 and 1 both give 0.
  uint64_t busAddrLen;
  // An alignment mask, two to the record's exponent minus one: exponent 20 gives 0xFFFFF and
  // exponent 0 gives 0.
  uint64_t memRangeMax;
  uint64_t memLen;
  // 64 only when SaSetup is present and its Pmem64BitEnable is exactly 1, otherwise 32.
  uint64_t pmemGranularity;
  // The same kind of mask, but limited by the granularity: exponent 40 gives 0xFFFFFFFF at 32 and
  // 2^40 - 1 at 64.
  uint64_t pmemRangeMax;
  uint64_t pmemLen;
  // In bytes, from a setup amount in KB: 8 becomes 8192. The override cases expect 0.
  uint64_t ioLen;
};

// Builds the expected list without calling the code under test. The buffer starts as zeros and
// only the fields below are written, so a comparison also requires every descriptor field left out
// here to be zero in the answer.
std::vector<uint8_t> ExpectedBytes(const ExpectedAnswer& want) {
  std::vector<uint8_t> bytes(kPaddingDescriptorListBytes, 0);
  struct Descriptor {
    size_t at;
    uint8_t resType, specificFlag;
    uint64_t granularity, rangeMax, length;
  };
  // Both memory entries share one resource type; the specific flag is what tells the prefetchable
  // one apart. The I/O entry has the fixed alignment mask 1.
  const Descriptor descriptors[] = {
      {kPaddingBusDescriptorOffset, ACPI_ADDRESS_SPACE_TYPE_BUS, 0, 0, 0, want.busAddrLen},
      {kPaddingMemDescriptorOffset, ACPI_ADDRESS_SPACE_TYPE_MEM, 0, 32, want.memRangeMax,
       want.memLen},
      {kPaddingPmemDescriptorOffset, ACPI_ADDRESS_SPACE_TYPE_MEM, kAcpiMemoryCacheablePrefetchable,
       want.pmemGranularity, want.pmemRangeMax, want.pmemLen},
      {kPaddingIoDescriptorOffset, ACPI_ADDRESS_SPACE_TYPE_IO, 0, 0, 1, want.ioLen},
  };
  for (const Descriptor& d : descriptors) {
    Put8(bytes, d.at + kAcpiQwordDescOffset, ACPI_QWORD_ADDRESS_SPACE_DESCRIPTOR);
    Put16(bytes, d.at + kAcpiQwordLenOffset, kAcpiQwordDescriptorLen);
    Put8(bytes, d.at + kAcpiQwordResTypeOffset, d.resType);
    Put8(bytes, d.at + kAcpiQwordSpecificFlagOffset, d.specificFlag);
    Put64(bytes, d.at + kAcpiQwordGranularityOffset, d.granularity);
    Put64(bytes, d.at + kAcpiQwordRangeMaxOffset, d.rangeMax);
    Put64(bytes, d.at + kAcpiQwordAddrLenOffset, d.length);
  }
  Put8(bytes, kPaddingEndTagOffset + kAcpiEndTagDescOffset, ACPI_END_TAG_DESCRIPTOR);
  // ACPI lets a reader accept a list whose checksum byte is 0 without summing it, so 0 is the
  // expected value and not a placeholder.
  Put8(bytes, kPaddingEndTagOffset + kAcpiEndTagChecksumOffset, 0);
  return bytes;
}

// The constant is 64 bits wide because sizes reach 0xFFFF MB, and 4096 MB is already 2^32, which
// would wrap to 0 in 32 bits.
constexpr uint64_t kMiB = 1ULL << 20;

struct OverrideCase {
  const char* what;
  // By position: bus count, memory alignment exponent, memory MB, prefetchable MB, prefetchable
  // alignment exponent. The two exponents are not next to each other, so {32, 20, 100, 300, 30}
  // means 100 MB aligned to 2^20 and 300 MB aligned to 2^30.
  PaddingRecordSpec record;
  uint8_t pmem64BitEnable;  // "SaSetup"'s Pmem64BitEnable
  // When false, the enable value must have no effect: that case passes 1 and still expects
  // granularity 32.
  bool saSetupPresent;
  ExpectedAnswer want;
};

using PaddingRequest = PaddingTest;

TEST_F(PaddingRequest, OverrideRecords_GiveByteExactDescriptors) {
  const OverrideCase cases[] = {
      {"32-bit prefetchable",
       {32, 20, 100, 300, 30},
       0,
       true,
       {31, 0xFFFFF, 100 * kMiB, 32, 0x3FFFFFFF, 300 * kMiB, 0}},
      {"64-bit prefetchable",
       {32, 20, 100, 300, 30},
       1,
       true,
       {31, 0xFFFFF, 100 * kMiB, 64, 0x3FFFFFFF, 300 * kMiB, 0}},
      {"Pmem64BitEnable 2 is not 1",
       {32, 20, 100, 300, 30},
       2,
       true,
       {31, 0xFFFFF, 100 * kMiB, 32, 0x3FFFFFFF, 300 * kMiB, 0}},
      {"no SaSetup",
       {32, 20, 100, 300, 30},
       1,
       false,
       {31, 0xFFFFF, 100 * kMiB, 32, 0x3FFFFFFF, 300 * kMiB, 0}},
      {"BusCount 0 answers like 1", {0, 0, 0, 0, 0}, 0, true, {0, 0, 0, 32, 0, 0, 0}},
      {"BusCount 1", {1, 0, 0, 0, 0}, 0, true, {0, 0, 0, 32, 0, 0, 0}},
      {"BusCount 255", {255, 0, 0, 0, 0}, 0, true, {254, 0, 0, 32, 0, 0, 0}},
      {"MemSizeMb 4096 is 2^32",
       {2, 1, 4096, 2048, 1},
       0,
       true,
       {1, 1, 1ULL << 32, 32, 1, 1ULL << 31, 0}},
      {"largest sizes",
       {2, 31, 0xFFFF, 0xFFFF, 31},
       1,
       true,
       {1, 0x7FFFFFFF, 0xFFFFULL * kMiB, 64, 0x7FFFFFFF, 0xFFFFULL * kMiB, 0}},
      // Exponents past the descriptor's address space saturate its mask.
      {"exponents 32 and 40 in 32 bits",
       {2, 32, 1, 1, 40},
       0,
       true,
       {1, 0xFFFFFFFF, kMiB, 32, 0xFFFFFFFF, kMiB, 0}},
      {"exponent 40 in 64 bits",
       {2, 255, 1, 1, 40},
       1,
       true,
       {1, 0xFFFFFFFF, kMiB, 64, (1ULL << 40) - 1, kMiB, 0}},
      {"exponent 200 in 64 bits", {2, 0, 1, 1, 200}, 1, true, {1, 0, kMiB, 64, ~0ULL, kMiB, 0}},
  };
  for (const OverrideCase& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases ask for the same port, and a cached row answers a repeated request without reading
    // the override again. Without a fresh start, a later case would be given the amounts of the
    // first.
    SetUp();
    PlatformSpec platform = OverriddenRootPortPlatform(c.record);
    platform.saSetup.present = c.saSetupPresent;
    platform.saSetup.pmem64BitEnable = c.pmem64BitEnable;
    Lay(platform);
    Answer answer = Request(PciPath(0, 28, 4), Address(0, 28, 4));
    ASSERT_EQ(answer.status, EFI_SUCCESS);
    EXPECT_EQ(answer.state, 3);
    EXPECT_EQ(answer.attributes, EfiPaddingPciBus);
    EXPECT_EQ(answer.bytes, ExpectedBytes(c.want));
  }
}

// With no override, the bus, memory and I/O amounts come from PchSetup, while both alignment masks
// fall back to 1. No prefetchable amount is set, so its length is 0. Index 4 of the setup arrays
// serves the port at device 28, function 4.
TEST_F(PaddingRequest, SetupAmounts_GiveIoAndDefaultAlignment) {
  PlatformSpec platform = OverriddenRootPortPlatform({});
  platform.setup.present = false;  // no override: the PchSetup amounts stand
  platform.pchSetup.present = true;
  platform.pchSetup.portBusCount[4] = 32;
  platform.pchSetup.portMemSizeMb[4] = 100;
  platform.pchSetup.portIoSizeKb[4] = 8;
  Lay(platform);
  Answer answer = Request(PciPath(0, 28, 4), Address(0, 28, 4));
  EXPECT_EQ(answer.bytes, ExpectedBytes({31, 1, 100 * kMiB, 32, 1, 0, 8 * 1024}));
}

// The key's root-bridge bit follows the path text: cleared under
// PciRoot(0x0), set under PciRoot(0x1), left as passed under anything else.
TEST_F(PaddingRequest, PathText_SetsOrClearsTheRootBridgeBit) {
  struct Case {
    const char* what;
    std::vector<uint8_t> path;
    uint64_t address;
    uint64_t key;
  };
  const uint64_t address = Address(0, 28, 4);
  const uint64_t bit32 = kKeyRootBridgeBit;
  const Case cases[] = {
      {"PciRoot(0x0) clears", PciPath(0, 28, 4), address | bit32, address},
      {"PciRoot(0x1) sets", PciPath(1, 28, 4), address, address | bit32},
      {"PciRoot(0x2) keeps clear", PciPath(2, 28, 4), address, address},
      {"PciRoot(0x2) keeps set", PciPath(2, 28, 4), address | bit32, address | bit32},
      {"PcieRoot(0x0) keeps set", PciPath(0, 28, 4, 0x0A0841D0), address | bit32, address | bit32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Lay(OverriddenRootPortPlatform({7, 0, 0, 0, 0}));
    ASSERT_EQ(Request(c.path, c.address).status, EFI_SUCCESS);
    const PaddingCacheEntry* row = FindPaddingCacheRow(c.key);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->BusCount, 7);
    // The row with the opposite bit must be missing as well, which shows that the request stored
    // its result under one key only.
    EXPECT_EQ(FindPaddingCacheRow(c.key ^ bit32), nullptr);
  }
}

// The same port under both root bridges: two rows, two computations.
TEST_F(PaddingRequest, SamePortUnderBothRootBridges_TakesTwoRows) {
  Lay(OverriddenRootPortPlatform({7, 0, 0, 0, 0}));
  Request(PciPath(0, 28, 4), Address(0, 28, 4));
  Firmware().ClearCallLog();
  Request(PciPath(1, 28, 4), Address(0, 28, 4));
  // A cached answer would read SaSetup alone, so four reads prove that the first bridge's row was
  // not reused.
  EXPECT_EQ(Firmware().VariableReads().size(), 4u);  // computed again
  EXPECT_NE(FindPaddingCacheRow(Address(0, 28, 4)),
            FindPaddingCacheRow(Address(0, 28, 4) | kKeyRootBridgeBit));
}

TEST_F(PaddingRequest, SecondRequest_IsServedFromTheCache) {
  PlatformSpec platform = OverriddenRootPortPlatform({32, 20, 100, 300, 30});
  platform.saSetup.present = true;
  Lay(platform);
  Answer first = Request(PciPath(0, 28, 4), Address(0, 28, 4));
  ASSERT_EQ(first.status, EFI_SUCCESS);
  ASSERT_EQ(gPadding.NextCacheSlot, 1);

  // Only the prefetchable granularity follows the store from now on.
  platform.saSetup.pmem64BitEnable = 1;
  Firmware().SetVariable(u"SaSetup", kSaSetupGuid, BuildSaSetup(platform.saSetup));
  Firmware().ClearCallLog();
  Answer second = Request(PciPath(0, 28, 4), Address(0, 28, 4));

  ASSERT_EQ(second.status, EFI_SUCCESS);
  // The granularity is not served from the row: SaSetup is read on each request, even on a hit,
  // while the policy variables are not.
  EXPECT_EQ(Firmware().VariableReads(), std::vector<std::u16string>{u"SaSetup"});
  EXPECT_TRUE(Firmware().ProtocolLookups().empty());
  EXPECT_EQ(gPadding.NextCacheSlot, 1);  // no row written
  // Patching one field of the first answer, rather than building a new list, requires all other
  // bytes to be repeated unchanged.
  std::vector<uint8_t> expected = first.bytes;
  Put64(expected, kPaddingPmemDescriptorOffset + kAcpiQwordGranularityOffset, 64);
  EXPECT_EQ(second.bytes, expected);
}

// Address 0 under PciRoot(0x0) leaves the root-bridge bit clear, so the key itself is 0. The
// second request must do the full set of reads although the first has just asked for the same key.
TEST_F(PaddingRequest, KeyZero_IsComputedEveryTime) {
  Lay(OverriddenRootPortPlatform({7, 0, 0, 0, 0}));
  // Device 0 on bus 0 is no root port of any kind: defaults, new row each time.
  Request(PciPath(0, 0, 0), 0);
  Firmware().ClearCallLog();
  Request(PciPath(0, 0, 0), 0);
  EXPECT_EQ(Firmware().VariableReads().size(), 4u);  // the policy's three and SaSetup
}

// The path still names the overridden root port, but the address puts the port on bus 3. The
// address decides: the masks are 1, not the 0xFFFFF and 0x3FFFFFFF that exponents 20 and 30 would
// give.
TEST_F(PaddingRequest, PortBehindSwitch_HasDefaultAlignment) {
  Lay(OverriddenRootPortPlatform({32, 20, 100, 300, 30}));
  Answer answer = Request(PciPath(0, 28, 4), Address(3, 0, 0));
  ASSERT_EQ(answer.status, EFI_SUCCESS);
  EXPECT_EQ(ReadUint64(answer.bytes.data(), kPaddingMemDescriptorOffset + kAcpiQwordRangeMaxOffset),
            1u);
  EXPECT_EQ(
      ReadUint64(answer.bytes.data(), kPaddingPmemDescriptorOffset + kAcpiQwordRangeMaxOffset), 1u);
}

// Every failure hands no list out and leaves no pool buffer behind.
TEST_F(PaddingRequest, NullPathOrFailedAllocation_HandsNoListOut) {
  struct Case {
    const char* what;
    bool nullPath;
    uint64_t failAllocation;  // 1: the list, 2: the first of the text
    EFI_STATUS status;
  };
  const Case cases[] = {
      {"null HpcDevicePath", true, 0, EFI_OUT_OF_RESOURCES},
      {"list allocation fails", false, 1, EFI_OUT_OF_RESOURCES},
      {"text allocation fails", false, 2, EFI_OUT_OF_RESOURCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Lay(OverriddenRootPortPlatform({7, 0, 0, 0, 0}));
    // Counted after Lay, so that buffers the platform itself holds are not taken for leaks of the
    // request.
    size_t liveBefore = Firmware().Pool().Live().size();
    Firmware().Pool().FailAllocation(c.failAllocation);
    std::vector<uint8_t> path = PciPath(0, 28, 4);
    Answer answer =
        Request(c.nullPath ? nullptr : reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(path.data()),
                Address(0, 28, 4));
    EXPECT_EQ(answer.status, c.status);
    EXPECT_FALSE(answer.listHandedOut);
    // A failed request must not report the state 3 or the attributes of a successful one.
    EXPECT_EQ(answer.state, 0x5A5A);
    EXPECT_EQ(answer.attributes, 0x77);
    EXPECT_EQ(Firmware().Pool().Live().size(), liveBefore);
    EXPECT_TRUE(Firmware().Pool().BadFrees().empty());
    // No row may remain either, or the next request for this port would be answered from a
    // computation that failed.
    EXPECT_EQ(FindPaddingCacheRow(Address(0, 28, 4)), nullptr);
  }
}

TEST_F(PaddingRequest, NullOutputs_AreInvalidParameters) {
  std::vector<uint8_t> path = PciPath(0, 28, 4);
  auto* dp = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(path.data());
  EFI_HPC_STATE state;
  VOID* padding = nullptr;
  EFI_HPC_PADDING_ATTRIBUTES attributes;
  EXPECT_EQ(GetResourcePadding(nullptr, dp, 0, nullptr, &padding, &attributes),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(GetResourcePadding(nullptr, dp, 0, &state, nullptr, &attributes),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(GetResourcePadding(nullptr, dp, 0, &state, &padding, nullptr), EFI_INVALID_PARAMETER);
  // The output checks come before any allocation, so these early returns have nothing to free.
  EXPECT_EQ(Firmware().Pool().AllocationCalls(), 0u);
}

}  // namespace
