// The physical windows the image reads by plain loads: what they hold must be
// what the simulated hardware answers, before and after configuration writes.
#include "tools/image/physical_windows.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>
#include <vector>

#include "include/pci_registers.h"
#include "sim/boot/session.h"
#include "sim/hardware/hardware.h"
#include "tests/support/sanitizer_build.h"

namespace {

// volatile makes the compiler load the byte afresh on each call, since configuration writes change
// the mapping without this code storing to it. The address must lie in a mapped window, or the
// load faults.
uint8_t Load(uint64_t address) { return *reinterpret_cast<volatile uint8_t*>(address); }

uint64_t Config(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                uint16_t offset) {
  return SimHardware::ConfigAddress(rootBridge, bus, device, function, offset);
}

class PhysicalWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kBuiltWithAddressSanitizer) {
      GTEST_SKIP() << "the sanitizer runtime reserves the windows' addresses";
    }
    windows_.Unmap();  // an image boot before may have left them mapped
    ResetSimulation();
    SimHardware& hw = Hardware();
    // Bytes lie low end first, so offset 0 loads 0x86 and offset 3 loads 0x12; Probes reads both
    // ends. The private register set below likewise loads 0x10 at 0xFD800000.
    hw.WriteConfig32(0, 0, 28, 0, 0, 0x12348086);
    hw.WriteConfig8(0, 0, 28, 0, 0xFFF, 0x5A);
    hw.WriteConfig32(1, 7, 3, 2, 0x40, 0xCAFEF00D);
    hw.SetPrivateRegister32(0x80, 0, 0x3210);
  }
  // gtest calls TearDown even when SetUp skipped or an ASSERT ended the body, so the windows do
  // not stay mapped for the next test, and Unmap is also called with nothing mapped.
  void TearDown() override { windows_.Unmap(); }

  // Every probed address must load what the hardware peeks there.
  void ExpectMirrorsHardware(const std::vector<uint64_t>& addresses) {
    for (uint64_t address : addresses) {
      EXPECT_EQ(Load(address), Hardware().PeekByte(address)) << std::hex << "at 0x" << address;
    }
  }

  // Pairs values with their borders: functions that were written, neighbours that were not, the
  // last byte of bus 255, and the bytes at and just past the private register at 0xFD800000.
  std::vector<uint64_t> Probes() const {
    return {
        Config(0, 0, 28, 0, 0),
        Config(0, 0, 28, 0, 3),
        Config(0, 0, 28, 0, 0xFFF),
        Config(0, 0, 28, 1, 0),
        Config(0, 0, 0, 0, 0),
        Config(0, 255, 31, 7, 0xFFF),
        Config(1, 7, 3, 2, 0x40),
        Config(1, 7, 3, 2, 0x43),
        Config(1, 7, 3, 3, 0x40),
        Config(1, 0, 0, 0, 0),
        0xFD800000,
        0xFD800003,
        0xFD800004,
        0xFD000000,
        0xFDFFFFFF,
    };
  }

  // The process's instance: an image boot earlier in this process may hold it.
  PhysicalWindows& windows_ = ProcessPhysicalWindows();
};

TEST_F(PhysicalWindowsTest, Map_ShowsFunctionsRegistersAndAllOnesElsewhere) {
  std::string error;
  ASSERT_TRUE(windows_.Map(Hardware(), &error)) << error;
  ExpectMirrorsHardware(Probes());
  // Fixed values are checked besides the mirror comparison, which would also hold if window and
  // hardware were wrong in the same way.
  EXPECT_EQ(Load(Config(0, 0, 28, 0, 0xFFF)), 0x5A);
  EXPECT_EQ(Load(0xFD800000), 0x10);
  EXPECT_EQ(Load(Config(0, 9, 0, 0, 0)), 0xFF);
}

TEST_F(PhysicalWindowsTest, ConfigWrites_ReachTheMapping) {
  std::string error;
  ASSERT_TRUE(windows_.Map(Hardware(), &error)) << error;
  SimHardware& hw = Hardware();
  hw.WriteConfig8(0, 0, 28, 0, pci::kSecondaryBus, 0x05);
  // A write makes a function present, on a mapped bus and on a bus that had none.
  hw.WriteConfig8(0, 0, 28, 1, pci::kSubordinateBus, 0x06);
  hw.WriteConfig8(0, 42, 1, 0, pci::kSecondaryBus, 0x07);
  std::vector<uint64_t> probes = Probes();
  for (uint64_t a : {Config(0, 0, 28, 0, pci::kSecondaryBus),
                     Config(0, 0, 28, 1, pci::kSubordinateBus), Config(0, 0, 28, 1, pci::kVendorId),
                     Config(0, 42, 1, 0, pci::kSecondaryBus), Config(0, 42, 1, 0, pci::kVendorId),
                     Config(0, 42, 1, 1, pci::kVendorId), Config(0, 42, 0, 0, pci::kVendorId)}) {
    probes.push_back(a);
  }
  ExpectMirrorsHardware(probes);
  EXPECT_EQ(Load(Config(0, 42, 1, 0, pci::kVendorId)), 0x00)
      << "a function made present reads zero";
}

TEST_F(PhysicalWindowsTest, MapAgain_FollowsTheNewHardware) {
  std::string error;
  ASSERT_TRUE(windows_.Map(Hardware(), &error)) << error;
  // No Unmap comes between, so the second Map call meets windows that are still mapped and has to
  // replace what they show.
  ResetSimulation();
  Hardware().WriteConfig8(0, 3, 0, 0, 0, 0x77);
  ASSERT_TRUE(windows_.Map(Hardware(), &error)) << error;
  EXPECT_EQ(Load(Config(0, 3, 0, 0, 0)), 0x77);
  EXPECT_EQ(Load(Config(0, 0, 28, 0, 0)), 0xFF) << "the earlier boot's function is gone";
  EXPECT_EQ(Load(0xFD800000), 0xFF);
}

TEST_F(PhysicalWindowsTest, TakenRange_IsRefusedAndLeavesNothingMapped) {
  // One page at the start of the 1 MiB range named in the message is enough to block it.
  // MAP_FIXED_NOREPLACE fails rather than replace an existing mapping, and comparing the returned
  // address also catches a kernel that takes it as a hint.
  void* blocker = reinterpret_cast<void*>(0xD0300000);
  ASSERT_EQ(
      mmap(blocker, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0),
      blocker);
  std::string error;
  // EXPECT and not ASSERT, so a failure here still reaches the munmap below and the page does not
  // block later tests.
  EXPECT_FALSE(windows_.Map(Hardware(), &error));
  EXPECT_FALSE(windows_.IsMapped());
  EXPECT_NE(error.find("0xD0300000-0xD03FFFFF"), std::string::npos) << error;
  EXPECT_NE(error.find("already taken"), std::string::npos) << error;
  munmap(blocker, 4096);
  EXPECT_TRUE(windows_.Map(Hardware(), &error))
      << "the part mapped before the failure was released: " << error;
}

}  // namespace
