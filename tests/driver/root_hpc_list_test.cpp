// The two protocol operations answered from the root controller list, and
// what a failed allocation leaves behind.
#include "driver/root_hpc_list.h"

#include "tests/driver/driver_fixture.h"

namespace {

// These are globals because the firmware's SignalEvent signature has no room for a context
// argument. A test must set this pointer before the event is signalled, since the recorder reads
// through it.
EFI_HPC_STATE* gStateAtSignal = nullptr;
EFI_HPC_STATE gSeenAtSignal = 0;
std::vector<EFI_EVENT> gSignalled;

EFI_STATUS EFIAPI RecordingSignalEvent(EFI_EVENT event) {
  gSignalled.push_back(event);
  // Captures the caller's state as it stands during the signal, which is how the test learns the
  // order of the two steps.
  gSeenAtSignal = *gStateAtSignal;
  return EFI_INVALID_PARAMETER;  // the operation ignores the status
}

using RootHpcInitialization = DriverTest;
using ProtocolOperations = DriverTest;
using RootHpcRegistration = DriverTest;

TEST_F(RootHpcInitialization, WithEvent_SignalsItBeforeStoringTheState) {
  // InitializeRootHpc reaches the service through the system table recorded in SetUp, so replacing
  // the entry there is enough to intercept it.
  Firmware().SystemTable()->BootServices->SignalEvent = RecordingSignalEvent;
  gSignalled.clear();
  // Differs from the initialized state, so finding 0x7777 during the signal proves that the store
  // had not happened yet.
  EFI_HPC_STATE state = 0x7777;
  gStateAtSignal = &state;
  // The address of this variable serves as an opaque event handle. The recorder stores it without
  // reading through it.
  int event = 0;
  EXPECT_EQ(InitializeRootHpc(nullptr, nullptr, 0x12345678, &event, &state), EFI_SUCCESS);
  ASSERT_EQ(gSignalled, std::vector<EFI_EVENT>{&event});
  EXPECT_EQ(gSeenAtSignal, 0x7777);
  EXPECT_EQ(state, EFI_HPC_STATE_INITIALIZED);
}

TEST_F(RootHpcInitialization, WithoutEvent_OnlyStoresTheState) {
  EFI_HPC_STATE state = 0;
  EXPECT_EQ(InitializeRootHpc(nullptr, nullptr, 0, nullptr, &state), EFI_SUCCESS);
  EXPECT_EQ(state, EFI_HPC_STATE_INITIALIZED);
  EXPECT_TRUE(Firmware().SignalledEvents().empty());
}

TEST_F(ProtocolOperations, NullOutPointers_AreRejectedAndNothingIsDone) {
  // The preset values show that a rejected call leaves the other out pointer's target alone.
  UINTN count = 5;
  EFI_HPC_LOCATION* list = nullptr;
  EXPECT_EQ(GetRootHpcList(nullptr, nullptr, &list), EFI_INVALID_PARAMETER);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(GetRootHpcList(nullptr, &count, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(count, 5u);
  int event = 0;
  // The missing state pointer must be noticed before the event is signalled, or the caller would
  // be told of a completion that failed.
  EXPECT_EQ(InitializeRootHpc(nullptr, nullptr, 0, &event, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(Firmware().SignalledEvents().empty());
}

TEST_F(RootHpcRegistration, NumbersAboveAByte_KeepTheirLowEightBits) {
  // 0x11C becomes 0x1C and 0x205 becomes 0x05, since the path holds each number in one byte.
  ASSERT_EQ(AddRootHpc(0x11C, 0x205), EFI_SUCCESS);
  EXPECT_EQ(Listed(), (std::vector<std::pair<int, int>>{{0x1C, 0x05}}));
}

class EntryAllocationFailure : public DriverTest, public ::testing::WithParamInterface<uint64_t> {};

// On the 32-port platform allocations 1 to 32 are the path copies and 33 is
// the instance. The failing one ends the entry at once: earlier copies stay
// listed and allocated, nothing more is asked for, nothing is installed.
TEST_P(EntryAllocationFailure, AnyAllocation_EndsEntryAndKeepsEarlierCopies) {
  const uint64_t failing = GetParam();
  // A first boot without failures supplies the reference list.
  ASSERT_EQ(Boot(AllSwitchesOnPlatform()), EFI_SUCCESS);
  const std::vector<std::pair<int, int>> full = Listed();
  ASSERT_EQ(full.size(), 32u);

  // The reset clears the first boot's list and allocation count. It has to come before the failure
  // is armed and the second boot starts.
  ResetSimulation();
  Firmware().Pool().FailAllocation(failing);
  EXPECT_EQ(Boot(AllSwitchesOnPlatform()), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Firmware().Pool().AllocationCalls(), failing);
  EXPECT_EQ(Firmware().FindInstalledProtocol(EFI_PCI_HOT_PLUG_INIT_PROTOCOL_GUID), nullptr);
  // When allocation 25 fails, for example, the 24 PCH ports stay listed. When 33 fails, all 32
  // ports do.
  ASSERT_EQ(gDriver.RootHpcCount, failing - 1);
  const std::vector<std::pair<int, int>> kept(full.begin(), full.begin() + (failing - 1));
  EXPECT_EQ(Listed(), kept);
  EXPECT_EQ(Firmware().Pool().Live().size(), failing - 1);
  EXPECT_EQ(Firmware().Pool().FreeCalls(), 0u);
}

// The values lie on the boundaries: the first two copies, the last PCH and first SA port (24, 25),
// the last SA and first integrated port (28, 29), the last copy and the instance.
INSTANTIATE_TEST_SUITE_P(Allocations, EntryAllocationFailure,
                         ::testing::Values(1u, 2u, 24u, 25u, 28u, 29u, 32u, 33u));

}  // namespace
