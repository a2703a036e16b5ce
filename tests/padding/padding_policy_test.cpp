#include "padding/padding_policy.h"

#include <gtest/gtest.h>

#include "firmware/config_window.h"
#include "include/hpc_types.h"
#include "include/pci_registers.h"
#include "include/platform_interfaces.h"
#include "include/platform_layouts.h"
#include "padding/port_controller.h"
#include "sim/platform/setup_variables.h"
#include "tests/padding/padding_fixture.h"

namespace {

// Caller values that no source holds, so that every field the policy leaves
// alone is seen as such.
constexpr PaddingValues kCallerValues = [] {
  PaddingValues values;
  values.BusCount = 0xB1;
  values.MemSizeMb = 0xB2B2;
  values.MemAlignBits = 0xB3;
  values.PmemSizeMb = 0xB4B4;
  values.PmemAlignBits = 0xB5;
  values.IoSizeKb = 0xB6;
  return values;
}();

PaddingValues Policy(uint8_t device, uint8_t function, uint64_t extraKeyBits = 0) {
  PaddingValues v = kCallerValues;
  uint64_t key = MakeHpcAddressKey(0, 0, device, function) | extraKeyBits;
  ReadPaddingPolicy(key, v.BusCount, v.MemSizeMb, v.MemAlignBits, v.PmemSizeMb, v.PmemAlignBits,
                    v.IoSizeKb);
  return v;
}

PciNodeSpec PchRootPort(uint8_t device, uint8_t function, uint8_t portNumber) {
  PciNodeSpec node;
  node.kind = PciKind::RootPort;
  node.device = device;
  node.function = function;
  node.portNumber = portNumber;
  return node;
}

// Setup amounts by element: element i holds bus count 10 + i, memory 100 + i
// MiB and I/O 20 + i KiB, in both SaSetup and PchSetup.
PlatformSpec AmountsPlatform() {
  PlatformSpec platform;
  platform.saSetup.present = true;
  platform.pchSetup.present = true;
  for (uint8_t i = 0; i < 4; ++i) {
    platform.saSetup.portBusCount[i] = static_cast<uint8_t>(10 + i);
    platform.saSetup.portMemSizeMb[i] = static_cast<uint16_t>(100 + i);
    platform.saSetup.portIoSizeKb[i] = static_cast<uint8_t>(20 + i);
  }
  for (uint8_t i = 0; i < 28; ++i) {
    platform.pchSetup.portBusCount[i] = static_cast<uint8_t>(40 + i);
    platform.pchSetup.portMemSizeMb[i] = static_cast<uint16_t>(400 + i);
    platform.pchSetup.portIoSizeKb[i] = static_cast<uint8_t>(60 + i);
  }
  platform.rootBridges[0] = {PchRootPort(28, 4, 5), PchRootPort(29, 0, 28), PchRootPort(27, 1, 0),
                             PchRootPort(27, 2, 29)};
  return platform;
}

struct AmountCase {
  const char* what;
  uint8_t device, function;
  bool setupAmounts;  // false: the caller's values stand, but I/O as noted
  uint8_t element;    // of the arrays, when setupAmounts
  bool sa;            // SaSetup or PchSetup arrays
  bool ioZeroed;      // for devices of no kind
};

using PaddingPolicy = PaddingTest;
using PortController = PaddingTest;

TEST_F(PaddingPolicy, EachPortKind_TakesItsOwnSetupAmounts) {
  const AmountCase cases[] = {
      {"SA device 1 function 0", 1, 0, true, 0, true, false},
      {"SA device 6 function 0 reads the same element", 6, 0, true, 0, true, false},
      {"SA function 2", 1, 2, true, 2, true, false},
      {"SA function 5 indexes no element", 1, 5, false, 0, true, false},
      {"PCH Port Number 5", 28, 4, true, 4, false, false},
      {"PCH Port Number 28", 29, 0, true, 27, false, false},
      {"PCH Port Number 0", 27, 1, false, 0, false, false},
      {"PCH Port Number 29", 27, 2, false, 0, false, false},
      {"absent PCH function: Port Number 255", 28, 7, false, 0, false, false},
      {"device 255 reads device 31", 255, 0, false, 0, false, false},
      {"device 7 without the integrated block", 7, 0, false, 0, false, true},
      {"device 3 is no root port", 3, 0, false, 0, false, true},
      // The edges of the PCH devices 27 to 29, and the second SA device.
      {"device 26 is no root port", 26, 0, false, 0, false, true},
      {"device 30 is no root port", 30, 0, false, 0, false, true},
      {"SA device 6 function 1 reads element 1", 6, 1, true, 1, true, false},
  };
  for (const AmountCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Lay(AmountsPlatform());
    PaddingValues got = Policy(c.device, c.function);
    PaddingValues want = kCallerValues;
    if (c.setupAmounts) {
      want.BusCount = static_cast<uint8_t>((c.sa ? 10 : 40) + c.element);
      want.MemSizeMb = static_cast<uint16_t>((c.sa ? 100 : 400) + c.element);
      want.IoSizeKb = static_cast<uint8_t>((c.sa ? 20 : 60) + c.element);
    }
    if (c.ioZeroed) want.IoSizeKb = 0;
    EXPECT_EQ(got.BusCount, want.BusCount);
    EXPECT_EQ(got.MemSizeMb, want.MemSizeMb);
    EXPECT_EQ(got.MemAlignBits, want.MemAlignBits);
    EXPECT_EQ(got.PmemSizeMb, want.PmemSizeMb);
    EXPECT_EQ(got.PmemAlignBits, want.PmemAlignBits);
    EXPECT_EQ(got.IoSizeKb, want.IoSizeKb);
  }
}

// The Port Number comes from root bridge 0's window at the port's own
// device and function, whatever the key's root-bridge bit says.
TEST_F(PaddingPolicy, KeyOnRootBridge1_ReadsPortNumberInRootBridge0Window) {
  Lay(AmountsPlatform());
  Hardware().ClearAccessLog();
  EXPECT_EQ(Policy(28, 4, kKeyRootBridgeBit).BusCount, 44);
  const uint64_t linkCapabilities = ConfigWindowAddress(
      0, 0, 28, 4, kPchRootPortPciExpressCapabilityOffset + pci::kLinkCapabilities);
  ASSERT_EQ(Hardware().AccessLog().size(), 1u);
  EXPECT_EQ(Hardware().AccessLog()[0].address, linkCapabilities);
  EXPECT_EQ(Hardware().AccessLog()[0].width, 32);
}

// A variable stored shorter than its size reads as 0 past its end, and
// those zeros are amounts like any other.
TEST_F(PaddingPolicy, ShortVariable_ReadsZeroPastItsEnd) {
  PlatformSpec platform = AmountsPlatform();
  // The bus counts and the low byte of memory element 0.
  platform.pchSetup.size = kPchSetupPortMemSizeMbOffset + 1;
  Lay(platform);
  PaddingValues got = Policy(28, 4);
  EXPECT_EQ(got.BusCount, 44);
  EXPECT_EQ(got.MemSizeMb, 0);
  EXPECT_EQ(got.IoSizeKb, 0);
}

TEST_F(PaddingPolicy, MissingVariables_LeaveTheCallersValues) {
  PlatformSpec platform = AmountsPlatform();
  platform.saSetup.present = false;
  platform.pchSetup.size = kPchSetupBytes + 1;  // longer than the buffer: not read
  Lay(platform);
  EXPECT_EQ(Policy(1, 0).BusCount, kCallerValues.BusCount);
  EXPECT_EQ(Policy(28, 4).BusCount, kCallerValues.BusCount);
}

// The overrides. Base: PCH port at 0/28/4 (Port Number 5), SA port at 1/2,
// integrated ports at device 7; hand-off controller 0 on PCH port 5 and
// controller 1 on SA port 3; every switch on.
PlatformSpec OverridePlatform() {
  PlatformSpec platform = AmountsPlatform();
  platform.setup.present = true;
  platform.setup.controllerOverrideEnable = 1;
  platform.setup.integratedOverrideEnable = 1;
  platform.setup.paddingOverrideMaster = 1;
  platform.setup.controllerEnable = {1, 1};
  platform.setup.integratedPortEnable = {1, 1, 1, 1};
  platform.controllerHandOffHob.present = true;
  platform.controllerHandOffHob.controllers[0] = {kHandOffPresent, PchPort, 5};
  platform.controllerHandOffHob.controllers[1] = {kHandOffPresent, SaPort, 3};
  platform.controllerPadding.present = true;
  platform.controllerPadding.records[0] = {70, 21, 700, 7000, 31};
  platform.controllerPadding.records[1] = {71, 22, 701, 7001, 32};
  platform.integratedPadding.protocolPresent = true;
  for (uint8_t i = 0; i < 4; ++i) {
    platform.integratedPadding.records[i] = {static_cast<uint8_t>(80 + i), 23,
                                             static_cast<uint16_t>(800 + i),
                                             static_cast<uint16_t>(8000 + i), 33};
  }
  // Integrated ports 0 to 3 at device 7 functions 0 to 3, known from the HOB.
  platform.integratedPortConfigHob.present = true;
  platform.integratedPortConfigHob.function = {0, 1, 2, 3};
  return platform;
}

struct OverrideCase {
  const char* what;
  void (*change)(PlatformSpec&);
  uint8_t device, function;
  int record;  // -1: no override; 0-1 controller record; 10-13 integrated record
};

TEST_F(PaddingPolicy, OverrideSwitchesAndSources_DecideWhetherARecordReplacesTheAmounts) {
  const OverrideCase cases[] = {
      {"PCH port 5 takes controller 0", [](PlatformSpec&) {}, 28, 4, 0},
      {"SA function 2 takes controller 1", [](PlatformSpec&) {}, 1, 2, 1},
      {"SA device 6 function 0 stands for no controller", [](PlatformSpec&) {}, 6, 0, -1},
      {"master switch off", [](PlatformSpec& p) { p.setup.paddingOverrideMaster = 2; }, 28, 4, -1},
      {"master switch off for integrated",
       [](PlatformSpec& p) { p.setup.paddingOverrideMaster = 0; }, 7, 1, -1},
      {"controller override off", [](PlatformSpec& p) { p.setup.controllerOverrideEnable = 0; }, 28,
       4, -1},
      {"controller not enabled", [](PlatformSpec& p) { p.setup.controllerEnable[0] = 2; }, 28, 4,
       -1},
      {"hand-off entry of the other kind",
       [](PlatformSpec& p) { p.controllerHandOffHob.controllers[0].portKind = SaPort; }, 28, 4, -1},
      {"entry not present",
       [](PlatformSpec& p) { p.controllerHandOffHob.controllers[0].present = 2; }, 28, 4, -1},
      {"second entry matches when the first does not",
       [](PlatformSpec& p) {
         p.controllerHandOffHob.controllers[1] = {1, PchPort, 5};
         p.controllerHandOffHob.controllers[0].present = 0;
       },
       28, 4, 1},
      {"no hand-off HOB", [](PlatformSpec& p) { p.controllerHandOffHob.present = false; }, 28, 4,
       -1},
      {"no controller protocol", [](PlatformSpec& p) { p.controllerPadding.present = false; }, 28,
       4, -1},
      {"no Setup", [](PlatformSpec& p) { p.setup.present = false; }, 28, 4, -1},
      {"integrated port 1", [](PlatformSpec&) {}, 7, 1, 11},
      {"integrated port 3", [](PlatformSpec&) {}, 7, 3, 13},
      {"unknown device-7 function is port 0", [](PlatformSpec&) {}, 7, 6, 10},
      {"integrated port not enabled", [](PlatformSpec& p) { p.setup.integratedPortEnable[1] = 0; },
       7, 1, -1},
      {"integrated override off", [](PlatformSpec& p) { p.setup.integratedOverrideEnable = 0; }, 7,
       1, -1},
      {"controller switch does not reach integrated ports",
       [](PlatformSpec& p) {
         p.setup.integratedOverrideEnable = 0;
         p.controllerHandOffHob.controllers[0] = {1, IntegratedPort, 2};
       },
       7, 1, -1},
  };
  for (const OverrideCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    PlatformSpec platform = OverridePlatform();
    c.change(platform);
    Lay(platform);
    PaddingValues got = Policy(c.device, c.function);
    if (c.record < 0) {
      // No override: the setup amounts or the caller's values stand, and
      // only an override takes the I/O amount to 0.
      EXPECT_NE(got.IoSizeKb, 0);
      EXPECT_EQ(got.MemAlignBits, kCallerValues.MemAlignBits);
      EXPECT_EQ(got.PmemSizeMb, kCallerValues.PmemSizeMb);
      continue;
    }
    const PaddingRecordSpec& record = c.record < 10
                                          ? platform.controllerPadding.records[c.record]
                                          : platform.integratedPadding.records[c.record - 10];
    EXPECT_EQ(got.BusCount, record.busCount);
    EXPECT_EQ(got.MemAlignBits, record.memAlignBits);
    EXPECT_EQ(got.MemSizeMb, record.memSizeMb);
    EXPECT_EQ(got.PmemSizeMb, record.pmemSizeMb);
    EXPECT_EQ(got.PmemAlignBits, record.pmemAlignBits);
    EXPECT_EQ(got.IoSizeKb, 0) << "an override has no I/O amount";
  }
}

// A hand-off HOB whose stated length ends before its first entry never
// matches; being the first of its name, it hides the full one behind it.
TEST_F(PaddingPolicy, TruncatedHandOffHob_DoesNotMatch) {
  PlatformSpec platform = OverridePlatform();
  platform.extraHobs.push_back({kControllerHandOffHobGuid, std::vector<uint8_t>(8, 0)});
  Lay(platform);
  EXPECT_EQ(Policy(28, 4).BusCount, 44);  // PchSetup, not record 0
  std::vector<uint8_t> setup = BuildSetup(platform.setup);
  EXPECT_EQ(FindPortController(setup.data(), 4, PchPort), kNoPortController);
}

TEST_F(PortController, EachKind_SearchesItsOwnSource) {
  Lay(OverridePlatform());
  std::vector<uint8_t> setup = BuildSetup(OverridePlatform().setup);
  EXPECT_EQ(FindPortController(setup.data(), 4, PchPort), 0);
  EXPECT_EQ(FindPortController(setup.data(), 2, SaPort), 1);
  EXPECT_EQ(FindPortController(setup.data(), 4, SaPort), kNoPortController);
  EXPECT_EQ(FindPortController(setup.data(), 3, IntegratedPort), 3);
  EXPECT_EQ(FindPortController(setup.data(), 4, IntegratedPort), kNoPortController);
  EXPECT_EQ(FindPortController(setup.data(), 0, static_cast<RootPortKind>(3)), kNoPortController);
  EXPECT_EQ(FindPortController(setup.data(), 0, static_cast<RootPortKind>(0)), kNoPortController);
}

// A hand-off entry whose kind byte names no kind is matched by no search,
// not even one asking for that same value: only PchPort and SaPort reach
// the hand-off entries.
TEST_F(PortController, EntryAndRequestOfNoKind_MatchNothing) {
  PlatformSpec platform = OverridePlatform();
  const uint8_t kNoKind = 3;
  platform.controllerHandOffHob.controllers[0] = {kHandOffPresent, kNoKind, 5};
  Lay(platform);
  std::vector<uint8_t> setup = BuildSetup(platform.setup);
  EXPECT_EQ(FindPortController(setup.data(), 4, static_cast<RootPortKind>(kNoKind)),
            kNoPortController);
  EXPECT_EQ(FindPortController(setup.data(), 4, PchPort), kNoPortController);
  EXPECT_EQ(FindPortController(setup.data(), 2, SaPort), 1);  // the other entry still matches
}

}  // namespace
