#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/commands.h"

namespace {

const std::string kExamples = std::string(HPCPAD_SOURCE_DIR) + "/examples";

struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

CommandRun Simulate(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int status = RunSimulateCommand(args, out, err);
  return {status, out.str(), err.str()};
}

nlohmann::json SimulateJson(const std::string& file) {
  std::vector<std::string> args = {"--json"};
  if (!file.empty()) args.push_back(file);
  CommandRun run = Simulate(args);
  EXPECT_EQ(run.status, 0) << run.err;
  return nlohmann::json::parse(run.out);
}

bool IsOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string errorStart;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

const RefusedCase kRefused[] = {
    {"UnknownOption", {"--jsn"}, 2, "hpcpad simulate: unknown option '--jsn'"},
    {"UnknownShortOption", {"-j", "x.json"}, 2, "hpcpad simulate: unknown option '-j'"},
    {"EfiWithoutImage", {"--json", "--efi"}, 2, "hpcpad simulate: --efi needs the path"},
    {"TwoPlatformFiles", {"a.json", "b.json"}, 2, "hpcpad simulate: one platform file at a time"},
    {"MissingPlatformFile", {"no-such.json"}, 1, "no-such.json: cannot be opened"},
    {"MissingImage", {"--efi", "/no/such.efi"}, 1, "hpcpad simulate: /no/such.efi: "},
};

class SimulateRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SimulateRefusedTest, OneErrorLineAndNoReport) {
  const RefusedCase& c = GetParam();
  CommandRun run = Simulate(c.args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_TRUE(IsOneLine(run.err)) << run.err;
  EXPECT_EQ(run.err.rfind(c.errorStart, 0), 0u) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, SimulateRefusedTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Simulate, BadPlatformFileIsTheLoadersLine) {
  std::string path = ::testing::TempDir() + "/bad-platform.json";
  {
    std::ofstream file(path);
    file << R"({"variables": {"PchSetup": {"portBusCount": [0, 0, 0, 300]}}})";
  }
  CommandRun run = Simulate({path});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.empty());
  EXPECT_EQ(run.err, path +
                         ": variables.PchSetup.portBusCount[3]: expected an integer 0..255, "
                         "got 300\n");
}

std::vector<std::pair<int, int>> RootHpcs(const nlohmann::json& report) {
  std::vector<std::pair<int, int>> hpcs;
  for (const auto& hpc : report["rootHpcs"]) {
    hpcs.emplace_back(hpc["device"].get<int>(), hpc["function"].get<int>());
  }
  return hpcs;
}

// Every switch on in all three sources of a generation-4 chipset: PCH ports
// 0-23 in index order, then the SA ports, then the integrated ports.
TEST(Simulate, AllSwitchesOnListsThirtyTwoControllersInOrder) {
  nlohmann::json report = SimulateJson(kExamples + "/gen4-all-switches.json");
  std::vector<std::pair<int, int>> expected;
  for (int device : {28, 29, 27}) {
    for (int function = 0; function < 8; ++function) expected.emplace_back(device, function);
  }
  for (auto saPort : {std::pair{1, 0}, {1, 1}, {1, 2}, {6, 0}}) expected.push_back(saPort);
  for (int function = 0; function < 4; ++function) expected.emplace_back(7, function);
  EXPECT_EQ(RootHpcs(report), expected);
  for (size_t i = 0; i < report["rootHpcs"].size(); ++i) {
    EXPECT_EQ(report["rootHpcs"][i]["index"], i);
  }
}

TEST(Simulate, DefaultPlatformListsItsRootPortsAndReserves) {
  CommandRun run = Simulate({});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& text = run.out;
  EXPECT_NE(text.find("Root controllers: 5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   0  device 28 function 4  02 01 0C 00 D0 41 03 0A 00 00 00 00 01 01 06 "
                      "00 04 1C 7F FF 04 00\n"),
            std::string::npos)
      << text;
  // The SA port from "SaSetup", an integrated port from its override, the
  // second root bridge's port from "SaSetup" by its function.
  EXPECT_NE(text.find("|-- 00:01.0 root port \"PEG slot\", buses 01-10, hot-plug, root "
                      "controller\n|       reserve: 16 buses, memory 256 MiB (align 2 B), "
                      "prefetchable 0 MiB (align 2 B, 64-bit), I/O 4 KiB\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"Thunderbolt port 0\", buses 11-30, hot-plug, root controller\n|       "
                      "reserve: 32 buses, memory 256 MiB (align 1 MiB), prefetchable 512 MiB "
                      "(align 1 MiB, 64-bit), I/O 0 KiB\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("`-- 00:01.1 root port \"chassis link\", buses 02-19, hot-plug\n    |   "
                      "reserve: 24 buses, memory 512 MiB"),
            std::string::npos)
      << text;
  // Shares behind the two switches of slot 1: bay 2 is the remainder port of
  // its bus; the dock bays share what the plain dock link port would get.
  EXPECT_NE(text.find("\"bay 2\", buses 6A-80, hot-plug\n|       |       reserve: 23 buses, "
                      "memory 255 MiB (align 2 B), prefetchable 0 MiB (align 2 B, 64-bit), "
                      "I/O 4 KiB\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"dock bay 4\", buses 8D-96, hot-plug\n|                       reserve: 10 "
                      "buses, memory 127 MiB"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Problems: none\n"), std::string::npos);
  EXPECT_NE(text.find("Configuration reads by the driver: "), std::string::npos);

  nlohmann::json report = SimulateJson("");
  EXPECT_EQ(RootHpcs(report),
            (std::vector<std::pair<int, int>>{{28, 4}, {29, 0}, {1, 0}, {7, 0}, {7, 1}}));
}

const nlohmann::json* FindNode(const nlohmann::json& nodes, const std::string& name) {
  for (const auto& node : nodes) {
    if (node["name"] == name) return &node;
    if (const nlohmann::json* found = FindNode(node["children"], name)) return found;
  }
  return nullptr;
}

// The switch hierarchy example holds the worked numbers: root port R with
// 32 buses, 100 MiB and 8 KiB; bus 3 with two hot-plug ports and one other.
TEST(Simulate, SwitchHierarchyExampleGivesTheWorkedShares) {
  nlohmann::json report = SimulateJson(kExamples + "/switch-hierarchy.json");
  struct Share {
    const char* port;
    int bus;  // -1: numbered after the reserves above it
    int buses, memMb, ioKb;
  };
  const Share kShares[] = {{"A0", 3, 14, 49, 4},
                           {"A1 (remainder)", 3, 15, 49, 4},
                           {"B0", -1, 6, 24, 2},
                           {"B1", -1, 6, 24, 2}};
  for (const Share& share : kShares) {
    const nlohmann::json* node = FindNode(report["hierarchy"]["rootBridge0"], share.port);
    ASSERT_NE(node, nullptr) << share.port;
    if (share.bus >= 0) EXPECT_EQ((*node)["bus"], share.bus) << share.port;
    EXPECT_EQ((*node)["reserve"]["busNumbers"], share.buses) << share.port;
    EXPECT_EQ((*node)["reserve"]["memBytes"], share.memMb * (1u << 20)) << share.port;
    EXPECT_EQ((*node)["reserve"]["ioBytes"], share.ioKb * 1024) << share.port;
  }
}

// examples/default.json is the built-in default: the same answers.
TEST(Simulate, DefaultFileBootsLikeTheBuiltInDefault) {
  EXPECT_EQ(SimulateJson(kExamples + "/default.json"), SimulateJson(""));
}

void ExpectEveryReserveAnswered(const nlohmann::json& nodes, const std::string& file) {
  for (const auto& node : nodes) {
    if (node["hotPlugController"]) {
      EXPECT_EQ(node["reserve"]["status"], "Success") << file << " " << node.dump();
      EXPECT_EQ(node["reserve"]["hpcState"], 3) << file;
    }
    ExpectEveryReserveAnswered(node["children"], file);
  }
}

TEST(Simulate, EveryExampleBootsCleanly) {
  for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
    if (entry.path().extension() != ".json") continue;
    std::string file = entry.path().string();
    CommandRun text = Simulate({file});
    EXPECT_EQ(text.status, 0) << file << ": " << text.err;
    nlohmann::json report = SimulateJson(file);
    EXPECT_EQ(report["entryStatus"], "Success") << file;
    EXPECT_TRUE(report["protocolInstalled"]) << file;
    // Three stacked switches give their hot-plug ports shares that add up to
    // three times the root port's reserve: more than the aperture holds.
    if (entry.path().filename() == "switch-chain.json") {
      ASSERT_EQ(report["problems"].size(), 2u) << report["problems"].dump();
      for (const auto& problem : report["problems"]) {
        EXPECT_NE(problem.get<std::string>().find("\"dock port\": "), std::string::npos);
        EXPECT_NE(problem.get<std::string>().find("window"), std::string::npos);
      }
    } else {
      EXPECT_TRUE(report["problems"].empty()) << file << ": " << report["problems"].dump();
    }
    EXPECT_FALSE(report["rootHpcs"].empty()) << file;
    for (const auto& bridge : report["hierarchy"]) ExpectEveryReserveAnswered(bridge, file);
  }
}

}  // namespace
