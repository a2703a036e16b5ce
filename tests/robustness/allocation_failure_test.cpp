// Every pool allocation of the entry point, of a padding request and of a
// device-path conversion made to fail in turn: each run gives the failure
// status, leaves only what the driver keeps or has handed over, and frees
// nothing twice.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "devpath/device_path_to_text.h"
#include "driver/driver_entry.h"
#include "driver/driver_state.h"
#include "driver/hot_plug_instance.h"
#include "driver/load_state.h"
#include "driver/root_hpc_list.h"
#include "firmware/firmware_tables.h"
#include "firmware/memory.h"
#include "include/efi_pci_hot_plug_init.h"
#include "include/hpc_types.h"
#include "include/pci_registers.h"
#include "sim/boot/boot.h"
#include "sim/boot/session.h"
#include "sim/hardware/hardware.h"
#include "sim/platform/platform_firmware.h"
#include "tests/robustness/robustness_fixture.h"

namespace {

EFI_PCI_HOT_PLUG_INIT_PROTOCOL* Installed() {
  return static_cast<EFI_PCI_HOT_PLUG_INIT_PROTOCOL*>(
      Firmware().FindInstalledProtocol(EFI_PCI_HOT_PLUG_INIT_PROTOCOL_GUID));
}

EFI_STATUS Enter() { return DriverEntry(nullptr, Firmware().SystemTable()); }

std::vector<std::vector<uint8_t>> ListedPaths() {
  std::vector<std::vector<uint8_t>> paths;
  for (UINTN i = 0; i < gDriver.RootHpcCount; ++i) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(gDriver.RootHpcTable[i].HpcDevicePath);
    paths.emplace_back(bytes, bytes + kHpcDevicePathBytes);
  }
  return paths;
}

TEST(EntryPointAllocationSweep, EveryAllocation_OutOfResourcesKeepingOnlyEarlierCopies) {
  ResetSimulation();
  ApplyPlatformFirmware(SeveralRootPortsPlatform());
  ASSERT_EQ(Enter(), EFI_SUCCESS);
  const uint64_t allocations = Firmware().Pool().AllocationCalls();
  const std::vector<std::vector<uint8_t>> full = ListedPaths();
  ASSERT_EQ(full.size(), 8u);               // four PCH, two SA, two integrated ports
  ASSERT_EQ(allocations, full.size() + 1);  // a copy each, then the instance

  for (uint64_t k = 1; k <= allocations; ++k) {
    SCOPED_TRACE(testing::Message() << "allocation " << k);
    ResetSimulation();
    ApplyPlatformFirmware(SeveralRootPortsPlatform());
    Firmware().Pool().FailAllocation(k);
    EXPECT_EQ(Enter(), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(Installed(), nullptr);
    EXPECT_EQ(Firmware().Pool().AllocationCalls(), k);  // nothing asked for after the failure
    const std::vector<std::vector<uint8_t>> kept(full.begin(), full.begin() + (k - 1));
    EXPECT_EQ(ListedPaths(), kept);
    // The live buffers are exactly the listed copies.
    std::set<const void*> listed;
    for (UINTN i = 0; i < gDriver.RootHpcCount; ++i) {
      listed.insert(gDriver.RootHpcTable[i].HpcDevicePath);
    }
    EXPECT_EQ(LiveBuffers(), listed);
    EXPECT_EQ(Firmware().Pool().FreeCalls(), 0u);
    EXPECT_TRUE(Firmware().Pool().BadFrees().empty());
  }
}

// PciRoot(0x0)/Pci(0x1C,0x4)[/Pci(0x0,0x0)/Pci(device,0x0)]/End, as the bus
// enumerator names the root port or a port behind its switch.
std::vector<uint8_t> PortPath(bool behindSwitch, uint8_t device) {
  std::vector<uint8_t> path = {0x02, 0x01, 0x0C, 0x00, 0xD0, 0x41, 0x03, 0x0A, 0,
                               0,    0,    0,    0x01, 0x01, 0x06, 0x00, 4,    28};
  if (behindSwitch)
    path.insert(path.end(), {0x01, 0x01, 0x06, 0x00, 0, 0, 0x01, 0x01, 0x06, 0x00, 0, device});
  path.insert(path.end(), {0x7F, 0xFF, 0x04, 0x00});
  return path;
}

struct PaddingAnswer {
  EFI_STATUS status = 0;
  VOID* padding = reinterpret_cast<VOID*>(1);  // what the caller had in it
  std::vector<uint8_t> bytes;
};

PaddingAnswer Ask(std::vector<uint8_t> path, UINT64 address) {
  EFI_PCI_HOT_PLUG_INIT_PROTOCOL* protocol = Installed();
  PaddingAnswer answer;
  EFI_HPC_STATE state = 0;
  EFI_HPC_PADDING_ATTRIBUTES attributes = EfiPaddingPciBus;
  answer.status = protocol->GetResourcePadding(
      protocol, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(path.data()), address, &state,
      &answer.padding, &attributes);
  if (answer.status == EFI_SUCCESS) {
    const auto* list = static_cast<const uint8_t*>(answer.padding);
    answer.bytes.assign(list, list + Firmware().Pool().Live().at(answer.padding).size);
    FreeBuffer(answer.padding);
  }
  return answer;
}

class PaddingAllocationSweep : public ::testing::TestWithParam<bool> {
 protected:
  // The platform booted once, so that its buses are numbered; each run then
  // loads the driver afresh on the same hardware and enters it again.
  void SetUp() override {
    BootReport report = BootPlatform(SeveralRootPortsPlatform(), BootOptions{});
    ASSERT_EQ(report.entryStatus, EFI_SUCCESS);
    // Device 28 function 0 below bus 0 takes bus 1 first; then the root
    // port's secondary bus and the switch's internal bus.
    ASSERT_EQ(Hardware().PeekConfig8(0, 0, 28, 4, pci::kSecondaryBus), 2);
    ASSERT_EQ(Hardware().PeekConfig8(0, 2, 0, 0, pci::kSecondaryBus), 3);
  }

  // A freshly loaded driver asked, like the bus enumerator, for the root
  // port before any port below it.
  static void EnterAndAskParents(bool behindSwitch) {
    RestoreLoadTimeState();
    ASSERT_EQ(Enter(), EFI_SUCCESS);
    if (behindSwitch) ASSERT_EQ(Ask(PortPath(false, 0), RootPortAddress()).status, EFI_SUCCESS);
  }

  static UINT64 RootPortAddress() { return MakeHpcAddressKey(0, 0, 28, 4); }
  static UINT64 Address(bool behindSwitch) {
    return behindSwitch ? MakeHpcAddressKey(0, 3, 1, 0) : RootPortAddress();
  }
};

// The list (allocation 1) or the path text (the rest) failing: the status is
// EFI_OUT_OF_RESOURCES and nothing stays allocated. A failed list leaves
// Padding untouched; after the list was handed over the request takes it
// back and nulls Padding, since a caller that sees an error frees nothing.
// Nothing of the failed request is remembered: asking again gives the answer
// of a run without failure.
TEST_P(PaddingAllocationSweep, EveryAllocation_OutOfResourcesAndNothingLeft) {
  const bool behindSwitch = GetParam();
  const std::vector<uint8_t> path = PortPath(behindSwitch, 1);
  EnterAndAskParents(behindSwitch);
  const uint64_t before = Firmware().Pool().AllocationCalls();
  const PaddingAnswer reference = Ask(path, Address(behindSwitch));
  ASSERT_EQ(reference.status, EFI_SUCCESS);
  const uint64_t allocations = Firmware().Pool().AllocationCalls() - before;
  ASSERT_GE(allocations, 2u);  // the list and the text

  for (uint64_t k = 1; k <= allocations; ++k) {
    SCOPED_TRACE(testing::Message() << "allocation " << k);
    EnterAndAskParents(behindSwitch);
    const std::set<const void*> liveBefore = LiveBuffers();
    const size_t badFreesBefore = Firmware().Pool().BadFrees().size();
    Firmware().Pool().FailAllocation(k);
    const PaddingAnswer failed = Ask(path, Address(behindSwitch));
    Firmware().Pool().FailAllocation(0);
    EXPECT_EQ(failed.status, EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(failed.padding, k == 1 ? reinterpret_cast<VOID*>(1) : nullptr);
    EXPECT_EQ(LiveBuffers(), liveBefore);
    EXPECT_EQ(Firmware().Pool().BadFrees().size(), badFreesBefore);
    EXPECT_EQ(Ask(path, Address(behindSwitch)).bytes, reference.bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Ports, PaddingAllocationSweep, ::testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "PortBehindSwitch" : "RootPort";
                         });

// Paths that take the converter through its growths of the text and its node
// copies: the 22-byte root-port path, a deep switch path to an NVMe disk, a
// boot path through messaging and media nodes, and many short nodes.
std::vector<std::vector<uint8_t>> RepresentativePaths() {
  const std::vector<uint8_t> root = {0x02, 0x01, 0x0C, 0x00, 0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0};
  const std::vector<uint8_t> end = {0x7F, 0xFF, 0x04, 0x00};
  auto pci = [](uint8_t device, uint8_t function) {
    return std::vector<uint8_t>{0x01, 0x01, 0x06, 0x00, function, device};
  };
  auto cat = [](std::vector<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const std::vector<uint8_t> nvme = {0x03, 0x17, 0x10, 0x00, 1, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<uint8_t> sata = {0x03, 0x12, 0x0A, 0x00, 0, 0, 0xFF, 0xFF, 0, 0};
  std::vector<uint8_t> file = {0x04, 0x04, 0x00, 0x00};
  for (char c : std::string("\\EFI\\BOOT\\BOOTX64.EFI")) file.insert(file.end(), {uint8_t(c), 0});
  file.insert(file.end(), {0, 0});
  file[2] = static_cast<uint8_t>(file.size());
  std::vector<std::vector<uint8_t>> many = {root};
  for (int i = 0; i < 64; ++i) many.push_back(pci(static_cast<uint8_t>(i % 32), i % 8));
  many.push_back(end);
  return {cat({root, pci(28, 4), end}),
          cat({root, pci(28, 4), pci(0, 0), pci(1, 0), pci(0, 0), pci(2, 0), nvme, end}),
          cat({root, pci(23, 0), sata, file, end}), cat(many)};
}

TEST(DevicePathTextAllocationSweep, EveryAllocation_NullAndNothingLeft) {
  for (std::vector<uint8_t> path : RepresentativePaths()) {
    SCOPED_TRACE(testing::Message() << "path of " << path.size() << " bytes");
    const auto* devicePath = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path.data());
    ResetSimulation();
    RecordSystemTable(Firmware().SystemTable());
    CHAR16* reference = DevicePathToText(devicePath);
    ASSERT_NE(reference, nullptr);
    const std::u16string text(reference);
    FreeBuffer(reference);
    const uint64_t allocations = Firmware().Pool().AllocationCalls();

    for (uint64_t k = 1; k <= allocations; ++k) {
      SCOPED_TRACE(testing::Message() << "allocation " << k);
      Firmware().Pool().FailAllocation(k);
      EXPECT_EQ(DevicePathToText(devicePath), nullptr);
      EXPECT_TRUE(Firmware().Pool().Live().empty());
      EXPECT_TRUE(Firmware().Pool().BadFrees().empty());
    }
    Firmware().Pool().FailAllocation(0);
    CHAR16* again = DevicePathToText(devicePath);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::u16string(again), text);
    FreeBuffer(again);
  }
}

}  // namespace
