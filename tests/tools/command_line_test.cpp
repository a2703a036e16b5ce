// What every command shares on its command line: the command table behind
// --help and the dispatch, one set of rules for options, one way of naming a
// path in an error, and a failed standard output that is said and fails.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/tools/command_run.h"
#include "tools/commands/command_table.h"
#include "tools/commands/commands.h"

namespace {

// Runs commands against string streams and compares exit status, standard output and standard
// error with expected text. Tool goes through RunTool, so it covers the dispatch by command name
// as well as the command itself. Find and RunCommand skip the dispatch and call one command's
// function from kCommands directly. The full-disk test is the exception: it starts the built
// binary through a shell, because the failure it looks for comes after a command has returned.
// Cases sit in tables, and SCOPED_TRACE names the failing row in the larger ones.
const std::string kExamples = std::string(HPCPAD_SOURCE_DIR) + "/examples";

using Command = std::function<int(const std::vector<std::string>&, std::istream&, std::ostream&,
                                  std::ostream&)>;

// Brings the commands to one signature: the lambdas drop the input stream that simulate, platform
// and package do not take. There is no row for advise, so tests of it go through Tool or the built
// binary.
const struct {
  const char* name;
  Command run;
} kCommands[] = {
    {"simulate", [](const auto& args, auto&, auto& out,
                    auto& err) { return RunSimulateCommand(args, false, out, err); }},
    {"import", RunImportCommand},
    {"devpath", RunDevpathCommand},
    {"platform", [](const auto& args, auto&, auto& out,
                    auto& err) { return RunPlatformCommand(args, out, err); }},
    {"package", [](const auto& args, auto&, auto& out,
                   auto& err) { return RunPackageCommand(args, out, err); }},
};

// The input stream is empty, so a command that reads standard input meets the end of the input at
// once instead of waiting for a terminal.
CommandRun RunCommand(const Command& command, const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out, err;
  int status = command(args, in, out, err);
  return {status, out.str(), err.str()};
}

// The reference points into the static table and stays valid for the whole run. An unknown name
// throws, so a misspelt name in a test case shows as a failure with that name in it.
const Command& Find(const std::string& name) {
  for (const auto& command : kCommands) {
    if (name == command.name) return command.run;
  }
  throw std::logic_error("no command " + name);
}

// The whole tool as main runs it, with a standard input that is not a file.
CommandRun Tool(const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out, err;
  CommandIo io{in, out, err, false};
  int status = RunTool(args, io);
  return {status, out.str(), err.str()};
}

TEST(CommandTable, HelpListsEveryCommand_AndEachAnswersItsOwnHelp) {
  CommandRun help = Tool({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const CommandRow& command : CommandTable()) {
    SCOPED_TRACE(command.name);
    // UsageLine starts with "usage: ", which is cut off here because the help is searched for the
    // synopsis alone. The newline added in the search makes the synopsis end its line, so a longer
    // one does not match.
    std::string synopsis = UsageLine(command).substr(std::string("usage: ").size());
    EXPECT_NE(help.out.find(synopsis + "\n"), std::string::npos) << help.out;
    std::string summary = std::string(command.name) + " ";
    // Pads so that the summary starts ten characters after the name does. For "import" the text so
    // far is 7 long, giving 8 - 7 + 2 = 3 more spaces; for "simulate" it is 9, and the unsigned
    // sum wraps back to 1. A name of ten letters or more would wrap to a huge count and throw, so
    // a longer command name needs a wider column here and in the help.
    summary += std::string(8 - summary.size() + 2, ' ') + command.summary + "\n";
    EXPECT_NE(help.out.find("\n  " + summary), std::string::npos) << help.out;
    for (const char* flag : {"--help", "-h"}) {
      // The stray "x" stands before the flag to show that help wins over the other arguments:
      // platform refuses arguments, yet must answer with status 0 here.
      CommandRun run = Tool({command.name, "x", flag});
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, CommandHelp(command));
      EXPECT_EQ(run.err, "");
    }
  }
}

TEST(CommandTable, NoOrMistypedCommand_IsOneLineWithTheNearestNamed) {
  // Spelled out by hand instead of built from CommandTable, so adding, renaming or reordering a
  // command means changing this text too.
  const std::string commands =
      "(commands: simulate, advise, import, devpath, platform, package; hpcpad --help lists "
      "them)\n";
  // "simulat" is close enough to a command to get a suggestion, and its "--json" goes unmentioned
  // because the command is judged first. "--json" in the command's place is near no command, so
  // its message has no suggestion.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{}, "hpcpad: give a command " + commands},
      {{"simulat", "--json"},
       "hpcpad: unknown command simulat; did you mean simulate? " + commands},
      {{"--json"}, "hpcpad: unknown command --json " + commands},
  };
  for (const auto& c : cases) {
    CommandRun run = Tool(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.error);
  }
}

// Every command reads its line by the same rules: a wrong one is one line
// naming the command, and status 2.
TEST(CommandLine, WrongLines_AreOneLineAndStatusTwoInEveryCommand) {
  const std::string nvme = kExamples + "/devices/nvme.json";
  // errorStart is only the beginning of the expected line, cut where the rest is a long usage text
  // or a path that depends on the source folder. The row expecting '=/ relies on HPCPAD_SOURCE_DIR
  // being an absolute path.
  const struct {
    std::vector<std::string> args;
    std::string errorStart;
  } cases[] = {
      {{"simulate", "--svg", "a.svg", "--svg=b.svg"}, "hpcpad simulate: --svg is given twice"},
      {{"advise", "--svg", "a", "--svg", "b", "--plug", "P=D"}, "hpcpad advise: --svg is given"},
      {{"package", "x.efi", "-o", "a", "-o", "b"}, "hpcpad package: -o is given twice"},
      {{"import", "--chipset", "4", "--chipset=5", "-"}, "hpcpad import: --chipset is given"},
      {{"import", "--chipset=9", "-"}, "hpcpad import: --chipset needs a generation"},
      {{"simulate", "--plug", "PEG slot"}, "hpcpad simulate: --plug needs PORT=DEVICE, got"},
      {{"advise", "--plug=PEG slot"}, "hpcpad advise: --plug needs PORT=DEVICE, got 'PEG slot'"},
      {{"simulate", "--plug", "=" + nvme}, "hpcpad simulate: --plug needs PORT=DEVICE, got '=/"},
      {{"advise", "--plug", "PEG slot="}, "hpcpad advise: --plug needs PORT=DEVICE, got"},
      {{"simulate", "--plug", "PEG slot=" + nvme, "--plug", "PEG slot=" + nvme},
       "hpcpad simulate: --plug 'PEG slot': the port is given twice"},
      {{"advise", "--plug", "PEG slot=" + nvme, "--plug", "PEG slot=x"},
       "hpcpad advise: --plug 'PEG slot': the port is given twice"},
      // The same port by its name and by its address shows only after the boot.
      {{"simulate", "--plug", "PEG slot=" + nvme, "--plug", "0000:00:01.0=" + nvme},
       "hpcpad simulate: --plug '0000:00:01.0': the port is given twice (as 'PEG slot' before)"},
      {{"advise", "--plug", "PEG slot=" + nvme, "--plug", "0000:00:01.0=" + nvme},
       "hpcpad advise: --plug '0000:00:01.0': the port is given twice (as 'PEG slot' before)"},
      {{"advise"}, "hpcpad advise: needs --plug PORT=DEVICE or --match-firmware (usage: "},
      {{"advise", "--plug", "P=D", "a.json", "b.json"}, "hpcpad advise: one platform file at"},
      {{"devpath", "--json"}, "hpcpad devpath: unknown option --json (usage: hpcpad devpath"},
      {{"devpath"}, "hpcpad devpath: give one device path as hex per argument, or -"},
      {{"platform", "--json"}, "hpcpad platform: unknown option --json (usage: hpcpad platform)"},
      {{"platform", "x.json"}, "hpcpad platform: takes no arguments, got x.json"},
      {{"import", "--bogus", "-"}, "hpcpad import: unknown option --bogus (usage: hpcpad import"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errorStart);
    CommandRun run = Tool(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // rfind with position 0 can match only at the very start, so this is a "starts with" test.
    EXPECT_EQ(run.err.rfind(c.errorStart, 0), 0u) << run.err;
    // The first line break must also be the last character, which makes the error exactly one
    // line. On empty text both sides would be npos and agree; the prefix check above is what rules
    // that out.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

// --opt=value is --opt value, and -- ends the options, in every command.
TEST(CommandLine, EqualsAndDoubleDash_AreTheSameLine) {
  const std::string board = kExamples + "/default.json";
  const std::string plug = "PEG slot=" + kExamples + "/devices/nvme.json";
  // Each row holds two spellings of one command line. The trace below reads a[1], so the first
  // spelling needs at least two arguments.
  const struct {
    std::vector<std::string> a, b;
  } cases[] = {
      {{"advise", "--plug=" + plug}, {"advise", "--plug", plug}},
      {{"advise", "--plug", plug, "--", board}, {"advise", "--plug", plug, board}},
      {{"simulate", "--json", "--plug=" + plug}, {"simulate", "--json", "--plug", plug}},
      {{"simulate", "--", board}, {"simulate", board}},
      {{"devpath", "--", "7FFF0400"}, {"devpath", "7FFF0400"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a[0] + " " + c.a[1]);
    CommandRun a = Tool(c.a), b = Tool(c.b);
    EXPECT_EQ(a.status, b.status) << a.err;
    // Two runs that fail alike would also agree with each other; requiring some output shows that
    // the line was really carried out.
    EXPECT_FALSE(a.out.empty());
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.err, b.err);
  }
}

TEST(CommandLine, HelpOfEveryCommand_IsItsUsageAndStatusZero) {
  for (const auto& command : kCommands) {
    for (const char* help : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(command.name) + " " + help);
      // Calls the command's function without the dispatch, so the function has to answer the help
      // flag itself when it is the only argument.
      CommandRun run = RunCommand(command.run, {help});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out.rfind(std::string("usage: hpcpad ") + command.name, 0), 0u) << run.out;
      EXPECT_EQ(run.err, "");
    }
  }
}

// A line break in a path or an argument is shown escaped, so the error
// stays one line, and every command quotes it alike.
TEST(CommandLine, PathsWithLineBreaks_StayOnTheErrorLine) {
  // The arguments hold a real line break, while the expected text holds a backslash and an n.
  // Quotes appear only around a name that needs escaping: in the two-input row a.txt stays bare
  // and the second name is quoted. The file rows count on /tmp/no\nfile, its .json twin and the
  // folder /x not existing.
  const struct {
    const char* command;
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {"import",
       {"/tmp/no\nfile"},
       "hpcpad import: cannot open \"/tmp/no\\nfile\" (No such file or directory)\n"},
      {"import", {"--x\ny"}, "hpcpad import: unknown option \"--x\\ny\" (usage: hpcpad import"},
      {"import",
       {"a.txt", "b\n.txt"},
       "hpcpad import: one input at a time (a.txt, then \"b\\n.txt\")\n"},
      {"simulate",
       {"/tmp/no\nfile.json"},
       "hpcpad simulate: cannot open \"/tmp/no\\nfile.json\" (No such file or directory)\n"},
      {"simulate",
       {"--dump", "/x/a\nb", kExamples + "/default.json"},
       "hpcpad simulate: cannot write \"/x/a\\nb\" (No such file or directory)\n"},
      {"package",
       {"/tmp/no\nfile", "-o", "x"},
       "hpcpad package: cannot open \"/tmp/no\\nfile\" (No such file or directory)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    CommandRun run = RunCommand(Find(c.command), c.args);
    // The rows mix wrong options with files that cannot be opened or written, so only failure as
    // such is required, not one particular status.
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

TEST(CommandLine, ImportChipsetTwice_IsRefused) {
  CommandRun run = RunCommand(Find("import"), {"--chipset", "4", "--chipset", "5", "-"});
  EXPECT_EQ(run.status, 2);
  // Compares the whole line, including the advice after the semicolon, which the table of wrong
  // lines leaves out by checking only the start.
  EXPECT_EQ(run.err, "hpcpad import: --chipset is given twice; one value at a time\n");
}

// Through the built tool, as a shell runs it: the text reaches standard
// output only when its buffer is written, so a full disk shows after the
// command has returned.
TEST(CommandLine, FullStandardOutput_IsOneLineAndStatusOne) {
  // Writes to /dev/full fail with "no space left on device", which stands in for a full disk.
  // Systems without that device skip the test.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not there to write to";
  // The process id keeps the files of test runs going on at the same time apart.
  std::string folder = ::testing::TempDir() + "/hpcpad-full-" + std::to_string(getpid());
  std::string lspci = folder + "-lspci.txt";
  std::string errors = folder + "-errors.txt";
  // Writes a dump first, in this process, so that the import row below has valid input and can
  // fail only at its output.
  ASSERT_EQ(RunCommand(Find("simulate"), {"--dump", lspci}).status, 0);
  const struct {
    const char* command;
    std::string args;
  } cases[] = {
      {"platform", ""},
      {"simulate", ""},
      {"simulate", "--json " + kExamples + "/switch-hierarchy.json"},
      {"import", "'" + lspci + "'"},
      {"devpath", "7FFF0400"},
      {"advise", "--plug 'PEG slot=" + kExamples + "/devices/nvme.json'"},
      {"--version", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    // The arguments are pasted in unquoted so that one string can hold several of them; a value
    // with a space, such as the PEG slot plug, brings its own quotes. The error file is truncated
    // by each run, so it holds the text of the latest case only.
    std::string line = std::string("'") + HPCPAD_TOOL_PATH + "' " + c.command + " " + c.args +
                       " >/dev/full 2>'" + errors + "'";
    // system returns a wait status, not an exit code, so it has to be checked with WIFEXITED
    // before WEXITSTATUS means anything.
    int status = std::system(line.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(errors);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, std::string("hpcpad ") + c.command +
                        ": cannot write standard output (No space left on device)\n");
  }
  std::remove(lspci.c_str());
  std::remove(errors.c_str());
}

}  // namespace
