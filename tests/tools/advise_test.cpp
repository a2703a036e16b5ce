// hpcpad advise: the advised settings fit when simulated again, and fail
// when any searched amount is lowered by one step; what no setting can do is
// said with its reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "sim/platform/default_platform.h"
#include "tests/tools/real_lspci.h"
#include "tools/commands/commands.h"
#include "tools/fit/advise.h"
#include "tools/platform/platform_file.h"

namespace {

const std::string kDevices = std::string(HPCPAD_SOURCE_DIR) + "/examples/devices/";

std::vector<PlugArgument> Plugs(const std::vector<std::string>& texts) {
  std::vector<PlugArgument> plugs(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string error;
    EXPECT_TRUE(ParsePlugArgument(texts[i], &plugs[i], &error)) << error;
  }
  return plugs;
}

bool AllFit(const PlatformSpec& platform, std::vector<PlugArgument> plugs) {
  BootReport report;
  std::string error;
  EXPECT_TRUE(BootWithPlugs(platform, plugs, &report, &error)) << error;
  for (const PlugReport& plug : report.plugs) {
    if (!plug.Fits()) return false;
  }
  return true;
}

struct AdviseCase {
  const char* name;
  std::vector<std::string> plugs;
};

void PrintTo(const AdviseCase& c, std::ostream* os) { *os << c.name; }

const AdviseCase kCases[] = {
    // Prefetchable memory at an SA root port: the controller override,
    // switched on through booleans and switches.
    {"EgpuAtPegSlot", {"PEG slot=" + kDevices + "egpu.json"}},
    // Behind the slot switch: the division of slot 1's reserve counts, and
    // prefetchable memory needs the controller override.
    {"EgpuBehindSwitchPort", {"bay 2=" + kDevices + "egpu.json"}},
    {"EgpuAndDockChainAtOnce",
     {"Thunderbolt port 0=" + kDevices + "egpu.json", "bay 1=" + kDevices + "dock-chain.json",
      "M.2 hot-plug slot=" + kDevices + "dock-chain.json"}},
};

class AdviseTest : public ::testing::TestWithParam<AdviseCase> {};

// Every amount raised is the smallest at or above the board's own with
// which everything fits, and no hot-plug port of the board loses reserve.
TEST_P(AdviseTest, AdviceFitsAndEveryAmountIsTheSmallest) {
  std::vector<PlugArgument> plugs = Plugs(GetParam().plugs);
  PlatformSpec platform = DefaultPlatform();
  Advice advice;
  std::string error;
  ASSERT_TRUE(AdviseSettings(platform, plugs, {}, &advice, &error)) << error;
  EXPECT_TRUE(advice.reasons.empty()) << advice.reasons.front();
  ASSERT_TRUE(advice.fits);
  EXPECT_TRUE(AllFit(advice.advised, plugs));
  size_t lowered = 0;
  for (const FieldChange& change : advice.changes) {
    PlatformSpec lower = advice.advised;
    // A switch, or an amount that was not raised (a record started from
    // the port's reserve).
    if (!change.setAmount || change.after <= change.before) continue;
    change.setAmount(lower, change.after - 1);
    ++lowered;
    EXPECT_FALSE(AllFit(lower, plugs))
        << change.key << " = " << change.after << " still fits one step lower";
  }
  EXPECT_GT(lowered, 0u);
  for (const ReserveChange& reserve : advice.reserves) {
    EXPECT_FALSE(reserve.Shrinks()) << reserve.after.label << ": " << ReserveChangeText(reserve);
  }
  EXPECT_TRUE(advice.warnings.empty());
}

// Sets the value at a key path ("a.b[0].c") of a platform file's JSON,
// making the objects on the way; an array element is set or appended.
void SetAtKeyPath(nlohmann::json& root, const std::string& path, const nlohmann::json& value) {
  nlohmann::json* at = &root;
  for (size_t i = 0; i < path.size();) {
    if (path[i] == '[') {
      size_t close = path.find(']', i);
      size_t index = std::stoul(path.substr(i + 1, close - i - 1));
      if (!at->is_array()) *at = nlohmann::json::array();
      ASSERT_LE(index, at->size()) << path << " in " << at->dump();
      if (index == at->size()) at->push_back(nullptr);
      at = &(*at)[index];
      i = close + 1;
    } else {
      i += path[i] == '.' ? 1 : 0;
      size_t end = std::min(path.find_first_of(".[", i), path.size());
      if (!at->is_object()) *at = nlohmann::json::object();
      at = &(*at)[path.substr(i, end - i)];
      i = end;
    }
  }
  *at = value;
}

// The advice as printed, pasted into the platform file it was given: the
// file reads, and every device fits when it is simulated again.
TEST_P(AdviseTest, PastedIntoThePlatformFile_EveryDeviceFits) {
  std::string board = ::testing::TempDir() + "/" + std::to_string(getpid()) + "-paste.json";
  std::ofstream(board) << FormatPlatformText(DefaultPlatform());
  std::vector<std::string> plugArgs;
  for (const std::string& plug : GetParam().plugs)
    plugArgs.insert(plugArgs.end(), {"--plug", plug});

  std::vector<std::string> adviseArgs = {"--json", board};
  adviseArgs.insert(adviseArgs.end(), plugArgs.begin(), plugArgs.end());
  std::ostringstream adviceOut, adviceErr;
  ASSERT_EQ(RunAdviseCommand(adviseArgs, adviceOut, adviceErr), 0) << adviceErr.str();
  nlohmann::json advice = nlohmann::json::parse(adviceOut.str());
  ASSERT_FALSE(advice["changes"].empty());

  nlohmann::json file = nlohmann::json::parse(std::ifstream(board));
  for (const nlohmann::json& change : advice["changes"]) {
    SetAtKeyPath(file, change["key"], change["after"]);
  }
  std::ofstream(board, std::ios::trunc) << file.dump(2);

  std::vector<std::string> simulateArgs = {"--json", board};
  simulateArgs.insert(simulateArgs.end(), plugArgs.begin(), plugArgs.end());
  std::ostringstream out, err;
  ASSERT_EQ(RunSimulateCommand(simulateArgs, false, out, err), 0) << err.str();
  nlohmann::json report = nlohmann::json::parse(out.str());
  for (const nlohmann::json& plug : report["plugs"]) {
    EXPECT_EQ(plug["fits"], true) << plug.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(DefaultBoard, AdviseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Advise, SaysWhyNoSettingCanDoIt) {
  std::string huge = ::testing::TempDir() + "/huge-" + std::to_string(getpid()) + ".json";
  {
    std::ofstream file(huge);
    file << R"({"functions": [{"kind": "endpoint", "bars": [
               {"index": 0, "type": "memory32", "size": "2 GiB"}]}]})";
  }
  std::ostringstream out, err;
  int status = RunAdviseCommand({"--plug", "PEG slot=" + huge}, out, err);
  EXPECT_EQ(status, 3) << err.str();
  EXPECT_NE(out.str().find("No setting makes every device fit:"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("the aperture"), std::string::npos) << out.str();
  // Nothing makes it fit, so nothing is to be changed: the search's values
  // were only the smallest with which the rest still fits (bus counts of 0).
  EXPECT_NE(out.str().find("Change nothing.\n"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("of the platform file:"), std::string::npos) << out.str();

  // An integrated port's padding comes from its override, which reserves
  // no I/O: a required I/O BAR cannot be given room there.
  std::string legacy = ::testing::TempDir() + "/legacy-" + std::to_string(getpid()) + ".json";
  {
    std::ofstream file(legacy);
    file << R"({"functions": [{"kind": "endpoint", "bars": [
               {"index": 0, "type": "io", "size": 64}]}]})";
  }
  std::ostringstream out2, err2;
  EXPECT_EQ(RunAdviseCommand({"--plug", "Thunderbolt port 1=" + legacy}, out2, err2), 3);
  EXPECT_NE(out2.str().find("I/O: its padding comes from an override, which reserves no I/O"),
            std::string::npos)
      << out2.str();
  EXPECT_EQ(out2.str().find("of the platform file:"), std::string::npos) << out2.str();

  // Four dock chains behind slot 1's two switches: the division counts.
  std::ostringstream out3, err3;
  EXPECT_EQ(RunAdviseCommand({"--plug", "dock bay 3=" + kDevices + "dock-chain.json", "--plug",
                              "dock bay 4=" + kDevices + "dock-chain.json", "--plug",
                              "bay 1=" + kDevices + "dock-chain.json", "--plug",
                              "bay 2=" + kDevices + "dock-chain.json"},
                             out3, err3),
            0)
      << out3.str() << err3.str();
  EXPECT_NE(out3.str().find("variables.PchSetup.portBusCount[4]: 48 -> "), std::string::npos)
      << out3.str();
}

std::string WriteTemp(const std::string& name, const std::string& text) {
  std::string path = ::testing::TempDir() + "/" + std::to_string(getpid()) + "-" + name;
  std::ofstream(path) << text;
  return path;
}

// Names come from the platform and device files: a line break or a terminal
// escape in one is shown escaped in the reasons and in the check's verdicts,
// as the tree shows names.
TEST(Advise, NamesFromTheFiles_AreShownEscaped) {
  PlatformSpec platform = DefaultPlatform();
  for (PciNodeSpec& node : platform.rootBridges[0]) {
    if (node.name == "Thunderbolt port 0") node.name = "Thunder\x1B[31mbolt\nport";
  }
  std::string board = WriteTemp("escaped-board.json", FormatPlatformText(platform));
  std::string device = WriteTemp("escaped-device.json",
                                 R"({"name": "legacy\ncard\u001b[0m", "functions": [
                                    {"kind": "endpoint", "bars": [
                                    {"index": 0, "type": "io", "size": 64}]}]})");
  std::ostringstream out, err;
  EXPECT_EQ(RunAdviseCommand({"--plug", "0000:00:07.0=" + device, board}, out, err), 3)
      << err.str();
  std::string text = out.str();
  EXPECT_EQ(text.find('\x1B'), std::string::npos) << text;
  EXPECT_NE(text.find("  - 00:07.0 \"Thunder\\u001B[31mbolt\\nport\": I/O: its padding comes"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" <- legacy\\ncard\\u001B[0m: does not fit\n"), std::string::npos) << text;
}

TEST(Advise, HelpShowsTheUsageWithStatusZero) {
  for (const char* help : {"--help", "-h"}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunAdviseCommand({help}, out, err), 0) << err.str();
    EXPECT_EQ(out.str().rfind("usage: hpcpad advise [--json]", 0), 0u) << out.str();
    EXPECT_NE(out.str().find("Exit status: 0"), std::string::npos) << out.str();
    EXPECT_TRUE(err.str().empty()) << err.str();
  }
}

TEST(Advise, RefusesWithOneLine) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"--plug"},
                                               {"--plug", "nowhere=" + kDevices + "nvme.json"},
                                               {"--bogus"}}) {
    std::ostringstream out, err;
    EXPECT_NE(RunAdviseCommand(args, out, err), 0);
    EXPECT_EQ(err.str().find('\n'), err.str().size() - 1) << err.str();
    EXPECT_EQ(err.str().rfind("hpcpad advise: ", 0), 0u) << err.str();
  }
}

}  // namespace

namespace {

std::string DeviceFile(const std::string& name, const nlohmann::json& device) {
  return WriteTemp(name + ".json", device.dump());
}

nlohmann::json Endpoint(const nlohmann::json& bars) {
  return {{"kind", "endpoint"}, {"bars", bars}};
}

// A switch of ports downstream ports, with what hangs below each.
nlohmann::json Switch(size_t ports, const nlohmann::json& below = nullptr) {
  nlohmann::json downstream = nlohmann::json::array();
  for (size_t i = 0; i < ports; ++i) {
    nlohmann::json port = {{"kind", "switchDownstream"}, {"device", i / 8}, {"function", i % 8}};
    if (!below.is_null()) port["children"] = nlohmann::json::array({below});
    downstream.push_back(port);
  }
  return {{"kind", "switchUpstream"}, {"children", downstream}};
}

std::string OneFunction(const std::string& name, const nlohmann::json& function) {
  return DeviceFile(name, {{"name", name}, {"functions", nlohmann::json::array({function})}});
}

PlatformSpec DefaultWith(const std::function<void(PlatformSpec&)>& change) {
  PlatformSpec platform = DefaultPlatform();
  change(platform);
  return platform;
}

void SetNode(std::vector<PciNodeSpec>& nodes, const std::string& name,
             const std::function<void(PciNodeSpec&)>& change) {
  for (PciNodeSpec& node : nodes) {
    if (node.name == name) change(node);
    SetNode(node.children, name, change);
  }
}

// Each fault the advice had, as a board, its plugs and what the advice says.
struct FaultCase {
  const char* name;
  std::function<PlatformSpec()> board;
  std::vector<std::string> plugs;
  std::vector<std::string> options;
  int status;
  std::vector<std::string> says;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

std::string Gpu8GiB() {
  return OneFunction(
      "8 GiB GPU",
      Endpoint({{{"index", 0}, {"type", "memory32"}, {"size", "16 MiB"}},
                {{"index", 1}, {"type", "memory64"}, {"prefetchable", true}, {"size", "8 GiB"}}}));
}

PlatformSpec SwitchHierarchy() {
  PlatformSpec platform;
  std::string error;
  EXPECT_TRUE(LoadNamedPlatformFile(
      std::string(HPCPAD_SOURCE_DIR) + "/examples/switch-hierarchy.json", &platform, &error))
      << error;
  return platform;
}

const FaultCase kFaults[] = {
    // A device that fits already changes nothing (it used to shrink every
    // amount to the device's need).
    {"FittingNvme_ChangesNothing",
     DefaultPlatform,
     {"bay 1=" + kDevices + "nvme.json"},
     {},
     0,
     {"Change nothing: every device fits with the settings as they are.\n"}},
    {"FittingEgpu_ChangesNothing",
     DefaultPlatform,
     {"Thunderbolt port 0=" + kDevices + "egpu.json"},
     {},
     0,
     {"Change nothing: every device fits with the settings as they are.\n",
      "  00:07.0 \"Thunderbolt port 0\": buses 32, memory 256 MiB, prefetchable 512 MiB, I/O 0 "
      "B\n"}},
    // The 8 GiB of prefetchable memory need the override and 64-bit
    // prefetchable memory; the override carries no I/O, so the ports below
    // lose theirs, which only --smallest does.
    {"Pmem64BitEnable_WithSmallest",
     SwitchHierarchy,
     {"A0=" + Gpu8GiB()},
     {"--smallest"},
     0,
     {"  variables.SaSetup.pmem64BitEnable: 0 -> 1\n", "warning: 03:01.0 \"A1 (remainder)\"",
      "Every device fits."}},
    {"Pmem64BitEnable_ShrinksOthers",
     SwitchHierarchy,
     {"A0=" + Gpu8GiB()},
     {},
     3,
     {"the controller override and 64-bit prefetchable memory makes it fit only by shrinking",
      "--smallest allows that"}},
    // The minimum search of before, asked for: every port it shrinks is named.
    {"Smallest_WarnsForEachPortItShrinks",
     DefaultPlatform,
     {"bay 1=" + kDevices + "dock.json"},
     {"--smallest"},
     0,
     {"  variables.PchSetup.portBusCount[4]: 48 -> 15\n",
      "warning: 53:01.0 \"bay 2\": its reserve shrinks (buses 23 -> 6, memory 255 MiB -> 4 MiB",
      "warning: 61:00.0 \"dock bay 3\": its reserve shrinks"}},
    // A root port the board does not list is switched into the list.
    {"HotPlugSwitch",
     [] {
       return DefaultWith([](PlatformSpec& p) {
         p.pchSetup.rootPortHotPlug[8] = 0;
         SetNode(p.rootBridges[0], "M.2 hot-plug slot",
                 [](PciNodeSpec& node) { node.hotPlugCapable = false; });
       });
     },
     {"M.2 hot-plug slot=" + kDevices + "dock.json"},
     {},
     0,
     {"  variables.PchSetup.rootPortHotPlug[8]: 0 -> 1\n", "Every device fits."}},
    {"SaHotPlugSwitch",
     [] {
       return DefaultWith([](PlatformSpec& p) {
         p.saPortPolicy.hotPlug[0] = 0;
         SetNode(p.rootBridges[0], "PEG slot",
                 [](PciNodeSpec& node) { node.hotPlugCapable = false; });
       });
     },
     {"0000:00:01.0=" + kDevices + "nvme.json"},
     {},
     0,
     {"  protocols.saPortPolicy.hotPlug[0]: 0 -> 1\n", "Every device fits."}},
    // A window too large for the aperture gives its port nothing: the
    // largest amount that fits is advised, lower than the present one.
    {"ApertureOverflow_IsLowered",
     [] { return DefaultWith([](PlatformSpec& p) { p.pchSetup.portMemSizeMb[8] = 2000; }); },
     {"M.2 hot-plug slot=" + kDevices + "nvme.json"},
     {},
     0,
     {"  variables.PchSetup.portMemSizeMb[8]: 2000 -> 516\n",
      "  00:1D.0 \"M.2 hot-plug slot\": buses 8, memory 0 B -> 516 MiB"}},
    // The I/O field is halved behind the slot switch before it is rounded
    // to 4 KiB windows: 10 KiB give bay 1 its 8 KiB (4 KiB steps gave 12).
    {"IoFieldInKiBSteps",
     DefaultPlatform,
     {"bay 1=" + OneFunction("two legacy cards",
                             Switch(2, Endpoint({{{"index", 0}, {"type", "io"}, {"size", 64}}})))},
     {},
     0,
     {"  variables.PchSetup.portIoSizeKb[4]: 8 -> 10\n"}},
    // The true limits.
    {"Limit_Aperture",
     DefaultPlatform,
     {"PEG slot=" +
      OneFunction("2 GiB card",
                  Endpoint({{{"index", 0}, {"type", "memory32"}, {"size", "2 GiB"}}}))},
     {},
     3,
     {"memory: the aperture: it holds the root port's window only up to "
      "variables.SaSetup.portMemSizeMb[0] = 2048, which gives the port 2 GiB; the device needs "
      "2 GiB and misses by 1536 MiB (its largest BAR needs a more aligned base)"}},
    {"Limit_BusFF",
     DefaultPlatform,
     {"M.2 hot-plug slot=" + OneFunction("148-port switch", Switch(148))},
     {},
     3,
     {"buses: bus FF: the root port's buses start at 97, so at most 105 fit in its range; the "
      "device needs 150"}},
    {"Limit_8BitBusCount",
     DefaultPlatform,
     {"PEG slot=" + OneFunction("300 bridges", Switch(10, Switch(30)))},
     {},
     3,
     {"buses: the 8-bit bus count gives the port 255 buses, the device needs 322"}},
    {"Limit_16BitMiBField",
     DefaultPlatform,
     {"Thunderbolt port 0=" + OneFunction("128 GiB card", Endpoint({{{"index", 0},
                                                                     {"type", "memory64"},
                                                                     {"prefetchable", true},
                                                                     {"size", "128 GiB"}}}))},
     {},
     3,
     {"prefetchable: the 16-bit MiB field (protocols.integratedPadding.records[0].pmemSizeMb = "
      "65535 at most) gives the port 65535 MiB, the device needs 128 GiB"}},
    {"Limit_NoIoFromAnOverride",
     DefaultPlatform,
     {"Thunderbolt port 1=" +
      OneFunction("legacy card", Endpoint({{{"index", 0}, {"type", "io"}, {"size", 64}}}))},
     {},
     3,
     {"00:07.1 \"Thunderbolt port 1\": I/O: its padding comes from an override, which reserves "
      "no I/O"}},
};

class AdviceFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(AdviceFaultTest, SaysWhatTheBoardNeeds) {
  const FaultCase& c = GetParam();
  std::string board = WriteTemp(std::string(c.name) + "-board.json", FormatPlatformText(c.board()));
  std::vector<std::string> args = c.options;
  for (const std::string& plug : c.plugs) args.insert(args.end(), {"--plug", plug});
  args.push_back(board);
  std::ostringstream out, err;
  EXPECT_EQ(RunAdviseCommand(args, out, err), c.status) << out.str() << err.str();
  for (const std::string& part : c.says) {
    EXPECT_NE(out.str().find(part), std::string::npos) << part << "\n" << out.str();
  }
  if (c.status == 0 && c.options.empty()) {
    EXPECT_EQ(out.str().find("warning:"), std::string::npos) << out.str();
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, AdviceFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// A dock at bay 1 takes nothing from bay 2 or the dock's bays (the minimum
// search left bay 2 with 6 buses and 4 MiB); the advised file, written
// with -o, reads back and holds the advice.
TEST(Advise, DockAtBay1_KeepsEveryOtherReserve_AndWritesTheAdvisedFile) {
  std::string advised = ::testing::TempDir() + "/" + std::to_string(getpid()) + "-advised.json";
  std::ostringstream out, err;
  ASSERT_EQ(
      RunAdviseCommand({"--json", "-o", advised, "--plug", "bay 1=" + kDevices + "dock-chain.json",
                        "--plug", "M.2 hot-plug slot=" + kDevices + "dock-chain.json"},
                       out, err),
      0)
      << err.str();
  nlohmann::json advice = nlohmann::json::parse(out.str());
  for (const nlohmann::json& port : advice["reserves"]) {
    for (const char* resource : {"buses", "memory", "prefetchable", "io"}) {
      EXPECT_GE(port[resource]["after"], port[resource]["before"]) << port.dump();
    }
  }
  PlatformSpec platform;
  std::string error;
  ASSERT_TRUE(LoadNamedPlatformFile(advised, &platform, &error)) << error;
  EXPECT_EQ(platform.pchSetup.portBusCount[8], 11);
}

// --match-firmware on a board whose firmware reserves are the default
// board's own: its dump imported, then its memory amounts cleared. The
// advice raises them until every hot-plug port holds at least what the
// "firmware" reserved, and the check shows it.
TEST(Advise, MatchFirmware_RaisesClearedAmountsBackToTheFirmwaresReserves) {
  std::string dump = WriteTemp("default-dump.txt", "");
  std::ostringstream simulated, simulateErr;
  ASSERT_EQ(RunSimulateCommand({"--dump", dump}, false, simulated, simulateErr), 0)
      << simulateErr.str();
  PlatformSpec board;
  std::string error;
  ASSERT_TRUE(ImportPlatform({dump}, "", &board, &error)) << error;
  board.pchSetup.portMemSizeMb.fill(0);
  board.saSetup.portMemSizeMb.fill(0);
  std::string file = WriteTemp("cleared.json", FormatPlatformText(board));
  std::ostringstream out, err;
  ASSERT_EQ(RunAdviseCommand({"--json", "--match-firmware", file}, out, err), 0)
      << out.str() << err.str();
  nlohmann::json advice = nlohmann::json::parse(out.str());
  EXPECT_FALSE(advice["changes"].empty());
  size_t compared = 0;
  for (const nlohmann::json& port : advice["reserves"]) {
    for (const char* resource : {"buses", "memory", "prefetchable", "io"}) {
      if (!port[resource].contains("firmware")) continue;
      EXPECT_GE(port[resource]["after"], port[resource]["firmware"]) << port.dump();
      ++compared;
    }
  }
  EXPECT_GT(compared, 0u);
}

// --match-firmware on every shared real listing: where the advice fits,
// every hot-plug port holds at least what the machine's firmware reserved
// there; where it cannot, nothing is changed and the reasons say why.
TEST(Advise, MatchFirmware_OnRealListings) {
  SKIP_WITHOUT_REAL_LSPCI();
  size_t matched = 0;
  for (const auto& entry : std::filesystem::directory_iterator(RealLspciDir())) {
    if (entry.path().extension() != ".txt") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ImportRun imported = RunImport({entry.path().string()});
    if (imported.status != 0) continue;
    std::string board = WriteTemp(entry.path().stem().string() + ".json", imported.out);
    std::ostringstream out, err;
    int status = RunAdviseCommand({"--json", "--match-firmware", board}, out, err);
    ASSERT_TRUE(status == 0 || status == 3) << err.str();
    nlohmann::json advice = nlohmann::json::parse(out.str());
    if (advice["fits"] == true) {
      ++matched;
      for (const nlohmann::json& port : advice["reserves"]) {
        for (const char* resource : {"buses", "memory", "prefetchable", "io"}) {
          if (!port[resource].contains("firmware")) continue;
          EXPECT_GE(port[resource]["after"], port[resource]["firmware"]) << port.dump();
          EXPECT_GE(port[resource]["after"], port[resource]["before"]) << port.dump();
        }
      }
    } else {
      EXPECT_TRUE(advice["changes"].empty()) << advice["changes"].dump();
      EXPECT_FALSE(advice["reasons"].empty());
    }
  }
  EXPECT_GT(matched, 0u);
}

}  // namespace
