// The entry point: the order, count and paths of the root controller list,
// the installed instance, and what each source's failure leaves out.
#include <cstring>

#include "driver/hot_plug_instance.h"
#include "include/efi_pci_hot_plug_init.h"
#include "include/platform_interfaces.h"
#include "include/platform_layouts.h"
#include "padding/resource_padding.h"
#include "tests/driver/driver_fixture.h"

namespace {

using Listing = std::vector<std::pair<int, int>>;

// Builds the expected pairs for the first count PCH ports. Each kDevice entry covers four ports
// and the function is the port number modulo 4, so port 6 gives {0x1C, 2} and port 23 gives {0x1B,
// 3}. Ports 0 and 4 both give {0x1C, 0}, so a pair alone does not identify a port. The count must
// not exceed 24, the end of kDevice.
Listing PchPorts(int count) {
  Listing ports;
  for (int i = 0; i < count; ++i) {
    static const int kDevice[] = {0x1C, 0x1C, 0x1D, 0x1D, 0x1B, 0x1B};
    ports.emplace_back(kDevice[i / 4], i % 4);
  }
  return ports;
}

// Indexed by SA switch number: switches 0 to 2 are functions of device 1, and switch 3 is device
// 6.
const Listing kSaPorts = {{1, 0}, {1, 1}, {1, 2}, {6, 0}};
// The functions are those that AllSwitchesOnPlatform puts in the configuration HOB, so a case that
// changes the HOB needs its own list.
const Listing kIntegratedPorts = {{7, 0}, {7, 1}, {7, 2}, {7, 3}};

// Keeps the order of the parts. The comparisons are order-sensitive, so callers pass PCH, SA and
// then integrated ports, as the driver reads them.
Listing Concat(std::initializer_list<Listing> parts) {
  Listing all;
  for (const Listing& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Gives null if the protocol was not installed, so callers check the result before using it.
EFI_PCI_HOT_PLUG_INIT_PROTOCOL* InstalledProtocol() {
  return static_cast<EFI_PCI_HOT_PLUG_INIT_PROTOCOL*>(
      Firmware().FindInstalledProtocol(EFI_PCI_HOT_PLUG_INIT_PROTOCOL_GUID));
}

// The record around the installed interface.
const HotPlugInitInstance* InstalledInstance() {
  // A byte pointer is needed here because offsetof counts bytes.
  auto* protocol = reinterpret_cast<uint8_t*>(InstalledProtocol());
  // Without this check, subtracting the offset from null would give a non-null address and the
  // caller's null test would pass.
  if (protocol == nullptr) return nullptr;
  return reinterpret_cast<const HotPlugInitInstance*>(protocol -
                                                      offsetof(HotPlugInitInstance, HotPlugInit));
}

using EntryPoint = DriverTest;

TEST_F(EntryPoint, EverySwitchOn_ListsAllThirtyTwoPortsInSourceOrder) {
  // The total is 24 + 4 + 4 = 32 ports.
  ASSERT_EQ(Boot(AllSwitchesOnPlatform()), EFI_SUCCESS);
  EXPECT_EQ(Listed(), Concat({PchPorts(24), kSaPorts, kIntegratedPorts}));
}

// Every switch of every source, each with a value other than 1 (any
// non-zero byte is on): the sources fill exactly the entries the table is
// sized for, and the room past them stays untouched.
TEST_F(EntryPoint, EverySwitchOnWithAnyNonZeroByte_FillsExactlyTheSourcePorts) {
  // The three fill values differ on purpose: 0x80 and 0x02 have bit 0 clear, so a driver that
  // tested that bit instead of the whole byte would lose ports.
  PlatformSpec platform = AllSwitchesOnPlatform();
  platform.pchSetup.rootPortHotPlug.fill(0xFF);
  platform.saPortPolicy.hotPlug.fill(0x80);
  platform.integratedPortHotPlugHob.hotPlug.fill(0x02);
  ASSERT_EQ(Boot(platform), EFI_SUCCESS);
  EXPECT_EQ(gDriver.RootHpcCount, kRootHpcSourcePorts);
  // A write past the last listed port would show up here as a non-null path.
  for (UINTN i = gDriver.RootHpcCount; i < kRootHpcTableEntries; ++i) {
    EXPECT_EQ(gDriver.RootHpcTable[i].HpcDevicePath, nullptr) << i;
    EXPECT_EQ(gDriver.RootHpcTable[i].HpbDevicePath, nullptr) << i;
  }
}

TEST_F(EntryPoint, EachPath_IsItsOwnTwentyTwoByteCopyNamedByBothFields) {
  ASSERT_EQ(Boot(AllSwitchesOnPlatform()), EFI_SUCCESS);
  // An assertion and not an expectation, because the fixed indexes 6 and 27 below rely on it.
  ASSERT_EQ(gDriver.RootHpcCount, 32u);
  for (UINTN i = 0; i < gDriver.RootHpcCount; ++i) {
    const EFI_HPC_LOCATION& entry = gDriver.RootHpcTable[i];
    EXPECT_EQ(entry.HpcDevicePath, entry.HpbDevicePath) << i;
    // The pool is searched by exact address, so the path must be the start of a live allocation
    // and not a pointer into a shared buffer or a static template.
    auto found = Firmware().Pool().Live().find(entry.HpcDevicePath);
    ASSERT_NE(found, Firmware().Pool().Live().end()) << i;
    EXPECT_EQ(found->second.size, kHpcDevicePathBytes);
    EXPECT_EQ(found->second.type, EfiBootServicesData);
    // Comparing each entry with the one before it catches a single buffer reused for every port.
    if (i > 0) EXPECT_NE(entry.HpcDevicePath, gDriver.RootHpcTable[i - 1].HpcDevicePath);
  }
  // SA port 3 (entry 27) is device 6 function 0; PCH port 6 (entry 6) is 0x1C/2.
  const uint8_t kSaPort3[22] = {0x02, 0x01, 0x0C, 0x00, 0xD0, 0x41, 0x03, 0x0A, 0x00, 0x00, 0x00,
                                0x00, 0x01, 0x01, 0x06, 0x00, 0x00, 0x06, 0x7F, 0xFF, 0x04, 0x00};
  // The whole path is compared here, which also covers the bytes that do not vary from port to
  // port. Index 27 is the 24 PCH ports plus SA port 3.
  EXPECT_EQ(0, std::memcmp(gDriver.RootHpcTable[27].HpcDevicePath, kSaPort3, sizeof(kSaPort3)));
  const auto* pch6 = reinterpret_cast<const uint8_t*>(gDriver.RootHpcTable[6].HpcDevicePath);
  EXPECT_EQ(pch6[kHpcPathFunctionOffset], 2);
  EXPECT_EQ(pch6[kHpcPathDeviceOffset], 0x1C);
}

TEST_F(EntryPoint, AnyBoot_InstallsInstanceOnNewHandleWithOperationsInOrder) {
  ASSERT_EQ(Boot(AllSwitchesOnPlatform()), EFI_SUCCESS);
  const HotPlugInitInstance* instance = InstalledInstance();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->Signature, 0x504C5547u);
  // On this little-endian platform 0x504C5547 is stored as the bytes 47 55 4C 50, which spell
  // GULP. Comparing eight bytes also requires the four after them to be zero.
  EXPECT_EQ(std::memcmp(&instance->Signature, "GULP\0\0\0\0", 8), 0);
  // The driver's protocol is expected to be the last one added, after those the platform set up
  // before the entry point ran. The flag check below confirms that the right record was picked.
  const SimProtocol& installed = Firmware().Protocols().back();
  ASSERT_TRUE(installed.installedByDriver);
  EXPECT_NE(instance->Handle, nullptr);
  EXPECT_EQ(instance->Handle, installed.handle);
  EXPECT_EQ(instance->HotPlugInit.GetResourcePadding, &GetResourcePadding);

  EFI_PCI_HOT_PLUG_INIT_PROTOCOL* protocol = InstalledProtocol();
  UINTN count = 0;
  EFI_HPC_LOCATION* list = nullptr;
  // The operations are called through the interface, so two function pointers stored in each
  // other's place would fail here.
  ASSERT_EQ(protocol->GetRootHpcList(protocol, &count, &list), EFI_SUCCESS);
  EXPECT_EQ(count, 32u);
  // The caller receives the driver's own table and not a copy.
  EXPECT_EQ(list, gDriver.RootHpcTable);
  EFI_HPC_STATE state = 0;
  EXPECT_EQ(protocol->InitializeRootHpc(protocol, list[0].HpcDevicePath, 0, nullptr, &state),
            EFI_SUCCESS);
  EXPECT_EQ(state, EFI_HPC_STATE_INITIALIZED);
}

TEST_F(EntryPoint, NoSourceFlagsAnyPort_InstallsProtocolWithEmptyList) {
  PlatformSpec platform = AllSwitchesOnPlatform();
  platform.pchSetup.rootPortHotPlug.fill(0);
  platform.saPortPolicy.hotPlug.fill(0);
  platform.integratedPortHotPlugHob.hotPlug.fill(0);
  ASSERT_EQ(Boot(platform), EFI_SUCCESS);
  EXPECT_EQ(gDriver.RootHpcCount, 0u);
  EFI_PCI_HOT_PLUG_INIT_PROTOCOL* protocol = InstalledProtocol();
  ASSERT_NE(protocol, nullptr);
  // Starts at a value that cannot be the answer, so the 0 below proves that the count was written.
  UINTN count = 99;
  EFI_HPC_LOCATION* list = nullptr;
  EXPECT_EQ(protocol->GetRootHpcList(protocol, &count, &list), EFI_SUCCESS);
  EXPECT_EQ(count, 0u);
  // An empty list still comes with a valid table pointer, so callers have to go by the count and
  // not by null.
  EXPECT_EQ(list, gDriver.RootHpcTable);
}

// One departure from the platform with every switch on. The change is a plain function pointer, so
// the lambdas in the table cannot capture anything. The expected list is the complete result,
// including the sources left alone.
struct SourceCase {
  const char* name;
  void (*change)(PlatformSpec&);
  Listing expected;
};

// Lets a failing case be reported by name instead of as a dump of its bytes.
void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class EntrySources : public DriverTest, public ::testing::WithParamInterface<SourceCase> {};

// Whatever one source lacks, the others are still read and the protocol is
// still installed.
TEST_P(EntrySources, OneSourceChanged_ListsWhatTheSourcesAllow) {
  // Each case starts from a new platform, and the change has to be made before Boot lays the
  // platform into the simulation.
  PlatformSpec platform = AllSwitchesOnPlatform();
  GetParam().change(platform);
  ASSERT_EQ(Boot(platform), EFI_SUCCESS);
  EXPECT_EQ(Listed(), GetParam().expected);
  EXPECT_NE(InstalledProtocol(), nullptr);
}

// A missing or unusable source drops its own ports and nothing else. PchSetupShort stores five
// switches, 0 to 4, so five PCH ports remain. In the two generation cases all 24 switches are
// still on, yet the chipset limits the list to the first 12 ports.
INSTANTIATE_TEST_SUITE_P(
    Sources, EntrySources,
    ::testing::Values(
        SourceCase{"PchSetupMissing", [](PlatformSpec& p) { p.pchSetup.present = false; },
                   Concat({kSaPorts, kIntegratedPorts})},
        SourceCase{"PchSetupLongerThanBuffer",
                   [](PlatformSpec& p) { p.pchSetup.size = kPchSetupBytes + 1; },
                   Concat({kSaPorts, kIntegratedPorts})},
        // Stored up to switch 4: the rest read as 0.
        SourceCase{"PchSetupShort",
                   [](PlatformSpec& p) { p.pchSetup.size = kPchSetupRootPortHotPlugOffset + 5; },
                   Concat({PchPorts(5), kSaPorts, kIntegratedPorts})},
        SourceCase{"SomePchSwitchesOff",
                   [](PlatformSpec& p) {
                     p.pchSetup.rootPortHotPlug.fill(0);
                     // Port 5 is in the second group of four: device 0x1C, function 5 % 4 = 1.
                     p.pchSetup.rootPortHotPlug[5] = 1;
                     // Port 23 is the last one: device 0x1B, function 23 % 4 = 3.
                     p.pchSetup.rootPortHotPlug[23] = 0xFF;
                   },
                   Concat({{{0x1C, 1}, {0x1B, 3}}, kSaPorts, kIntegratedPorts})},
        SourceCase{"GenerationThree", [](PlatformSpec& p) { p.chipset.deviceId = 0x5480; },
                   Concat({PchPorts(12), kSaPorts, kIntegratedPorts})},
        SourceCase{"GenerationFive", [](PlatformSpec& p) { p.chipset.deviceId = 0x519F; },
                   Concat({PchPorts(12), kSaPorts, kIntegratedPorts})},
        SourceCase{"ChipsetUnrecognised", [](PlatformSpec& p) { p.chipset.deviceId = 0x7AA0; },
                   Concat({kSaPorts, kIntegratedPorts})},
        SourceCase{"ChipsetAbsent", [](PlatformSpec& p) { p.chipset.present = false; },
                   Concat({kSaPorts, kIntegratedPorts})},
        SourceCase{"SaProtocolMissing",
                   [](PlatformSpec& p) { p.saPortPolicy.protocolPresent = false; },
                   Concat({PchPorts(24), kIntegratedPorts})},
        SourceCase{"SaBlockMissing", [](PlatformSpec& p) { p.saPortPolicy.blockPresent = false; },
                   Concat({PchPorts(24), kIntegratedPorts})},
        SourceCase{"SaPortsOneAndThree",
                   [](PlatformSpec& p) {
                     // Switches 1 and 3 are on, the latter with value 2, which gives {1, 1} and
                     // {6, 0}.
                     p.saPortPolicy.hotPlug = {0, 1, 0, 2};
                   },
                   Concat({PchPorts(24), {{1, 1}, {6, 0}}, kIntegratedPorts})},
        SourceCase{"HotPlugHobMissing",
                   [](PlatformSpec& p) { p.integratedPortHotPlugHob.present = false; },
                   Concat({PchPorts(24), kSaPorts})},
        SourceCase{"HobListMissing", [](PlatformSpec& p) { p.hobListPresent = false; },
                   Concat({PchPorts(24), kSaPorts})},
        // Without the override only the HOB's numbers and enables place a port.
        SourceCase{"ConfigHobMissing",
                   [](PlatformSpec& p) { p.integratedPortConfigHob.present = false; },
                   Concat({PchPorts(24), kSaPorts})},
        SourceCase{"ConfigHobInvalidPicksFunctionsAndEnables",
                   [](PlatformSpec& p) {
                     // Rows 0 and 2 are enabled, so functions 5 and 6 are listed in row order,
                     // while 4 and 7 drop out.
                     p.integratedPortConfigHob.function = {5, 4, 6, 7};
                     p.integratedPortConfigHob.enable = {1, 0, 1, 0};
                   },
                   Concat({PchPorts(24), kSaPorts, {{7, 5}, {7, 6}}})},
        // With the override applied, the rewritten rows decide.
        SourceCase{"OverrideSkipsDisabledRows",
                   [](PlatformSpec& p) {
                     p.integratedPortConfigHob.valid = true;
                     // Row 1 is the one row with both its enable and its hot-plug switch on, and
                     // its function is 2. Row 2 is enabled but has no hot-plug, and rows 0 and 3
                     // are the reverse.
                     p.integratedPortConfigHob.function = {3, 2, 1, 0};
                     p.integratedPortConfigHob.enable = {0, 1, 1, 0};
                     p.integratedPortHotPlugHob.hotPlug = {1, 1, 0, 1};
                   },
                   Concat({PchPorts(24), kSaPorts, {{7, 2}}})}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

}  // namespace
