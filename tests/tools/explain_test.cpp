// The explanations come from the driver's recorded decisions: on every
// example board and every imported real listing the final step's numbers
// are the answer the driver returned, a few explanations worked out by hand
// from their platform files match line by line, and a port without a
// reserve is told why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "include/efi_status.h"
#include "sim/platform/default_platform.h"
#include "tests/tools/command_run.h"
#include "tests/tools/real_lspci.h"
#include "tools/commands/commands.h"
#include "tools/explain/port_explanation.h"
#include "tools/platform/platform_file.h"

namespace {

// The path is fixed when the test is built, so the tests find the boards from any working folder.
// WriteVariant reads from here and writes its edited copies to the temporary folder.
const std::string kExamples = std::string(HPCPAD_SOURCE_DIR) + "/examples";

// Depth first, a bridge before the functions behind it. The callback sees one node at a time and
// gets no depth or parent.
void ForEachNode(const std::vector<BootNodeReport>& nodes,
                 const std::function<void(const BootNodeReport&)>& visit) {
  for (const BootNodeReport& node : nodes) {
    visit(node);
    ForEachNode(node.children, visit);
  }
}

// The division's steps follow one from the other: each bus share divides
// the buses the step before it gave (the parent's or the last climbed
// port's answer, or the level above's share), and the port's own share is
// the answer.
void ExpectDivisionStepsChain(const PortExplanation& explanation) {
  // Null until a step supplies amounts to divide. An explanation that never divides, such as that
  // of a root port read from setup, leaves it null and so skips the comparison at the answer step.
  nlohmann::ordered_json above;  // the share the next division divides
  for (const ExplanationStep& step : explanation.steps) {
    // An answer of 0 buses is no base for a division, so the climb goes on with the old value. In
    // the hand-worked chain the first two ports looked at have no answer, and the third sets this
    // to 41 buses and 1024 MiB.
    if ((step.kind == "parent" || step.kind == "climb") && step.facts["answer"]["buses"] != 0) {
      above = step.facts["answer"];
    } else if (step.kind == "climb-end") {
      // The climb ended without an answer, so any division after it must start from zero amounts,
      // not from a value kept from an earlier step.
      above = {{"buses", 0}, {"memoryMiB", 0}, {"prefetchableMiB", 0}, {"ioKiB", 0}};
    } else if (step.kind == "bus-share") {
      // A fatal assertion here leaves only this helper; the caller goes on with the next port. It
      // also keeps a null value from reaching the lookups below.
      ASSERT_FALSE(above.is_null()) << "a division with nothing above it: " << step.text;
      EXPECT_EQ(step.facts["parentBuses"], above["buses"]) << step.text;
    } else if (step.kind == "space-share") {
      // The bus share must come first: operator[] on a non-const null json would turn it into an
      // object, and the null test at the answer step would no longer hold.
      EXPECT_EQ(step.facts["parent"]["memoryMiB"], above["memoryMiB"]) << step.text;
      EXPECT_EQ(step.facts["parent"]["prefetchableMiB"], above["prefetchableMiB"]) << step.text;
      EXPECT_EQ(step.facts["parent"]["ioKiB"], above["ioKiB"]) << step.text;
      // The share carries the bus count as well as the spaces, because the next level's bus share
      // is compared with it. The worked chain goes from 41 buses to 38, then 35, and ends at 17.
      above = step.facts["share"];
    } else if (step.kind == "answer" && !above.is_null()) {
      // A share of 0 buses is still answered as 1, so the last share and the answer may differ by
      // that one bus.
      EXPECT_EQ(step.facts["buses"], std::max<int>(above["buses"].get<int>(), 1));
      // Shares are in MiB and the answer in bytes: 511 MiB becomes 535822336. The value is widened
      // to 64 bits before the shift, since 4096 MiB would already overflow 32 bits.
      EXPECT_EQ(step.facts["memoryBytes"], above["memoryMiB"].get<uint64_t>() << 20);
      // I/O is counted in KiB, so the shift is 10: a share of 8 KiB must be answered as 8192
      // bytes.
      EXPECT_EQ(step.facts["ioBytes"], above["ioKiB"].get<uint64_t>() << 10);
    }
  }
}

// Every request's explanation ends in the answer the enumerator decoded from
// the driver's descriptor list; returns how many requests were checked.
size_t ExpectFinalStepsAreTheAnswers(const PlatformSpec& platform) {
  // BootExplained fills the log while it boots the platform. The log and the report must come from
  // the same boot, because ExplainPort matches a node of one with the records of the other.
  DecisionLog log;
  BootReport report = BootExplained(platform, BootOptions{}, &log);
  // Not a fatal assertion, because those return without a value and this function returns a count.
  // The lambda below returns nothing and can use them.
  EXPECT_EQ(report.error, "");
  size_t asked = 0;
  for (const std::vector<BootNodeReport>& bridge : report.rootBridges) {
    ForEachNode(bridge, [&](const BootNodeReport& node) {
      // Ports the enumerator did not ask about, and requests that ended in an error, have no
      // decoded answer to compare with.
      if (!node.hotPlugController || node.reserve.status != 0) return;
      // Counted before the assertions, so a port that fails one of them does not also upset the
      // comparison with the number of records.
      ++asked;
      PortExplanation explanation = ExplainPort(report, log, node);
      SCOPED_TRACE(explanation.name);
      // A failure here leaves the lambda for this port only, and the walk goes on to the next one.
      ASSERT_TRUE(explanation.asked);
      ASSERT_FALSE(explanation.steps.empty());
      const ExplanationStep& last = explanation.steps.back();
      ASSERT_EQ(last.kind, "answer");
      const ReserveReport& reserve = node.reserve;
      EXPECT_EQ(last.facts["buses"], reserve.busNumbers);
      EXPECT_EQ(last.facts["memoryBytes"], reserve.memBytes);
      // Alignments are compared as masks of low bits, not as exponents: the override example's
      // exponent 21 appears as 0x1FFFFF, which is 2^21 - 1.
      EXPECT_EQ(last.facts["memoryAlignMask"], reserve.memAlignMask);
      EXPECT_EQ(last.facts["prefetchableBytes"], reserve.pmemBytes);
      EXPECT_EQ(last.facts["prefetchableAlignMask"], reserve.pmemAlignMask);
      EXPECT_EQ(last.facts["prefetchableGranularity"], reserve.pmemGranularity);
      EXPECT_EQ(last.facts["ioBytes"], reserve.ioBytes);
      ExpectDivisionStepsChain(explanation);
    });
  }
  // This fails both ways: when a request left no record, and when the log holds a record that no
  // successful node accounts for.
  EXPECT_EQ(log.requests.size(), asked) << "one record per padding request";
  return asked;
}

TEST(Explanation, EveryExampleBoard_EndsEachRequestInTheDriversAnswer) {
  size_t boards = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
    // The folder may hold other files, and the iterator does not enter subfolders.
    if (entry.path().extension() != ".json") continue;
    SCOPED_TRACE(entry.path().string());
    PlatformSpec platform;
    std::string error;
    ASSERT_TRUE(LoadNamedPlatformFile(entry.path().string(), &platform, &error)) << error;
    // A board on which nothing is asked would pass every comparison without making one, so each
    // example must have at least one request.
    EXPECT_GT(ExpectFinalStepsAreTheAnswers(platform), 0u);
    ++boards;
  }
  // Keeps the loop from passing on an empty or nearly empty folder.
  EXPECT_GE(boards, 5u);
}

TEST(Explanation, EveryImportedRealListing_EndsEachRequestInTheDriversAnswer) {
  SKIP_WITHOUT_REAL_LSPCI();
  size_t imported = 0;
  for (const auto& entry : std::filesystem::directory_iterator(RealLspciDir())) {
    if (entry.path().extension() != ".txt") continue;
    // Each chipset generation names other root ports, so each is its own board.
    for (const char* chipset : {"", "3", "4", "5"}) {
      // The empty string stands for leaving the option out. The other passes put, for example,
      // --chipset 3 before the path, so one listing may be checked up to four times.
      std::vector<std::string> args;
      if (*chipset != 0) args = {"--chipset", chipset};
      args.push_back(entry.path().string());
      PlatformSpec platform;
      std::string error;
      if (!ImportPlatform(args, "", &platform, &error)) continue;  // not a listing import takes
      SCOPED_TRACE(entry.path().filename().string() + " --chipset " + chipset);
      // The count is not tested here, unlike for the example boards: a real machine may have no
      // port that asks for a reserve.
      ExpectFinalStepsAreTheAnswers(platform);
      ++imported;
    }
  }
  // Refused listings are passed over silently, so this makes sure that at least one import was
  // really checked.
  EXPECT_GT(imported, 0u);
}

// What one run of the command leaves behind: its exit status and the full text of both streams,
// kept apart so that a test can demand that one of them is empty.
struct ExplainRun {
  int status;
  std::string out;
  std::string err;
};

// Runs the command inside the test process with string streams in place of the standard ones, so
// no shell or built tool is involved.
ExplainRun Explain(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int status = RunExplainCommand(args, out, err);
  return {status, out.str(), err.str()};
}

// Copies an example board with one change made to its JSON and returns the path of the copy. The
// caller picks a name that no other variant in this test program uses.
std::string WriteVariant(const std::string& example,
                         const std::function<void(nlohmann::json&)>& edit,
                         const std::string& name) {
  std::ifstream in(kExamples + "/" + example);
  nlohmann::json board = nlohmann::json::parse(in);
  edit(board);
  // The process number keeps test processes that run at the same time from overwriting each
  // other's variant.
  std::string path = ::testing::TempDir() + "/" + name + "-" + std::to_string(getpid()) + ".json";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before its path is returned.
  std::ofstream(path) << board.dump(2);
  return path;
}

// One case: the arguments for the command and its whole output, heading and line breaks included.
struct HandWorked {
  const char* what;
  std::vector<std::string> args;
  const char* expected;
};

// Worked from the platform files: the byte offsets from the layouts of the
// setup variables and records, the amounts from the files, the division by
// hand.
TEST(Explanation, WorkedByHand_MatchLineByLine) {
  // 41 buses are chosen so that the last division leaves a remainder. Each of the two upper
  // switches takes 3, giving 38 and 35; the last takes 2 and leaves 33 for two ports, which is 16
  // each and 1 over, so the remainder port gets 17.
  std::string climb = WriteVariant(
      "switch-chain.json",
      [](nlohmann::json& board) { board["variables"]["PchSetup"]["portBusCount"][8] = 41; },
      "chain-41");
  // The cases cover three sources of an answer: amounts read from setup, a controller override
  // that replaces them, and a division of a port's answer further up. In the override case 8
  // buses, 64 MiB and 4 KiB of I/O are read first, and 20 buses, 300 MiB and no I/O are answered.
  const HandWorked kCases[] = {
      {"a PCH port from setup",
       {"00:1C.4"},
       "Why 00:1C.4 \"slot 1\" gets its reserve:\n"
       "  1. 00:1C.4 is in the root controller list: PchSetup byte 595, the hot-plug switch of "
       "index 4, holds 1.\n"
       "  2. The enumerator asks for the reserve of 00:1C.4 \"slot 1\" (address 0x001C0400); its "
       "device path names root bridge 0.\n"
       "  3. The padding cache holds no answer for this port yet: the driver works one out and "
       "remembers it.\n"
       "  4. The controller padding protocol is not installed.\n"
       "  5. Link Capabilities of 00:1C.4 (configuration offset 0x4C), the Port Number, holds 5.\n"
       "  6. 00:1C.4 is a PCH root port (devices 27 to 29); its Port Number gives index 4 in "
       "PchSetup's amounts.\n"
       "  7. PchSetup byte 1315, the bus count, holds 48.\n"
       "  8. PchSetup byte 1347, the memory MiB, holds 512.\n"
       "  9. PchSetup byte 1399, the I/O KiB, holds 8.\n"
       "  10. Setup byte 1947, the override switch, holds 0.\n"
       "  11. Setup byte 2473, the override master switch, holds 1.\n"
       "  12. The controller override does not apply: its switch and the master switch must both "
       "hold exactly 1.\n"
       "  13. SaSetup byte 126, the 64-bit prefetchable switch, holds 1: the prefetchable reserve "
       "is 64-bit.\n"
       "  14. Alignment: memory mask 0x1, prefetchable mask 0x1, 64-bit granularity.\n"
       "  15. Answer: 48 buses, memory 512 MiB, prefetchable 0 MiB (64-bit), I/O 8 KiB.\n"},
      {"a controller override",
       {"00:01.0", kExamples + "/overrides.json"},
       "Why 00:01.0 \"SA port, controller 1\" gets its reserve:\n"
       "  1. 00:01.0 is in the root controller list: the SA port policy's hot-plug block byte "
       "32, the hot-plug switch of index 0, holds 1.\n"
       "  2. The enumerator asks for the reserve of 00:01.0 \"SA port, controller 1\" (address "
       "0x00010000); its device path names root bridge 0.\n"
       "  3. The padding cache holds no answer for this port yet: the driver works one out and "
       "remembers it.\n"
       "  4. 00:01.0 is an SA root port (devices 1 and 6); its function 0 indexes SaSetup's "
       "amounts.\n"
       "  5. SaSetup byte 101, the bus count, holds 8.\n"
       "  6. SaSetup byte 105, the memory MiB, holds 64.\n"
       "  7. SaSetup byte 113, the I/O KiB, holds 4.\n"
       "  8. The controller hand-off HOB byte 66, the root port number of a matching entry, "
       "holds 1.\n"
       "  9. Setup byte 1961, the switch of that hand-off controller, holds 1.\n"
       "  10. Setup byte 1947, the override switch, holds 1.\n"
       "  11. Setup byte 2473, the override master switch, holds 1.\n"
       "  12. The controller override applies: hand-off controller 1's record at byte 24 of the "
       "controller padding protocol replaces every amount (I/O 0).\n"
       "  13. The controller padding protocol byte 24 (byte 0 of the record), the bus count, "
       "holds 20.\n"
       "  14. The controller padding protocol byte 25 (byte 1 of the record), the memory "
       "alignment exponent, holds 21.\n"
       "  15. The controller padding protocol byte 26 (byte 2 of the record), the memory MiB, "
       "holds 300.\n"
       "  16. The controller padding protocol byte 28 (byte 4 of the record), the prefetchable "
       "MiB, holds 1024.\n"
       "  17. The controller padding protocol byte 30 (byte 6 of the record), the prefetchable "
       "alignment exponent, holds 27.\n"
       "  18. SaSetup byte 126, the 64-bit prefetchable switch, holds 1: the prefetchable "
       "reserve is 64-bit.\n"
       "  19. Alignment: memory mask 0x1FFFFF, prefetchable mask 0x7FFFFFF, 64-bit granularity.\n"
       "  20. Answer: 20 buses, memory 300 MiB, prefetchable 1024 MiB (64-bit), I/O 0 KiB.\n"},
      {"a two-level climb to a remainder port",
       {"slot 4", climb},
       "Why 4F:01.0 \"slot 4\" gets its reserve:\n"
       "  1. The enumerator asks for the reserve of 4F:01.0 \"slot 4\" (address 0x4F010000); its "
       "device path names root bridge 0.\n"
       "  2. The padding cache holds no answer for this port yet: the driver works one out and "
       "remembers it.\n"
       "  3. The port above this port's switch is 2A:01.0 \"link 2\"; the cache holds no answer "
       "for it because the enumerator never asked for it (it is not in the root controller list "
       "and its slot is not hot-plug capable).\n"
       "  4. Climb, level 1: above 2A:01.0 \"link 2\" is 02:01.0 \"link 1\"; the cache holds no "
       "answer for it because the enumerator never asked for it (it is not in the root "
       "controller list and its slot is not hot-plug capable).\n"
       "  5. Climb, level 2: above 02:01.0 \"link 1\" is 00:1D.0 \"dock port\"; the cache holds "
       "its answer: 41 buses, memory 1024 MiB, prefetchable 0 MiB, I/O 16 KiB.\n"
       "  6. Census of bus 02: 1 hot-plug port, 1 other port; the remainder port is device 00.\n"
       "  7. Buses for 02:01.0 \"link 1\" on the way down: (41 - 3 for the switch and its other "
       "ports) / 1 = 38 remainder 0: 38.\n"
       "  8. Shares: memory (1024 - 1 MiB for the other ports) / 1 = 1023 MiB; prefetchable 0 / "
       "1 = 0 MiB; I/O 16 / 1 = 16 KiB.\n"
       "  9. Census of bus 2A: 1 hot-plug port, 1 other port; the remainder port is device 00.\n"
       "  10. Buses for 2A:01.0 \"link 2\" on the way down: (38 - 3 for the switch and its other "
       "ports) / 1 = 35 remainder 0: 35.\n"
       "  11. Shares: memory (1023 - 1 MiB for the other ports) / 1 = 1022 MiB; prefetchable 0 "
       "/ 1 = 0 MiB; I/O 16 / 1 = 16 KiB.\n"
       "  12. Census of bus 4F: 2 hot-plug ports, 0 other ports; the remainder port is device "
       "01.\n"
       "  13. Buses for 4F:01.0 \"slot 4\": (35 - 2 for the switch and its other ports) / 2 = 16 "
       "remainder 1; this is the remainder port and takes it: 17.\n"
       "  14. Shares: memory (1022 - 0 MiB for the other ports) / 2 = 511 MiB; prefetchable 0 / "
       "2 = 0 MiB; I/O 16 / 2 = 8 KiB.\n"
       "  15. SaSetup cannot be read: the prefetchable reserve is 32-bit.\n"
       "  16. Alignment: memory mask 0x1, prefetchable mask 0x1, 32-bit granularity.\n"
       "  17. Answer: 17 buses, memory 511 MiB, prefetchable 0 MiB (32-bit), I/O 8 KiB.\n"},
  };
  for (const HandWorked& worked : kCases) {
    SCOPED_TRACE(worked.what);
    ExplainRun run = Explain(worked.args);
    // A failed run ends the whole test, so later cases are not tried.
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream got(run.out), expected(worked.expected);
    std::string gotLine, expectedLine;
    // Compared by line, not as one string, so that a failure names the step that differs.
    for (int line = 1; std::getline(expected, expectedLine); ++line) {
      ASSERT_TRUE(std::getline(got, gotLine)) << "line " << line << " is missing";
      EXPECT_EQ(gotLine, expectedLine) << "line " << line;
    }
    // The loop stops with the expected text, so surplus output has to be looked for separately.
    EXPECT_FALSE(std::getline(got, gotLine)) << "more lines than worked out: " << gotLine;
  }
}

// The sample in docs/report.md is what the command prints.
TEST(Explanation, ReportDocumentsSample_IsTheCommandsOutput) {
  std::ifstream in(std::string(HPCPAD_SOURCE_DIR) + "/docs/report.md");
  std::stringstream text;
  text << in.rdbuf();
  std::string doc = text.str();
  // The fence and the heading are searched for together, so that other text blocks in the document
  // are not taken for this one. An unreadable document gives an empty string and fails at the next
  // line.
  size_t start = doc.find("```text\nWhy 53:01.0 \"bay 2\"");
  ASSERT_NE(start, std::string::npos);
  // Steps over the opening fence, so that the sample begins at its heading.
  start += std::string("```text\n").size();
  // The sample runs up to the closing fence and keeps its last line break, which the command
  // prints too.
  std::string sample = doc.substr(start, doc.find("```", start) - start);
  ExplainRun run = Explain({"bay 2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, sample);
}

// Three situations are checked: a port never asked about, a port asked about whose parent has no
// answer to divide, and a request that failed.
TEST(Explanation, PortWithoutReserve_SaysWhy) {
  // Not asked: not listed, and no hot-plug slot.
  ExplainRun run = Explain({"M.2 NVMe"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Why 00:1C.0 \"M.2 NVMe\" gets no reserve:"), std::string::npos);
  EXPECT_NE(run.out.find("not in the driver's root controller list"), std::string::npos);
  EXPECT_NE(run.out.find("PchSetup index 4 (00:1C.4)"), std::string::npos) << run.out;

  // Behind a root port that nobody asked about: the cache holds no answer
  // for the parent, and nothing above it can give one.
  std::string unasked = WriteVariant(
      "default.json",
      [](nlohmann::json& board) {
        // Both the setup switch and the slot's own hot-plug flag must be off, since either one is
        // enough for the enumerator to ask about 00:1C.4.
        board["variables"]["PchSetup"]["rootPortHotPlug"][4] = 0;
        for (nlohmann::json& port : board["pci"]["rootBridge0"]) {
          if (port["name"] == "slot 1") port["hotPlug"] = false;
        }
      },
      "slot-1-unasked");
  run = Explain({"--json", "bay 1", unasked});
  ASSERT_EQ(run.status, 0) << run.err;
  // In the JSON output a step's facts stand beside its kind and text, not under a key of their
  // own.
  nlohmann::json steps = nlohmann::json::parse(run.out)["steps"];
  // Guards the fixed indexes below. The request and the cache lookup come first, so the parent is
  // step 2, counted from 0.
  ASSERT_GE(steps.size(), 4u);
  EXPECT_EQ(steps[2]["kind"], "parent");
  EXPECT_EQ(steps[2]["port"], "00:1C.4");
  EXPECT_NE(steps[2]["text"].get<std::string>().find("because the enumerator never asked for it"),
            std::string::npos);
  EXPECT_EQ(steps[3]["kind"], "division-end");
  EXPECT_EQ(steps[3]["reason"], "parent is a policy port");
  EXPECT_EQ(steps.back()["buses"], 1);  // a bus count of 0 is answered as 1 bus
  EXPECT_EQ(steps.back()["memoryBytes"], 0);

  // Asked, but the request failed before its first decision.
  BootReport report;
  // Built by hand instead of booted, so the failure does not depend on making a driver run out of
  // memory.
  BootNodeReport failed;
  failed.isBridge = true;
  failed.hotPlugController = true;
  failed.reserve.status = EFI_OUT_OF_RESOURCES;
  report.rootBridges[0].push_back(failed);
  // With an empty log, the node's status is all there is to explain the failure from, and the
  // result must still be one step and not an empty list.
  PortExplanation explanation = ExplainPort(report, DecisionLog{}, failed);
  ASSERT_EQ(explanation.steps.size(), 1u);
  EXPECT_NE(explanation.steps[0].text.find("failed with Out of Resources"), std::string::npos)
      << explanation.steps[0].text;
}

// The report must embed the same explanation that the explain command gives on its own, so both
// commands are run and compared.
TEST(Explanation, SimulateExplain_AddsTheStepsToEitherReport) {
  CommandRun text = Simulate({"--explain", "bay 2", "--explain", "M.2 NVMe"});
  ASSERT_EQ(text.status, 0) << text.err;
  ExplainRun alone = Explain({"bay 2"});
  // The leading line breaks require a blank line between the report and the explanation.
  EXPECT_NE(text.out.find("\n\n" + alone.out), std::string::npos);
  EXPECT_NE(text.out.find("Why 00:1C.0 \"M.2 NVMe\" gets no reserve:"), std::string::npos);

  CommandRun json = Simulate({"--json", "--explain", "bay 2"});
  ASSERT_EQ(json.status, 0) << json.err;
  // The ordered type keeps the keys as they were printed. The plain json type sorts them, and the
  // check for the last key would mean nothing.
  nlohmann::ordered_json report = nlohmann::ordered_json::parse(json.out);
  EXPECT_EQ(report.back(), report["configReads"]) << "the read count stays the last key";
  ASSERT_EQ(report["explanations"].size(), 1u);
  EXPECT_EQ(report["explanations"][0],
            nlohmann::ordered_json::parse(Explain({"--json", "bay 2"}).out));
  // Without --explain the report is as it was.
  EXPECT_FALSE(nlohmann::json::parse(Simulate({"--json"}).out).contains("explanations"));

  // An option combination that cannot be honoured gives status 2, while a well-formed request for
  // a port that is not there gives 1.
  CommandRun image = Simulate({"--efi", "x.efi", "--explain", "bay 2"});
  EXPECT_EQ(image.status, 2);
  EXPECT_NE(image.err.find("the image keeps no record"), std::string::npos) << image.err;
  CommandRun unknown = Simulate({"--explain", "nowhere"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "hpcpad simulate: --explain 'nowhere': no function has this name\n");
}

// A name from the file is shown with escapes: a line break or a terminal
// escape in it cannot forge a step.
TEST(Explanation, NameWithControls_StaysOnItsLines) {
  // The name holds a line break followed by text shaped like a step, and a terminal escape
  // sequence. Printed raw, it would add a false line under the heading.
  std::string renamed = WriteVariant(
      "default.json",
      [](nlohmann::json& board) {
        for (nlohmann::json& port : board["pci"]["rootBridge0"]) {
          if (port["name"] == "slot 1") port["name"] = "slot\n  2. forged\x1b[2J";
        }
      },
      "renamed");
  ExplainRun run = Explain({"00:1C.4", renamed});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "Why 00:1C.4 \"slot\\n  2. forged\\u001B[2J\" gets its reserve:");
  // Each line after the heading must carry the next number in turn. A forged step 2 would stand
  // where step 1 is expected and fail.
  for (int number = 1; std::getline(lines, line); ++number) {
    EXPECT_EQ(line.rfind("  " + std::to_string(number) + ". ", 0), 0u) << line;
  }
}

TEST(Explanation, CommandLine_RefusesWhatItCannotExplain) {
  struct Refusal {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // Status 2 is for a command line that is wrong in itself, status 1 for a port or file that
  // cannot be found. A port written as an address gets its own wording, apart from an unknown
  // name.
  const Refusal kRefusals[] = {
      {{}, 2, "hpcpad explain: give the port to explain"},
      {{"--svg", "x"}, 2, "hpcpad explain: unknown option"},
      {{"00:1C.4", "a.json", "b.json"}, 2, "one port and one platform file at a time"},
      {{"no such port"}, 1, "hpcpad explain: port 'no such port': no function has this name"},
      {{"00:1F.7"}, 1, "port '00:1F.7': no function has this address"},
      {{"00:1C.4", "/nonexistent.json"}, 1, "hpcpad explain: "},
  };
  for (const Refusal& refusal : kRefusals) {
    ExplainRun run = Explain(refusal.args);
    EXPECT_EQ(run.status, refusal.status) << run.err;
    EXPECT_NE(run.err.find(refusal.says), std::string::npos) << run.err;
    // The first line break must also be the last character, which allows exactly one line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
