// One changed row of the root-port table (moved_root_port_table.cpp moves SA
// port 3 from device 6 to device 5) and the driver, the import and the advice
// all follow it: none keeps a copy of where the root ports are.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "handoff/root_ports.h"
#include "sim/boot/boot.h"
#include "sim/platform/default_platform.h"
#include "sim/platform/pci_function.h"
#include "tools/fit/advise.h"
#include "tools/fit/plug.h"
#include "tools/lspci/board_import.h"
#include "tools/lspci/config_dump.h"
#include "tools/lspci/lspci_parse.h"

namespace {

constexpr uint8_t kMovedDevice = 5;
constexpr size_t kMovedSaPort = 3;

// The default board with a hot-plug root port at 00:05.0, switched on as SA
// port 3, whose SaSetup amounts (by function 0) it shares with the PEG slot.
PlatformSpec BoardWithPortAtDevice5() {
  PlatformSpec platform = DefaultPlatform();
  platform.rootBridges[0].push_back(
      MakePciNode(PciKind::RootPort, kMovedDevice, 0, "moved SA port", true));
  platform.saPortPolicy.hotPlug[kMovedSaPort] = 1;
  return platform;
}

const BootNodeReport* FindNode(const BootReport& report, uint8_t device) {
  for (const BootNodeReport& node : report.rootBridges[0]) {
    if (node.bus == 0 && node.device == device && node.function == 0) return &node;
  }
  return nullptr;
}

TEST(MovedRootPortRow, TheTableSeamIsLinked) {
  EXPECT_EQ(kRootPorts.SaPorts[kMovedSaPort].Device, kMovedDevice);
}

TEST(MovedRootPortRow, TheDriverListsThePortAndPadsItBySaSetup) {
  PlatformSpec platform = BoardWithPortAtDevice5();
  BootReport report = BootPlatform(platform, {});
  ASSERT_TRUE(report.error.empty()) << report.error;
  bool listed = false;
  for (const RootHpcReport& hpc : report.rootHpcs) {
    listed |= hpc.device == kMovedDevice && hpc.function == 0;
  }
  EXPECT_TRUE(listed);
  const BootNodeReport* port = FindNode(report, kMovedDevice);
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(port->hotPlugController);
  EXPECT_EQ(port->reserve.busNumbers, platform.saSetup.portBusCount[0]);
  EXPECT_EQ(port->reserve.memBytes, uint64_t{platform.saSetup.portMemSizeMb[0]} << 20);
}

TEST(MovedRootPortRow, TheImportNamesItSaPort3) {
  BootReport report = BootPlatform(BoardWithPortAtDevice5(), {});
  std::ostringstream dump;
  WriteConfigDump(report, dump);
  std::istringstream lines(dump.str());
  LspciDump parsed;
  LspciError fault;
  ASSERT_TRUE(ReadLspciOutput(lines, &parsed, &fault)) << fault.message;
  PlatformSpec imported;
  std::vector<std::string> notices;
  ASSERT_TRUE(ImportBoard(parsed, {}, &imported, &notices, &fault)) << fault.message;
  EXPECT_EQ(imported.saPortPolicy.hotPlug[kMovedSaPort], 1);
  EXPECT_NE(imported.description.find("SA root port 00:05.0: SA port 3, hot-plug on"),
            std::string::npos)
      << imported.description;
}

TEST(MovedRootPortRow, TheAdviceSetsItsSaSetupFields) {
  PlatformSpec platform = BoardWithPortAtDevice5();
  PlugArgument plug;
  std::string error;
  ASSERT_TRUE(ParsePlugArgument(
      "moved SA port=" + std::string(HPCPAD_SOURCE_DIR) + "/examples/devices/egpu.json", &plug,
      &error))
      << error;
  Advice advice;
  // The eGPU fits there only through the override, which takes the I/O of
  // the PEG slot that shares the port's SaSetup amounts: --smallest.
  AdviseOptions smallest;
  smallest.smallest = true;
  ASSERT_TRUE(AdviseSettings(platform, {plug}, smallest, &advice, &error)) << error;
  EXPECT_TRUE(advice.fits) << (advice.reasons.empty() ? "" : advice.reasons.front());
  bool setsSaSetup = false;
  for (const FieldChange& change : advice.changes) {
    setsSaSetup |= change.key.rfind("variables.SaSetup.", 0) == 0 ||
                   change.key.rfind("protocols.controllerPadding.", 0) == 0;
  }
  EXPECT_TRUE(setsSaSetup);
  EXPECT_TRUE(advice.reasons.empty());
}

}  // namespace
