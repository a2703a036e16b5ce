// Chipset classification and PCH root-port location, checked against the
// physical reads the simulated hardware saw.
#include "handoff/pch_root_ports.h"

#include "firmware/config_window.h"
#include "include/pci_registers.h"
#include "include/platform_layouts.h"
#include "tests/handoff/handoff_fixture.h"

namespace {

// The device ID register as a physical address in the configuration window, so that reads of it
// can be picked out of the access log.
constexpr uint64_t kDeviceIdAddress =
    ConfigWindowAddress(0, kChipsetBus, kChipsetDevice, kChipsetFunction, pci::kDeviceId);

// The function register of the controller at port id portId.
constexpr uint64_t FunctionRegisterAddress(uint8_t portId) {
  // Each port id has its own stride in the private register window: port id 0x81 lies 0x81 strides
  // above the base, and the register offset is added within it.
  return kPrivateRegisterWindowBase + portId * kPrivatePortStride + kRootPortFunctionRegister;
}

// The six register values belong to port ids 0x80 to 0x85 in order. Each register has one four-bit
// field per root port, four ports to a register, and the values differ so that a wrong register or
// field shows up as a wrong function.
void SetChipset(uint16_t deviceId) {
  PlatformSpec platform;
  platform.chipset.deviceId = deviceId;
  platform.chipset.rootPortFunctionRegister = {0x76543210, 0x01234567, 0x00000000,
                                               0x00005300, 0x0000000F, 0x0000A000};
  ApplyPlatformFirmware(platform);
}

// The width has to match as well as the address, so a 32-bit access covering the device ID does
// not count as the 16-bit read the tests expect.
size_t ReadsOf(uint64_t address, uint8_t width) {
  size_t reads = 0;
  for (const PhysicalAccess& access : Hardware().AccessLog()) {
    if (access.address == address && access.width == width) ++reads;
  }
  return reads;
}

// One device ID with what it must lead to. A firstRejected of 0 means that no index is accepted,
// as for the unknown generation 0xFF.
struct GenerationCase {
  uint16_t deviceId;
  UINT8 generation;
  UINTN firstRejected;  // lowest index ResolvePchRootPort rejects
};

class PchChipsets : public HandOffTest, public ::testing::WithParamInterface<GenerationCase> {};

// The IDs pin down the mask: 0x5480 and 0x549F differ only in their low five bits and are both
// generation 3, while 0x7AA0 differs from 0x7A80 in bit 5 alone and is unknown. Thirty indices run
// past the highest limit of 24, and the markers 0xAA and 0xBB show that a rejected index leaves
// both outputs unwritten.
TEST_P(PchChipsets, AnyDeviceId_ClassifiedByItsMaskedFamilyWithItsIndicesBounded) {
  SetChipset(GetParam().deviceId);
  EXPECT_EQ(ReadPchGeneration(), GetParam().generation);
  for (UINTN index = 0; index < 30; ++index) {
    UINTN device = 0xAA;
    UINTN function = 0xBB;
    EFI_STATUS status = ResolvePchRootPort(index, &device, &function);
    if (index < GetParam().firstRejected) {
      EXPECT_EQ(status, EFI_SUCCESS) << index;
    } else {
      EXPECT_EQ(status, EFI_INVALID_PARAMETER) << index;
      EXPECT_EQ(device, 0xAAu) << index;
      EXPECT_EQ(function, 0xBBu) << index;
    }
  }
}

// Generation 4 has 28 ports, but the controller table covers only 24.
INSTANTIATE_TEST_SUITE_P(
    Chipsets, PchChipsets,
    ::testing::Values(GenerationCase{0x5480, 3, 12}, GenerationCase{0x549F, 3, 12},
                      GenerationCase{0x7A80, 4, 24}, GenerationCase{0x7A8F, 4, 24},
                      GenerationCase{0x5180, 5, 12}, GenerationCase{0x7AA0, 0xFF, 0},
                      GenerationCase{0x5460, 0xFF, 0}, GenerationCase{0xFFFF, 0xFF, 0}));

using PchGeneration = HandOffTest;
using PchRootPortResolution = HandOffTest;

// Three calls need the generation, one of them inside ResolvePchRootPort, and together they cost a
// single read, because a recognised generation is remembered.
TEST_F(PchGeneration, Recognised_IsReadOnce) {
  SetChipset(0x7A8F);
  EXPECT_EQ(ReadPchGeneration(), 4);
  EXPECT_EQ(ReadPchGeneration(), 4);
  UINTN device = 0;
  UINTN function = 0;
  ASSERT_EQ(ResolvePchRootPort(0, &device, &function), EFI_SUCCESS);
  EXPECT_EQ(ReadsOf(kDeviceIdAddress, 16), 1u);
}

// Only a recognised generation may be remembered. If the unknown one were kept too, the count
// would stay at 1 and the later ID 0x5180 would never be seen.
TEST_F(PchGeneration, Unrecognised_IsReadAgainAtEveryCall) {
  SetChipset(0x7AA0);
  for (int call = 1; call <= 3; ++call) {
    EXPECT_EQ(ReadPchGeneration(), kPchGenerationUnknown);
    EXPECT_EQ(ReadsOf(kDeviceIdAddress, 16), static_cast<size_t>(call));
  }
  // Once the chipset answers, the next call classifies it.
  Hardware().WriteConfig16(0, kChipsetBus, kChipsetDevice, kChipsetFunction, pci::kDeviceId,
                           0x5180);
  EXPECT_EQ(ReadPchGeneration(), 5);
}

TEST_F(PchGeneration, AbsentChipsetReadingAllOnes_IsUnrecognised) {
  PlatformSpec platform;
  platform.chipset.present = false;
  ApplyPlatformFirmware(platform);
  EXPECT_EQ(ReadPchGeneration(), kPchGenerationUnknown);
}

// Index 5 is the second port of the second register. Its field is 0xD0 >> 4 = 0xD, binary 1101,
// and the low three bits give function 5.
TEST_F(PchRootPortResolution, IndexFive_ReadsFunctionFromBitsFourToSixOfPortId0x81) {
  SetChipset(0x7A80);
  // Field 1 of port id 0x81 holds 0xD: only its low three bits are the function.
  Hardware().SetPrivateRegister32(0x81, kRootPortFunctionRegister, 0x000000D0);
  // Classifying first and then clearing the log leaves just the function register read to be
  // logged; otherwise the device ID read would be there as well and the size would be 2.
  ReadPchGeneration();
  Hardware().ClearAccessLog();
  UINTN device = 0;
  UINTN function = 0;
  ASSERT_EQ(ResolvePchRootPort(5, &device, &function), EFI_SUCCESS);
  EXPECT_EQ(device, 0x1Cu);
  EXPECT_EQ(function, 5u);
  ASSERT_EQ(Hardware().AccessLog().size(), 1u);
  EXPECT_EQ(Hardware().AccessLog()[0].address, FunctionRegisterAddress(0x81));
  EXPECT_EQ(Hardware().AccessLog()[0].width, 32);
}

// The register is port id 0x80 + index / 4 and the field is index % 4. Index 15 takes field 3 of
// 0x83, 0x5300 >> 12 = 5; index 23 takes field 3 of 0x85, 0xA, whose low three bits give 2. The
// device changes every eight indices: 0x1C, 0x1D, then 0x1B.
TEST_F(PchRootPortResolution, EachIndex_UsesItsRowAndField) {
  // A generation 4 chipset is needed here, since generations 3 and 5 reject every index from 12
  // up.
  SetChipset(0x7A80);
  struct Expected {
    UINTN index, device, function;
  };
  // Registers: 0x80 = 0x76543210, 0x81 = 0x01234567, 0x83 = 0x00005300,
  // 0x84 = 0x0000000F, 0x85 = 0x0000A000.
  const Expected cases[] = {{0, 0x1C, 0},  {3, 0x1C, 3},  {4, 0x1C, 7},  {7, 0x1C, 4},
                            {8, 0x1D, 0},  {13, 0x1D, 0}, {14, 0x1D, 3}, {15, 0x1D, 5},
                            {16, 0x1B, 7}, {20, 0x1B, 0}, {23, 0x1B, 2}};
  for (const Expected& c : cases) {
    UINTN device = 0;
    UINTN function = 0;
    ASSERT_EQ(ResolvePchRootPort(c.index, &device, &function), EFI_SUCCESS) << c.index;
    EXPECT_EQ(device, c.device) << c.index;
    EXPECT_EQ(function, c.function) << c.index;
  }
}

// Unlike the generation, the function is not remembered: after the register changes to 0x60, field
// 1 gives index 9 function 6, and the log shows two reads.
TEST_F(PchRootPortResolution, EveryCall_ReadsTheRegisterAnew) {
  SetChipset(0x7A80);
  UINTN device = 0;
  UINTN function = 0;
  ASSERT_EQ(ResolvePchRootPort(9, &device, &function), EFI_SUCCESS);
  EXPECT_EQ(function, 0u);
  Hardware().SetPrivateRegister32(0x82, kRootPortFunctionRegister, 0x00000060);
  ASSERT_EQ(ResolvePchRootPort(9, &device, &function), EFI_SUCCESS);
  EXPECT_EQ(function, 6u);
  EXPECT_EQ(ReadsOf(FunctionRegisterAddress(0x82), 32), 2u);
}

}  // namespace
