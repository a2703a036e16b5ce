/*
 * Runs the simulate command on argument lists and platform files and checks the exit status, the
 * report and the error text together. Status 2 stands for refused arguments, 1 for a file that
 * cannot be opened, written or accepted, 3 for a report with problems and 0 for a clean boot or
 * the help. Most tests go through Simulate and read its text or its JSON, where recursive helpers
 * walk the nested bridge tree; one test starts the built tool in a shell, because it needs a real
 * standard input. Platform files come from the examples folder or are written to GoogleTest's
 * temporary folder first.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/command_run.h"
#include "tools/commands/commands.h"
#include "tools/package/version.h"

namespace {

const std::string kExamples = std::string(HPCPAD_SOURCE_DIR) + "/examples";

// Only for platforms that boot cleanly: a report with problems exits 3 and fails the check here.
// An empty name means the built-in default, so it must not be passed on, since the command refuses
// an empty argument with status 2. The status check is an EXPECT because ASSERT cannot be used in
// a function that returns a value; if the output is not JSON, parse then throws and fails the
// test.
nlohmann::json SimulateJson(const std::string& file) {
  std::vector<std::string> args = {"--json"};
  if (!file.empty()) args.push_back(file);
  CommandRun run = Simulate(args);
  EXPECT_EQ(run.status, 0) << run.err;
  return nlohmann::json::parse(run.out);
}

// The first newline must also be the last character: "a\n" passes, "a\nb\n" fails because its
// first newline is at 1 and not at 3. The empty test comes first because back() is undefined on an
// empty string.
bool IsOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

// Only the start of the error is compared, so a case can stop before a long usage text or hint.
struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string errorStart;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// The status separates the two kinds of refusal: 2 when the arguments themselves are wrong, 1 when
// they are well formed but a file cannot be opened or written.
const RefusedCase kRefused[] = {
    {"UnknownOption",
     {"--jsn"},
     2,
     "hpcpad simulate: unknown option --jsn; did you mean --json? (usage: "},
    {"UnknownShortOption", {"-j", "x.json"}, 2, "hpcpad simulate: unknown option -j"},
    {"OptionWithControls",
     {"--\x1B[2J\n"},
     2,
     "hpcpad simulate: unknown option \"--\\u001B[2J\\n\""},
    {"EfiWithoutImage", {"--json", "--efi"}, 2, "hpcpad simulate: --efi needs its value"},
    {"EfiEqualsNothing", {"--efi="}, 2, "hpcpad simulate: --efi needs its value"},
    {"EfiTwice", {"--efi", "a.efi", "--efi=b.efi"}, 2, "hpcpad simulate: --efi is given twice"},
    {"JsonWithValue", {"--json=yes"}, 2, "hpcpad simulate: --json takes no value"},
    {"EmptyPlatformName", {""}, 2, "hpcpad simulate: an empty platform file name"},
    {"EmptyPlatformNameAfterDashes", {"--", ""}, 2, "hpcpad simulate: an empty platform file name"},
    {"StandardInputDash", {"-"}, 2, "hpcpad simulate: standard input is not read"},
    {"TwoPlatformFiles", {"a.json", "b.json"}, 2, "hpcpad simulate: one platform file at a time"},
    {"MissingPlatformFile",
     {"no-such.json"},
     1,
     "hpcpad simulate: cannot open no-such.json (No such file or directory)"},
    {"MissingImage",
     {"--efi", "/no/such.efi"},
     1,
     "hpcpad simulate: cannot open /no/such.efi (No such file or directory) (cmake --preset efi"},
    {"MissingImageEquals", {"--efi=/no/such.efi"}, 1, "hpcpad simulate: cannot open /no/such.efi"},
    {"DumpInMissingFolder",
     {"--dump", "/no/such/dump.txt"},
     1,
     "hpcpad simulate: cannot write /no/such/dump.txt (No such file or directory)"},
};

class SimulateRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SimulateRefusedTest, OneErrorLineAndNoReport) {
  const RefusedCase& c = GetParam();
  CommandRun run = Simulate(c.args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_TRUE(IsOneLine(run.err)) << run.err;
  // With position 0, rfind tries a match only at the very start, so this is a prefix test; find
  // would also accept the text further on.
  EXPECT_EQ(run.err.rfind(c.errorStart, 0), 0u) << run.err;
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Cases, SimulateRefusedTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// A missing image names the command that builds it.
TEST(Simulate, MissingImageSaysHowToBuildIt) {
  CommandRun run = Simulate({"--efi", "/no/such.efi"});
  // The table above checks only the beginning of this hint; here the whole of it must appear, with
  // both commands and the path of the image.
  EXPECT_NE(run.err.find("(cmake --preset efi && cmake --build --preset efi builds "
                         "build/efi/hpcpad.efi)"),
            std::string::npos)
      << run.err;
}

// Help that was asked for is a success: status 0, text on standard output and nothing on standard
// error, the reverse of a refused argument.
TEST(Simulate, HelpGoesToStandardOutput) {
  CommandRun run = Simulate({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("usage: hpcpad simulate [--json] [--strict] [--efi IMAGE] [--dump FILE] "
                          "[--plug PORT=DEVICE]... [--svg FILE] [PLATFORM.json]\n",
                          0),
            0u);
  EXPECT_NE(run.out.find("Exit status: 0 a clean boot, 3 the report lists problems"),
            std::string::npos);
  EXPECT_EQ(run.err, "");
}

// The unnamed stream is destroyed at the end of its statement, which flushes and closes the file
// before the path is returned. A file of the same name is overwritten, so tests need names of
// their own.
std::string WriteTempFile(const std::string& name, const std::string& text) {
  std::string path = ::testing::TempDir() + "/" + name;
  std::ofstream(path) << text;
  return path;
}

// A listed root port that the tree does not hold is a problem: the report is
// written in full and the status is 3, in both faces.
TEST(Simulate, ReportWithProblemsExitsThree) {
  // The file turns on one hot-plug entry, index 4, and describes no tree to go with it, which
  // gives exactly one problem.
  std::string path =
      WriteTempFile("listed-but-absent.json",
                    R"({"variables": {"PchSetup": {"rootPortHotPlug": [0, 0, 0, 0, 1]}}})");
  CommandRun text = Simulate({path});
  EXPECT_EQ(text.status, 3) << text.err;
  // Problems belong to the report, so standard error stays empty and only the status tells a
  // script that something is wrong.
  EXPECT_EQ(text.err, "");
  EXPECT_NE(
      text.out.find("Problems: 1\n  - listed root controller 00:1C.0: no bridge answers there"),
      std::string::npos)
      << text.out;
  // SimulateJson would not do here, as it expects status 0.
  CommandRun json = Simulate({"--json", path});
  EXPECT_EQ(json.status, 3);
  EXPECT_EQ(nlohmann::json::parse(json.out)["problems"].size(), 1u);
}

// Through the built tool, as a shell runs it: a file on standard input is
// refused instead of booting the default board, and --version answers.
TEST(Simulate, ToolRefusesAPlatformOnStandardInput) {
  std::string platform = kExamples + "/switch-hierarchy.json";
  std::string errors = ::testing::TempDir() + "/stdin-refused.txt";
  // The single quotes keep paths with spaces whole for the shell. Standard output is thrown away
  // and standard error is kept in a file to be read back.
  int status = std::system((std::string("'") + HPCPAD_TOOL_PATH + "' simulate < '" + platform +
                            "' >/dev/null 2>'" + errors + "'")
                               .c_str());
  // std::system returns a wait status, not the exit code. WEXITSTATUS has a meaning only after a
  // normal exit, hence the ASSERT before it.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::ifstream in(errors);
  std::string line, rest;
  std::getline(in, line);
  EXPECT_EQ(line,
            "hpcpad simulate: standard input is not read; give the platform file as an "
            "argument, hpcpad simulate FILE.json");
  // A second read must fail, which proves that the error is a single line.
  EXPECT_FALSE(std::getline(in, rest));

  std::string version = ::testing::TempDir() + "/version.txt";
  status =
      std::system((std::string("'") + HPCPAD_TOOL_PATH + "' --version >'" + version + "'").c_str());
  EXPECT_EQ(status, 0);
  std::getline(std::ifstream(version), line);
  EXPECT_EQ(line, std::string("hpcpad ") + kHpcpadVersion);
}

TEST(Simulate, BadPlatformFileIsTheLoadersLine) {
  std::string path = ::testing::TempDir() + "/bad-platform.json";
  {
    // The inner block closes the file, and so flushes it, before the command opens it.
    std::ofstream file(path);
    file << R"({"variables": {"PchSetup": {"portBusCount": [0, 0, 0, 300]}}})";
  }
  CommandRun run = Simulate({path});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.empty());
  // Compares the whole error: the file, the setting with its index, the allowed range and the
  // value found. The fourth value, 300, is at index 3.
  EXPECT_EQ(run.err, "hpcpad simulate: " + path +
                         ": variables.PchSetup.portBusCount[3]: expected an integer 0..255, "
                         "got 300\n");
}

// Keeps the report's order, so comparing the result checks order as well as membership. Numbers
// are decimal here: device 28 is 1C in the text report. The report is const, so the keys must
// exist; nlohmann's const operator[] does not add a missing one.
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
  // Eight functions on each of three devices make the 24 PCH ports: 0-7 on device 28, 8-15 on 29
  // and 16-23 on 27, so the devices are not in ascending order. The four SA ports and four
  // integrated ports below bring the list to 32.
  for (int device : {28, 29, 27}) {
    for (int function = 0; function < 8; ++function) expected.emplace_back(device, function);
  }
  // The first element spells out std::pair so that the list's type can be deduced; the bare braces
  // after it then convert to it.
  for (auto saPort : {std::pair{1, 0}, {1, 1}, {1, 2}, {6, 0}}) expected.push_back(saPort);
  for (int function = 0; function < 4; ++function) expected.emplace_back(7, function);
  EXPECT_EQ(RootHpcs(report), expected);
  // The index must equal the position, so the numbering runs on across the three sources without a
  // gap or a restart.
  for (size_t i = 0; i < report["rootHpcs"].size(); ++i) {
    EXPECT_EQ(report["rootHpcs"][i]["index"], i);
  }
}

TEST(Simulate, DefaultPlatformListsItsRootPortsAndReserves) {
  CommandRun run = Simulate({});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& text = run.out;
  EXPECT_NE(text.find("Root controllers: 5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   0  00:1C.4  PciRoot(0x0)/Pci(0x1C,0x4)  bytes 02 01 0C 00 D0 41 03 0A "
                      "00 00 00 00 01 01 06 00 04 1C 7F FF 04 00\n"),
            std::string::npos)
      << text;
  // The SA port from "SaSetup", an integrated port from its override, the
  // second root bridge's port from "SaSetup" by its function.
  EXPECT_NE(text.find("|-- 00:01.0 root port \"PEG slot\", buses 01-10 (16 buses), hot-plug slot, "
                      "listed root controller\n|       reserve: 16 buses, memory 256 MiB, "
                      "prefetchable 0 MiB (64-bit), I/O 4 KiB\n|       alignment: memory mask 0x1 "
                      "(the default), prefetchable mask 0x1 (the default)\n"),
            std::string::npos)
      << text;
  // Bus ranges are hexadecimal and include both ends: 11-30 is 0x30 - 0x11 + 1 = 32 buses. An
  // alignment mask is one less than its size, so 0xFFFFF stands for 1 MiB.
  EXPECT_NE(text.find("\"Thunderbolt port 0\", buses 11-30 (32 buses), hot-plug slot, listed root "
                      "controller\n|       reserve: 32 buses, memory 256 MiB, prefetchable 512 MiB "
                      "(64-bit), I/O 0 KiB\n|       alignment: memory mask 0xFFFFF (1 MiB), "
                      "prefetchable mask 0xFFFFF (1 MiB)\n"),
            std::string::npos)
      << text;
  // This port is a hot-plug slot but not a listed root controller, which agrees with the list at
  // the end of the test: it has no pair {1, 1}.
  EXPECT_NE(text.find("`-- 00:01.1 root port \"chassis link\", buses 02-19 (24 buses), hot-plug "
                      "slot\n    |   reserve: 24 buses, memory 512 MiB"),
            std::string::npos)
      << text;
  // Shares behind the two switches of slot 1: bay 2 is the remainder port of
  // its bus; the dock bays share what the plain dock link port would get.
  EXPECT_NE(text.find("\"bay 2\", buses 6A-80 (23 buses), hot-plug slot\n|       |       reserve: "
                      "23 buses, memory 255 MiB, prefetchable 0 MiB (64-bit), I/O 4 KiB\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"dock bay 4\", buses 8D-96 (10 buses), hot-plug slot\n|                  "
                      "     reserve: 10 buses, memory 127 MiB"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Problems: none\n"), std::string::npos);
  EXPECT_NE(text.find("Configuration reads by the driver: "), std::string::npos);

  // The JSON face must name the same five controllers as the text; its first pair, {28, 4}, is row
  // 0 above, 00:1C.4.
  nlohmann::json report = SimulateJson("");
  EXPECT_EQ(RootHpcs(report),
            (std::vector<std::pair<int, int>>{{28, 4}, {29, 0}, {1, 0}, {7, 0}, {7, 1}}));
}

// Searches depth first, a node before its children, and returns the first match, or null when no
// name fits. The pointer leads into the caller's JSON, so that must outlive it and stay unchanged.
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
  // The two hot-plug ports of bus 3 take 14 + 15 = 29 of the root port's 32 buses, 49 + 49 = 98 of
  // its 100 MiB and all 8 KiB of I/O. The remainder port has the one extra bus.
  const Share kShares[] = {{"A0", 3, 14, 49, 4},
                           {"A1 (remainder)", 3, 15, 49, 4},
                           {"B0", -1, 6, 24, 2},
                           {"B1", -1, 6, 24, 2}};
  for (const Share& share : kShares) {
    const nlohmann::json* node = FindNode(report["hierarchy"]["rootBridge0"], share.port);
    // Stops the test when the port is not found, because the lines below dereference the pointer.
    ASSERT_NE(node, nullptr) << share.port;
    if (share.bus >= 0) EXPECT_EQ((*node)["bus"], share.bus) << share.port;
    EXPECT_EQ((*node)["reserve"]["busNumbers"], share.buses) << share.port;
    // The report counts in bytes: 49 MiB is 49 * 1048576 = 51380224. The unsigned product holds
    // for shares below 4096 MiB.
    EXPECT_EQ((*node)["reserve"]["memBytes"], share.memMb * (1u << 20)) << share.port;
    EXPECT_EQ((*node)["reserve"]["ioBytes"], share.ioKb * 1024) << share.port;
  }
}

// examples/default.json is the built-in default: the same answers.
TEST(Simulate, DefaultFileBootsLikeTheBuiltInDefault) {
  // Compares the complete reports, so this also fails if the JSON comes to hold something that
  // depends on the source, such as the file name.
  EXPECT_EQ(SimulateJson(kExamples + "/default.json"), SimulateJson(""));
}

// Goes down into the children even where a bridge itself asked for no padding, since a port below
// it may have. An empty child list ends the recursion.
void ExpectEveryReserveAnswered(const nlohmann::json& nodes, const std::string& file) {
  for (const auto& node : nodes) {
    if (node["paddingRequested"]) {
      EXPECT_EQ(node["reserve"]["status"], "Success") << file << " " << node.dump();
      EXPECT_EQ(node["reserve"]["hpcState"], 3) << file;
    }
    ExpectEveryReserveAnswered(node["children"], file);
  }
}

TEST(Simulate, EveryExampleBootsCleanly) {
  for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
    // The iterator does not enter subfolders, so the device files in examples/devices are not
    // booted as platforms. A new .json file placed directly in the folder is tested without
    // further changes.
    if (entry.path().extension() != ".json") continue;
    std::string file = entry.path().string();
    // Three stacked switches give their hot-plug ports shares that add up to
    // three times the root port's reserve: more than the aperture holds.
    bool outgrowsAperture = entry.path().filename() == "switch-chain.json";
    CommandRun text = Simulate({file});
    EXPECT_EQ(text.status, outgrowsAperture ? 3 : 0) << file << ": " << text.err;
    // Parses the output directly because SimulateJson would fail on the status 3 of
    // switch-chain.json.
    nlohmann::json report = nlohmann::json::parse(Simulate({"--json", file}).out);
    // Must hold for switch-chain.json too: reserves that outgrow the aperture are reported as
    // problems while the driver's entry still succeeds.
    EXPECT_EQ(report["entryStatus"], "Success") << file;
    EXPECT_TRUE(report["protocolInstalled"]) << file;
    if (outgrowsAperture) {
      ASSERT_EQ(report["problems"].size(), 2u) << report["problems"].dump();
      for (const auto& problem : report["problems"]) {
        EXPECT_NE(problem.get<std::string>().find("\"dock port\": "), std::string::npos);
        EXPECT_NE(problem.get<std::string>().find("window"), std::string::npos);
      }
    } else {
      EXPECT_TRUE(report["problems"].empty()) << file << ": " << report["problems"].dump();
    }
    EXPECT_FALSE(report["rootHpcs"].empty()) << file;
    // Iterating a JSON object gives its values, so each step hands over the node list of one root
    // bridge without its key.
    for (const auto& bridge : report["hierarchy"]) ExpectEveryReserveAnswered(bridge, file);
  }
}

}  // namespace
