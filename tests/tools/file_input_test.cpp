// The tools' bounded reader: every kind of file ends within its limit, and
// each refusal is one line.
#include "tools/files/file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/commands/commands.h"

namespace {

const std::string kTooLarge = "is larger than 16777216 bytes";

// Names unique to this process: other test processes run at the same time.
std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "/" + name + "-" + std::to_string(getpid());
}

struct FileCase {
  const char* name;
  const char* path;     // null: a file of content in the temporary folder
  std::string content;  // of that file
  size_t limit;
  std::string error;  // empty: read whole; "@" stands for the path
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class ReadInputFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(ReadInputFileTest, ReadsWithinTheLimitOrSaysWhyNot) {
  const FileCase& c = GetParam();
  std::string path = c.path ? c.path : TempPath(c.name);
  if (!c.path) std::ofstream(path, std::ios::binary) << c.content;
  std::string bytes, error;
  bool read = ReadInputFile(path, c.limit, &bytes, &error);
  std::string expected = c.error;
  if (size_t at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, path);
  EXPECT_EQ(error, expected);
  EXPECT_EQ(read, c.error.empty());
  if (read) EXPECT_EQ(bytes, c.content);
  if (!c.path) std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadInputFileTest,
    ::testing::Values(FileCase{"Empty", nullptr, "", 10, ""},
                      FileCase{"ExactlyTheLimit", nullptr, "0123456789", 10, ""},
                      FileCase{"OneBytePastTheLimit", nullptr, "0123456789A", 10,
                               "@: is larger than 10 bytes"},
                      // Larger than one chunk of the read.
                      FileCase{"ManyChunks", nullptr, std::string(200000, 'x'), kMaxInputBytes, ""},
                      FileCase{"Missing", "/nonexistent/input", "", 10,
                               "cannot open /nonexistent/input (No such file or directory)"},
                      FileCase{"Directory", "/", "", 10, "/: is a directory"},
                      // A device without an end: the read stops one byte past the limit.
                      FileCase{"DevZero", "/dev/zero", "", kMaxInputBytes, "@: " + kTooLarge}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO has no size to check first; its writer sends more than the limit.
TEST(ReadInputFile, FifoPastTheLimitStops) {
  std::string path = TempPath("input-fifo");
  unlink(path.c_str());
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // Fits the pipe's buffer, so the writer finishes whether or not the reader
  // has stopped.
  std::thread writer([&] {
    int fd = open(path.c_str(), O_WRONLY);
    std::string bytes(4097, 'f');
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  });
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(ReadInputFile(path, 4096, &bytes, &error));
  EXPECT_EQ(error, path + ": is larger than 4096 bytes");
  writer.join();
  unlink(path.c_str());
}

TEST(ReadInputLines, HandsOnEachLineAndStopsPastTheLimit) {
  struct Case {
    std::string input;
    size_t limit;
    std::vector<std::string> lines;
    std::string error;
  };
  const Case cases[] = {
      {"a\nb\r\n\nlast", 100, {"a", "b\r", "", "last"}, ""},
      {"ab\ncd", 5, {"ab", "cd"}, ""},
      {"ab\ncd\nef", 5, {"ab"}, "standard input: is larger than 5 bytes"},
      {std::string(64, 'x'), 10, {}, "standard input: is larger than 10 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::istringstream in(c.input);
    std::vector<std::string> lines;
    std::string error;
    bool whole = ReadInputLines(
        in, "standard input", c.limit, [&](const std::string& line) { lines.push_back(line); },
        &error);
    EXPECT_EQ(whole, c.error.empty());
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(lines, c.lines);
  }
}

// Through the commands: an endless or wrong kind of input is one line and a
// failed status, quickly.
TEST(ToolInput, EndlessInputsAndDirectoriesAreOneLine) {
  const std::string directory = ::testing::TempDir();
  struct Case {
    std::vector<std::string> simulateArgs;
    std::string error;
  };
  const Case cases[] = {
      {{"/dev/zero"}, "hpcpad simulate: /dev/zero: " + kTooLarge + "\n"},
      {{directory}, "hpcpad simulate: " + directory + ": is a directory\n"},
      {{"--efi", directory}, "hpcpad simulate: " + directory + ": is a directory\n"},
      {{"--efi", "/dev/zero"}, "hpcpad simulate: /dev/zero: " + kTooLarge + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.simulateArgs.back());
    std::ostringstream out, err;
    EXPECT_EQ(RunSimulateCommand(c.simulateArgs, false, out, err), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), c.error);
  }

  std::ifstream zeros("/dev/zero", std::ios::binary);
  std::ostringstream out, err;
  EXPECT_EQ(RunDevpathCommand({"-"}, zeros, out, err), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "hpcpad devpath: standard input: " + kTooLarge + "\n");
}

}  // namespace
