// The samples of the tool's output in the README and docs/report.md are the
// tool's output: each ```text block that follows a line
// "<!-- sample: hpcpad ARGS -->" is compared with what the tool prints for
// ARGS, run in the source folder. A sample may start anywhere in the output;
// a sample line "..." stands for any number of output lines, and a line that
// ends in "..." for any line it begins; every other line must be an output
// line, in the same order.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/shell_run.h"

namespace {

const std::string kSource = HPCPAD_SOURCE_DIR;
const std::string kEllipsis = "...";

struct Sample {
  std::string file;
  size_t line = 0;
  std::string args;
  std::vector<std::string> lines;
};

std::vector<Sample> SamplesOf(const std::string& file) {
  std::ifstream in(kSource + "/" + file);
  static const std::regex kMarker("<!-- sample: hpcpad (.*) -->");
  std::vector<Sample> samples;
  std::string line;
  size_t number = 0;
  Sample* open = nullptr;
  bool inBlock = false;
  while (std::getline(in, line)) {
    ++number;
    std::smatch match;
    if (std::regex_match(line, match, kMarker)) {
      samples.push_back({file, number, match[1].str(), {}});
      open = &samples.back();
    } else if (open != nullptr && !inBlock && line == "```text") {
      inBlock = true;
    } else if (inBlock && line == "```") {
      inBlock = false;
      open = nullptr;
    } else if (inBlock) {
      open->lines.push_back(line);
    }
  }
  return samples;
}

std::vector<std::string> ToolOutput(const std::string& args) {
  std::string command = "cd " + kSource + " && " + HPCPAD_TOOL_PATH + " " + args + " 2>&1";
  std::vector<std::string> lines;
  std::istringstream in(RunShell(command).text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool LineMatches(const std::string& sample, const std::string& output) {
  if (sample.size() > kEllipsis.size() &&
      sample.compare(sample.size() - kEllipsis.size(), kEllipsis.size(), kEllipsis) == 0) {
    return output.rfind(sample.substr(0, sample.size() - kEllipsis.size()), 0) == 0;
  }
  return sample == output;
}

// The first sample line that the output does not give in order, or "".
std::string FirstMismatch(const std::vector<std::string>& sample,
                          const std::vector<std::string>& output) {
  size_t at = 0;
  bool skipping = true;
  for (const std::string& line : sample) {
    if (line == kEllipsis) {
      skipping = true;
      continue;
    }
    while (skipping && at < output.size() && !LineMatches(line, output[at])) ++at;
    if (at >= output.size() || !LineMatches(line, output[at])) return line;
    ++at;
    skipping = false;
  }
  return "";
}

TEST(DocSamples, AreTheToolsOutput) {
  size_t compared = 0;
  for (const char* file : {"README.md", "docs/report.md"}) {
    for (const Sample& sample : SamplesOf(file)) {
      SCOPED_TRACE(sample.file + ":" + std::to_string(sample.line) + ": hpcpad " + sample.args);
      ASSERT_FALSE(sample.lines.empty()) << "no ```text block after the marker";
      std::vector<std::string> output = ToolOutput(sample.args);
      std::string mismatch = FirstMismatch(sample.lines, output);
      std::string shown;
      for (const std::string& line : output) shown += line + "\n";
      EXPECT_EQ(mismatch, "") << "the tool prints:\n" << shown;
      ++compared;
    }
  }
  EXPECT_GE(compared, 3u);
}

}  // namespace
