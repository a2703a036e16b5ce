// hpcpad devpath: hex in, one text per line out, one error line per bad path.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "sim/firmware/firmware.h"
#include "tools/commands/commands.h"

namespace {

constexpr const char* kRootPort = "02010C00D041030A000000000101060000 1C7FFF0400";
constexpr const char* kRootPortText = "PciRoot(0x0)/Pci(0x1C,0x0)";

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome Devpath(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  int status = RunDevpathCommand(args, in, out, err);
  return {status, out.str(), err.str()};
}

TEST(DevpathCommandTest, RendersEachArgumentOnItsOwnLine) {
  Outcome run = Devpath({"02010c00d041030a00000000010106000001 7fff0400", kRootPort, "7FFF0400"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("PciRoot(0x0)/Pci(0x1,0x0)\n") + kRootPortText + "\n\n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(Firmware().Pool().Live().empty());
}

// A line feed in a text would break its line, so it is replaced.
TEST(DevpathCommandTest, TextComesOutAsUtf8OnOneLine) {
  // File path \, U+00E9, U+1F600 as a surrogate pair, a line feed.
  Outcome run = Devpath({"0404 1000 5C00 E900 3DD8 00DE 0A00 0000 7FFF0400",
                         // Expanded ACPI strings "\xE9" and a line feed, as 8-bit text.
                         "0202 1500 00000000 00000000 00000000 E900 0A00 00 7FFF0400"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "\\\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD\n"
            "AcpiEx(\xC3\xA9,,\xEF\xBF\xBD)\n");
}

struct BadCase {
  const char* name;
  const char* hex;
  std::vector<std::string> mentions;  // what the error line must name
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class DevpathBadInputTest : public ::testing::TestWithParam<BadCase> {};

// A bad path between two good ones: the good ones are still answered, in
// order, and the bad one gets exactly one line naming what and where.
TEST_P(DevpathBadInputTest, ReportsOneLineAndAnswersTheOthers) {
  Outcome run = Devpath({kRootPort, GetParam().hex, kRootPort});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, std::string(kRootPortText) + "\n" + kRootPortText + "\n");
  ASSERT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("argument 2: "), std::string::npos) << run.err;
  for (const std::string& mention : GetParam().mentions) {
    EXPECT_NE(run.err.find(mention), std::string::npos) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DevpathBadInputTest,
    ::testing::Values(BadCase{"OddDigits", "7FFF040", {"odd number of hex digits (7)", "offset 3"}},
                      BadCase{"NotHex", "7FFG0400", {"'G'", "character 4", "byte offset 1"}},
                      BadCase{"BlankInsideByte", "7F F F0400", {"splits a byte", "character 5"}},
                      BadCase{"LengthBelowHeader", "0101020004 7FFF0400", {"offset 0", "Length 2"}},
                      BadCase{"LengthPastEnd",
                              "0101 0600 001C 0101 1000 7FFF0400",
                              {"offset 6", "Length 16", "only 8 bytes"}},
                      BadCase{"NoEndNode", "0101060000 1C", {"no End Entire", "6 bytes"}},
                      BadCase{"TruncatedHeader", "0101060000 1C 7FFF", {"2 bytes at offset 6"}},
                      BadCase{"Empty", "", {"no End Entire"}},
                      BadCase{"BytesAfterEnd", "7FFF0400 0101", {"2 bytes follow", "offset 0"}},
                      BadCase{"LongEndNode", "7FFF0600 0000", {"Length 6, not 4"}}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return info.param.name; });

TEST(DevpathCommandTest, StandardInputIsAnsweredLineByLine) {
  Outcome run = Devpath({"-"}, std::string(kRootPort) + "\r\n\n   \n7FFF040\n7fff0400\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, std::string(kRootPortText) + "\n\n");
  EXPECT_NE(run.err.find("line 4: odd number"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

TEST(DevpathCommandTest, NoArgumentsIsOneLineAndHelpGoesToStandardOutput) {
  Outcome none = Devpath({});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err,
            "hpcpad devpath: give one device path as hex per argument, or - (usage: hpcpad "
            "devpath HEX... | -)\n");
  Outcome help = Devpath({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: hpcpad devpath", 0), 0u);
  EXPECT_EQ(help.err, "");
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  std::string error;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class DevpathRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

// A command line that cannot be meant as it stands is one line and status 2,
// with no path answered.
TEST_P(DevpathRefusedTest, OneLineAndStatusTwo) {
  Outcome run = Devpath(GetParam().args);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, GetParam().error);
}

// The bytes of a report line pasted without quotes: 22 one-byte arguments.
std::vector<std::string> UnquotedRootPortBytes() {
  std::vector<std::string> bytes;
  std::istringstream words("02 01 0C 00 D0 41 03 0A 00 00 00 00 01 01 06 00 04 1C 7F FF 04 00");
  for (std::string word; words >> word;) bytes.push_back(word);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DevpathRefusedTest,
    ::testing::Values(
        RefusedCase{"DashWithPaths",
                    {"-", kRootPort},
                    "hpcpad devpath: - reads the paths from standard input and takes no other "
                    "argument\n"},
        RefusedCase{"UnquotedBytes", UnquotedRootPortBytes(),
                    "hpcpad devpath: each argument is one whole path, and these 22 are one byte "
                    "each: quote the bytes of a path as one argument, hpcpad devpath \"02 01 0C "
                    "00 ...\"\n"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// One short argument is still a path, answered as one.
TEST(DevpathCommandTest, OneByteAloneIsAPathThatIsTooShort) {
  Outcome run = Devpath({"7F"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("argument 1: the 1 bytes at offset 0 are too few"), std::string::npos)
      << run.err;
}

}  // namespace
