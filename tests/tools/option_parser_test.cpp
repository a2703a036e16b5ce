// The one option parser every command reads its command line with: a small
// table of options of each kind, and the rules it holds them to.
#include "tools/commands/option_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/text/nearest_name.h"

namespace {

// One row for each way an option can behave: a flag (null value name), a single value, a
// repeatable value, and a required value that is also an output path. The expected synopsis, help
// and error texts below quote these rows word for word and in this order, so a changed row changes
// them too.
constexpr OptionSpec kRows[] = {
    {"--json", nullptr, "as JSON"},
    {"--efi", "IMAGE", "the image"},
    {"--plug", "PORT=DEVICE", "a device", kRepeatable},
    {"-o", "FILE", "the output", kRequired | kOutputPath},
};
constexpr OptionTable kTable = Options(kRows);

struct Parsed {
  bool ok;
  CommandLine line;
  std::string error;
};

// The usage string passed here comes back in parentheses in the messages for unknown options and
// for a missing required one.
Parsed Parse(const std::vector<std::string>& args) {
  Parsed parsed;
  parsed.ok = ParseCommandLine(args, kTable, "usage: t", &parsed.line, &parsed.error);
  return parsed;
}

TEST(OptionParser, ValuesFlagsOperandsAndOutputs) {
  Parsed p = Parse({"a", "--efi=x.efi", "--plug", "P=D=E", "--json", "--plug=Q=F", "-o", "-", "-",
                    "--", "--json", "-o"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.line.Has("--json"));
  EXPECT_EQ(p.line.Value("--efi"), "x.efi");
  // Only the first = of an argument parts name from value: --plug=Q=F gives Q=F, and the separate
  // argument P=D=E stays whole. Values keep command-line order.
  EXPECT_EQ(p.line.Values("--plug"), (std::vector<std::string>{"P=D=E", "Q=F"}));
  // A lone - is an operand, and after -- everything is.
  EXPECT_EQ(p.line.operands, (std::vector<std::string>{"a", "-", "--json", "-o"}));
  using Output = std::pair<std::string, std::string>;
  // Only options marked kOutputPath are listed, so --efi is absent although it has a value. This -
  // is the one after -o; the next one became an operand.
  EXPECT_EQ(p.line.Outputs(), (std::vector<Output>{{"-o", "-"}}));
  EXPECT_FALSE(p.line.help);
  // An option's value is the next argument whatever it looks like.
  Parsed dash = Parse({"-o", "--json"});
  ASSERT_TRUE(dash.ok) << dash.error;
  EXPECT_EQ(dash.line.Value("-o"), "--json");
  EXPECT_FALSE(dash.line.Has("--json"));
}

TEST(OptionParser, BrokenRules_AreOneLineEach) {
  // Every row but the last supplies -o, so a missing required option cannot be the error that is
  // reported instead of the one under test.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"-o", "a", "--jsno"}, "unknown option --jsno; did you mean --json? (usage: t)"},
      {{"-o", "a", "--sign"}, "unknown option --sign (usage: t)"},
      {{"-o", "a", "-x=1"}, "unknown option -x=1 (usage: t)"},
      {{"-o", "a", "--json=yes"}, "--json takes no value"},
      {{"-o", "a", "--help=me"}, "--help takes no value"},
      {{"-o", "a", "--efi"}, "--efi needs its value (--efi IMAGE)"},
      {{"-o", "a", "--efi="}, "--efi needs its value (--efi IMAGE)"},
      {{"-o", "a", "--efi", ""}, "--efi needs its value (--efi IMAGE)"},
      {{"-o", "a", "--efi", "x", "--efi=y"}, "--efi is given twice; one value at a time"},
      {{"-o", "a", "-o", "b"}, "-o is given twice; one value at a time"},
      {{"--json"}, "needs -o FILE (usage: t)"},
  };
  for (const auto& c : cases) {
    Parsed p = Parse(c.args);
    EXPECT_FALSE(p.ok) << c.error;
    EXPECT_EQ(p.error, c.error);
  }
}

// --help answers even without a required option or among other arguments.
TEST(OptionParser, HelpAnywhere_SkipsTheRequiredCheck) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-h"}, {"--help"}, {"x", "--json", "--help"}}) {
    Parsed p = Parse(args);
    // None of these command lines has -o, which would otherwise fail the parse.
    EXPECT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.line.help);
  }
}

TEST(OptionParser, SynopsisAndHelp_FollowTheTable) {
  EXPECT_EQ(OptionsSynopsis(kTable), "[--json] [--efi IMAGE] [--plug PORT=DEVICE]... -o FILE");
  // Descriptions start at column 18; --plug PORT=DEVICE is too long for that, so two spaces follow
  // it instead. The -h line is added without a row in the table.
  EXPECT_EQ(OptionsHelp(kTable),
            "  --json          as JSON\n"
            "  --efi IMAGE     the image\n"
            "  --plug PORT=DEVICE  a device; repeatable\n"
            "  -o FILE         the output\n"
            "  -h, --help      this text\n");
}

TEST(NearestName, PrefixOrFewEditsAndNoGuessWhenTied) {
  const std::vector<std::string> names = {"simulate", "advise", "import", "package", "platform"};
  EXPECT_EQ(NearestName("simulat", names), "simulate");
  // A unique prefix is enough, even with five letters missing; imoprt below is no prefix and
  // matches by its few edits.
  EXPECT_EQ(NearestName("sim", names), "simulate");
  EXPECT_EQ(NearestName("imoprt", names), "import");
  EXPECT_EQ(NearestName("p", names), "");  // package and platform
  EXPECT_EQ(NearestName("zzz", names), "");
}

}  // namespace
