// Output files: compared with each other and with the inputs by the file
// they name however spelled, "-" as standard output, and staged so that a
// failed output leaves nothing behind; for every command that writes one.
#include "tools/files/output_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/command_run.h"
#include "tests/tools/shell_run.h"
#include "tools/commands/commands.h"

namespace {

const std::string kDevices = std::string(HPCPAD_SOURCE_DIR) + "/examples/devices/";

// An empty folder per test (tests run in parallel processes), holding a
// platform file, a device file and a folder "sub".
class OutputFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = ::testing::TempDir() + "/output-files-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ + "/sub");
    std::ofstream(Path("p.json")) << "{}";
    std::filesystem::copy_file(kDevices + "nvme.json", Path("d.json"));
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  // The same file, named relative to the current folder.
  std::string Relative(const std::string& name) const {
    return std::filesystem::relative(Path(name)).string();
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string folder_;
};

TEST_F(OutputFilesTest, SameFile_HoweverSpelled) {
  std::filesystem::create_hard_link(Path("p.json"), Path("hard.json"));
  std::filesystem::create_symlink("p.json", Path("soft.json"));
  std::filesystem::create_directory_symlink("sub", Path("link"));
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {Path("p.json"), Relative("p.json"), true},
      {Path("p.json"), Path("sub/../p.json"), true},
      {Path("p.json"), Path("hard.json"), true},
      {Path("p.json"), Path("soft.json"), true},
      // Not there yet: by the path, every folder that exists resolved.
      {Path("new.ffs"), Relative("new.ffs"), true},
      {Path("new.ffs"), Path("./new.ffs"), true},
      {Path("new.ffs"), Path("none/../new.ffs"), true},
      {Path("sub/new.ffs"), Path("link/new.ffs"), true},
      {"-", "-", true},
      {Path("p.json"), Path("d.json"), false},
      {Path("new.ffs"), Path("sub/new.ffs"), false},
      {Path("p.json"), Path("p.json.new"), false},
      {"-", Path("-"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " and " << c.b;
    EXPECT_EQ(SameFile(c.b, c.a), c.same) << c.b << " and " << c.a;
  }
}

// Each overwrote the input (or the other output) in place.
TEST_F(OutputFilesTest, AnOutputNamingAnInputOrAnotherOutput_IsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string line;
  };
  std::string plug = "PEG slot=" + Path("d.json");
  const Case cases[] = {
      {"DumpIsThePlatform",
       {"simulate", "--dump", Path("p.json"), Path("p.json")},
       "hpcpad simulate: --dump names the same file as the platform file (" + Path("p.json") +
           "); an output never replaces an input"},
      {"SvgIsThePlatformOtherwiseSpelled",
       {"simulate", "--svg", Path("sub/../p.json"), Relative("p.json")},
       "hpcpad simulate: --svg names the same file as the platform file (" + Relative("p.json") +
           ")..."},
      {"SvgIsTheDump",
       {"simulate", "--dump", Path("out"), "--svg", Path("./out"), Path("p.json")},
       "hpcpad simulate: --dump and --svg name the same file (" + Path("out") + ", " +
           Path("./out") + "); give each output its own"},
      {"SvgIsAPluggedDevice",
       {"simulate", "--plug", plug, "--svg", Path("d.json")},
       "hpcpad simulate: --svg names the same file as a --plug device file (" + Path("d.json") +
           ")..."},
      {"SvgIsTheImage",
       {"simulate", "--efi", Path("p.json"), "--svg", Path("p.json")},
       "hpcpad simulate: --svg names the same file as --efi..."},
      {"AdviseSvgIsThePlatform",
       {"advise", "--plug", plug, "--svg", Path("p.json"), Path("p.json")},
       "hpcpad advise: --svg names the same file as the platform file..."},
      {"AdviseSvgIsAPluggedDevice",
       {"advise", "--plug", plug, "--svg", Path("d.json")},
       "hpcpad advise: --svg names the same file as a --plug device file..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args(c.args.begin() + 1, c.args.end());
    std::ostringstream out, err;
    int status = c.args[0] == "simulate" ? RunSimulateCommand(args, false, out, err)
                                         : RunAdviseCommand(args, out, err);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(out.str(), "");
    std::string line = err.str();
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    std::string expected = c.line;
    if (expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0) {
      expected.resize(expected.size() - 3);
      EXPECT_EQ(line.rfind(expected, 0), 0u) << line;
    } else {
      EXPECT_EQ(line, expected + "\n");
    }
    EXPECT_EQ(Read("p.json"), "{}");
    EXPECT_EQ(Read("d.json").size(), std::filesystem::file_size(kDevices + "nvme.json"));
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"d.json", "p.json", "sub"}));
}

struct ShellRun {
  int status = -1;
  std::string err;
};

// Runs the tool through sh with its redirections; what it writes to standard
// error is kept.
ShellRun Tool(const std::string& arguments) {
  ShellRun run;
  // Standard error to the pipe first, so that the arguments' redirections
  // move standard output alone.
  ShellOutput shell = RunShell(std::string(HPCPAD_TOOL_PATH) + " 2>&1 " + arguments);
  run.status = shell.status;
  run.err = shell.text;
  return run;
}

// Standard output redirected to an input: the report was appended to the
// platform file (">>"), or the input read empty with no word why (">").
TEST_F(OutputFilesTest, StandardOutputRedirectedToAnInput_IsRefused) {
  std::ofstream(Path("board.txt")) << "00:1c.0 PCI bridge: x\n";
  std::string platform = Path("p.json"), lspci = Path("board.txt");
  struct Case {
    std::string arguments;
    std::string line;
  };
  const Case cases[] = {
      {"simulate " + platform + " >> " + platform,
       "hpcpad simulate: standard output names the same file as the platform file (" + platform +
           "); an output never replaces an input\n"},
      {"simulate --plug 'PEG slot=" + Path("d.json") + "' >> " + Path("d.json"),
       "hpcpad simulate: standard output names the same file as a --plug device file (" +
           Path("d.json") + "); an output never replaces an input\n"},
      {"import " + lspci + " >> " + Path("./board.txt"),
       "hpcpad import: standard output names the same file as the input (" + lspci +
           "); an output never replaces an input\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    ShellRun run = Tool(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.line);
  }
  EXPECT_EQ(Read("p.json"), "{}");
  EXPECT_EQ(Read("board.txt"), "00:1c.0 PCI bridge: x\n");
  EXPECT_EQ(Read("d.json").size(), std::filesystem::file_size(kDevices + "nvme.json"));
  ShellRun emptied = Tool("simulate " + platform + " > " + platform);
  EXPECT_EQ(emptied.status, 2);
  EXPECT_EQ(emptied.err.rfind("hpcpad simulate: standard output names the same file", 0), 0u)
      << emptied.err;
}

// "-" is standard output, which then holds that file instead of the report.
TEST_F(OutputFilesTest, Dash_IsStandardOutputInPlaceOfTheReport) {
  std::string plug = "PEG slot=" + Path("d.json");
  ASSERT_EQ(
      Simulate({"--plug", plug, "--svg", Path("board.svg"), "--dump", Path("dump.txt")}).status, 0);
  CommandRun svg = Simulate({"--plug", plug, "--svg", "-"});
  EXPECT_EQ(svg.status, 0) << svg.err;
  EXPECT_TRUE(svg.out == Read("board.svg")) << "the picture on standard output differs";
  CommandRun dump = Simulate({"--json", "--plug", plug, "--dump", "-", "--svg", Path("again.svg")});
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_TRUE(dump.out == Read("dump.txt")) << "the dump on standard output differs";
  EXPECT_TRUE(Read("again.svg") == Read("board.svg"));

  std::ostringstream out, err;
  EXPECT_EQ(RunAdviseCommand({"--plug", plug, "--svg", "-"}, out, err), 0) << err.str();
  EXPECT_EQ(out.str().rfind("<?xml", 0), 0u);
  EXPECT_EQ(out.str().find("Change"), std::string::npos);
}

// --dump and --svg were truncated in place: a failure after the first left
// it half-replaced. Both are put in place only when both are written.
TEST_F(OutputFilesTest, FailedOutput_LeavesTheOtherAsItWasAndNoTemporary) {
  std::ofstream(Path("board.svg")) << "old";
  CommandRun run = Simulate({"--svg", Path("board.svg"), "--dump", Path("none/dump.txt")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "hpcpad simulate: cannot write " + Path("none/dump.txt") +
                         " (No such file or directory)\n");
  EXPECT_EQ(Read("board.svg"), "old");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"board.svg", "d.json", "p.json", "sub"}));
}

}  // namespace
