// Every reader of a text file (platform files, device files as JSON or as
// lspci output, the importer's lspci output, devpath's lines) refuses in one line what is not
// text (a NUL byte, with its offset; a byte-order mark), JSON nested deeper
// than its format needs (before the JSON library builds it) and a key given
// twice at any depth; and a failed read of standard input is one line too.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sanitizer_build.h"
#include "tests/tools/shell_run.h"
#include "tools/commands/commands.h"
#include "tools/fit/device_file.h"
#include "tools/platform/platform_file.h"

namespace {

const std::string kBom = "\xEF\xBB\xBF";
const std::string kLspciEndpoint = "01:00.0 Non-Volatile memory controller: x\n";
const char kNul[] = "a NUL byte at offset ";
const char kMark[] = "starts with a UTF-8 byte-order mark (EF BB BF): save it as UTF-8 without one";

std::string WriteTemp(const std::string& name, const std::string& text) {
  std::string dir = ::testing::TempDir() + "/text-input-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

enum class Reader { Platform, Device, Import, Devpath };

struct TextCase {
  const char* name;
  Reader reader;
  std::string text;
  // After "NAME: " ("hpcpad import: -:", "hpcpad devpath: line "); "..."
  // stands for any text.
  std::string error;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// The reader's one line, and what comes before the fault in it.
std::string Refusal(const TextCase& c, std::string* prefix) {
  std::string error;
  if (c.reader == Reader::Platform) {
    PlatformSpec platform;
    *prefix = "p.json: ";
    EXPECT_FALSE(ParsePlatformText(c.text, "p.json", &platform, &error));
  } else if (c.reader == Reader::Device) {
    DeviceSpec device;
    std::string path = WriteTemp(std::string(c.name) + ".json", c.text);
    *prefix = path + ": ";
    EXPECT_FALSE(LoadDeviceFile(path, &device, &error));
  } else {
    std::istringstream in(c.text);
    std::ostringstream out, err;
    bool import = c.reader == Reader::Import;
    EXPECT_EQ(
        import ? RunImportCommand({"-"}, in, out, err) : RunDevpathCommand({"-"}, in, out, err), 1);
    EXPECT_EQ(out.str(), "");
    *prefix = import ? "hpcpad import: -:" : "hpcpad devpath: line ";
    error = err.str();
    EXPECT_EQ(error.back(), '\n');
    error.pop_back();
  }
  return error;
}

class TextFaultTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextFaultTest, IsRefusedInOneLine) {
  const TextCase& c = GetParam();
  std::string prefix;
  std::string error = Refusal(c, &prefix);
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  std::string expected = prefix + c.error;
  size_t gap = expected.find("...");
  if (gap == std::string::npos) {
    EXPECT_EQ(error, expected);
  } else {
    std::string start = expected.substr(0, gap), end = expected.substr(gap + 3);
    EXPECT_EQ(error.substr(0, start.size()), start);
    EXPECT_TRUE(error.size() >= start.size() + end.size() &&
                error.compare(error.size() - end.size(), end.size(), end) == 0)
        << error;
  }
}

const std::string kPlatformWithBars =
    R"({"pci": {"rootBridge0": [{"kind": "rootPort", "device": 1, "children": [
        {"kind": "endpoint", "device": 0, "bars": [{"index": 0, "index": 1}]}]}]}})";
const std::string kDeviceBar = R"({"functions": [{"kind": "endpoint", "bars": [
    {"index": 0, "type": "memory32", "size": 4096, "size": 8192}]}]})";

const TextCase kTextFaults[] = {
    {"PlatformNul", Reader::Platform, std::string(R"({"name": "a"})") + '\0' + R"(, "x": 1})",
     std::string(kNul) + "13 (from 0): not a text file, or a corrupt one"},
    {"PlatformMark", Reader::Platform, kBom + "{}", kMark},
    {"PlatformKeyTwiceAtTheTop", Reader::Platform, R"({"name": "a", "name": "b"})",
     "name: key given twice"},
    {"PlatformKeyTwiceInABar", Reader::Platform, kPlatformWithBars,
     "pci.rootBridge0[0].children[0].bars[0].index: key given twice"},
    {"PlatformDeepNesting", Reader::Platform, std::string(1000, '['),
     "[0][0][0]...: nested deeper than 132 objects and arrays, more than the format needs"},
    {"DeviceNul", Reader::Device, std::string(R"({"functions": [)") + '\0' + "]}",
     std::string(kNul) + "15 (from 0): not a text file, or a corrupt one"},
    {"DeviceMark", Reader::Device, kBom + R"({"functions": []})", kMark},
    {"DeviceMarkBeforeLspci", Reader::Device, kBom + kLspciEndpoint, kMark},
    {"DeviceNulInLspci", Reader::Device, kLspciEndpoint + '\0',
     std::string(kNul) + std::to_string(kLspciEndpoint.size()) + " (from 0)..."},
    {"DeviceKeyTwiceAtTheTop", Reader::Device, R"({"name": "a", "name": "b", "functions": []})",
     "name: key given twice"},
    {"DeviceKeyTwiceInABar", Reader::Device, kDeviceBar,
     "functions[0].bars[0].size: key given twice"},
    {"DeviceKeyTwiceInBelow", Reader::Device,
     R"({"functions": [{"include": "x.json", "below": {"a": [], "a": []}}]})",
     "functions[0].below.a: key given twice"},
    {"DeviceDeepNesting", Reader::Device, "{\"functions\": " + std::string(1000, '['),
     "functions[0][0]...: nested deeper than 194 objects and arrays, more than the format needs"},
    {"ImportMarkBeforeAHeader", Reader::Import, kBom + kLspciEndpoint, "1: " + std::string(kMark)},
    {"ImportNul", Reader::Import, kLspciEndpoint + "\tSubsystem: x" + '\0' + "\n",
     "2: " + std::string(kNul) + std::to_string(kLspciEndpoint.size() + 13) + " (from 0)..."},
    {"DevpathMark", Reader::Devpath, kBom + "7FFF0400\n", "1: " + std::string(kMark)},
    {"DevpathNul", Reader::Devpath, " \n7F" + std::string(1, '\0') + "FF0400\n",
     "2: " + std::string(kNul) + "4 (from 0)..."},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextFaultTest, ::testing::ValuesIn(kTextFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether the format's document states the limit an error line gives,
// "nested deeper than N objects": "nested at most N deep".
void ExpectDocumentStatesTheLimit(const std::string& document, const std::string& error) {
  const std::string lead = "nested deeper than ";
  size_t at = error.find(lead);
  ASSERT_NE(at, std::string::npos) << error;
  std::string limit =
      error.substr(at + lead.size(), error.find(' ', at + lead.size()) - at - lead.size());
  std::ifstream in(std::string(HPCPAD_SOURCE_DIR) + "/docs/" + document);
  std::string text(std::istreambuf_iterator<char>(in), {});
  for (char& c : text) c = c == '\n' ? ' ' : c;
  EXPECT_NE(text.find("nested at most " + limit + " deep"), std::string::npos)
      << document << " does not state the limit " << limit;
}

// The deepest nesting each format needs is read (the limit is no tighter
// than the format), one level more is refused by the limit, and the format's
// document states the limit.
TEST(TextInput, DeepestNestingTheFormatsNeed_IsReadAndOneMoreIsNot) {
  // 64 levels of functions, the last with a BAR.
  std::string platform = R"({"pci": {"rootBridge0": )";
  for (int level = 1; level < 64; ++level) {
    platform += R"([{"kind": "switchDownstream", "device": 0, "children": )";
  }
  const std::string bar = R"({"index": 0, "type": "memory32", "size": 4096})";
  std::string deepest = R"([{"kind": "endpoint", "device": 0, "bars": [)" + bar + "]}]";
  std::string closing;
  for (int level = 1; level < 64; ++level) closing += "}]";
  closing += "}}";
  PlatformSpec parsed;
  std::string error;
  EXPECT_TRUE(ParsePlatformText(platform + deepest + closing, "p.json", &parsed, &error)) << error;
  std::string deeper = R"([{"kind": "endpoint", "device": 0, "bars": [[)" + bar + "]]}]";
  EXPECT_FALSE(ParsePlatformText(platform + deeper + closing, "p.json", &parsed, &error));
  EXPECT_NE(error.find(": nested deeper than 132 objects"), std::string::npos) << error;
  ExpectDocumentStatesTheLimit("platform-format.md", error);

  // 63 bridges below the port, each reached through an include's "below",
  // which nests one more than "children", and 64 levels of functions: the
  // last with a BAR.
  std::string port = WriteTemp("port.json", R"({"functions": [
      {"kind": "switchDownstream", "name": "down"}]})");
  std::string device = R"({"functions": )";
  for (int level = 0; level < 63; ++level) {
    device += R"([{"include": ")" + port + R"(", "below": {"down": )";
  }
  std::string end;
  for (int level = 0; level < 63; ++level) end += "}}]";
  end += "}";
  DeviceSpec read;
  std::string endpoint = R"([{"kind": "endpoint", "bars": [)" + bar + "]}]";
  EXPECT_TRUE(LoadDeviceFile(WriteTemp("deepest.json", device + endpoint + end), &read, &error))
      << error;
  std::string deeperEndpoint = R"([{"kind": "endpoint", "bars": [[)" + bar + "]]}]";
  EXPECT_FALSE(
      LoadDeviceFile(WriteTemp("deeper.json", device + deeperEndpoint + end), &read, &error));
  EXPECT_NE(error.find(": nested deeper than 194 objects"), std::string::npos) << error;
  ExpectDocumentStatesTheLimit("device-format.md", error);
}

struct ShellRun {
  int status = -1;
  std::string err;
};

// Runs the tool with sh's redirections in its arguments (after the shell
// commands in before), standard error kept, standard output dropped unless
// they say otherwise.
ShellRun Tool(const std::string& arguments, const std::string& before = "") {
  ShellRun run;
  std::string command =
      before + std::string(HPCPAD_TOOL_PATH) + " " + arguments + " 2>&1 >/dev/null";
  ShellOutput shell = RunShell(command);
  run.status = shell.status;
  run.err = shell.text;
  return run;
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The largest platform file the reader takes, all of it "[": it was built
// array by array, 2.7 GiB and seconds before the refusal.
TEST(TextInput, SixteenMiBOfOpeningBrackets_AreRefusedAtOnceAndInLittleMemory) {
  std::string path = WriteTemp("brackets.json", std::string(size_t{16} << 20, '['));
  long before = PeakKiB();
  auto start = std::chrono::steady_clock::now();
  PlatformSpec platform;
  std::string error;
  EXPECT_FALSE(LoadPlatformFile(path, &platform, &error));
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_NE(error.find(": nested deeper than 132"), std::string::npos) << error.substr(0, 80);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 100);
  // The file's 16 MiB and a little more: the peak grows by what the read and
  // the parse hold at once.
  EXPECT_LT(PeakKiB() - before, 64 * 1024);
  // The tool itself, in 64 MiB of address space (a sanitizer's shadow
  // memory would not fit): one line, status 1, not std::bad_alloc.
  if (!kBuiltWithAddressSanitizer) {
    ShellRun run = Tool("simulate " + path, "ulimit -v 65536; ");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(": nested deeper than 132 objects"), std::string::npos)
        << run.err.substr(0, 200);
  }
  std::filesystem::remove(path);
}

// A failed read was taken as the end of the input: no output, status 0.
TEST(TextInput, FailedReadOfStandardInput_IsOneLineAndStatus1) {
  struct Case {
    const char* arguments;
    const char* line;
  };
  const Case cases[] = {
      {"devpath - < /", "hpcpad devpath: cannot read standard input (Is a directory)\n"},
      {"devpath - <&-", "hpcpad devpath: cannot read standard input (Bad file descriptor)\n"},
      {"import - < /", "hpcpad import: cannot read standard input (Is a directory)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    ShellRun run = Tool(c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.line);
  }
}

}  // namespace
