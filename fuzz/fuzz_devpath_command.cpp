// hpcpad devpath on arbitrary text: lines read from standard input (the
// first input byte even) or arguments (odd), split at newlines. Whatever the
// text, the command must not crash, must answer every path in order with one
// line, a text on standard output or one error line on standard error naming
// that path, and must exit with 0 exactly when every path was good. Arguments
// of one byte each are the exception: one line saying how to quote them.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/commands/commands.h"

namespace {

constexpr size_t kMaxArguments = 16;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool IsBlank(const std::string& line) {
  for (char c : line) {
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Two or more arguments of one byte each (two hex digits among blanks): the
// command answers them with one line that says how to quote, status 2.
bool AllOneByte(const std::vector<std::string>& args) {
  if (args.size() < 2) return false;
  for (const std::string& arg : args) {
    size_t digits = 0;
    for (char c : arg) {
      if (IsHexDigit(c)) {
        ++digits;
      } else if (c != ' ' && c != '\t') {
        return false;
      }
    }
    if (digits != 2) return false;
  }
  return true;
}

// The paths the command must answer, by the name its error lines use.
std::vector<std::string> ExpectedSources(const std::vector<std::string>& args,
                                         const std::string& text, bool fromInput) {
  std::vector<std::string> sources;
  if (!fromInput) {
    for (size_t i = 0; i < args.size(); ++i) sources.push_back("argument " + std::to_string(i + 1));
    return sources;
  }
  std::vector<std::string> lines = Lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!IsBlank(line)) sources.push_back("line " + std::to_string(i + 1));
  }
  return sources;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInputScope scope;
  if (size == 0) return 0;
  const bool fromInput = (data[0] & 1) == 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<std::string> args;
  if (fromInput) {
    args = {"-"};
  } else {
    args = Lines(text);
    if (args.size() > kMaxArguments) args.resize(kMaxArguments);
    // Option words and "-" are the command's usage, not paths.
    for (const std::string& arg : args) {
      if (arg.empty() || arg[0] == '-') return 0;
    }
    if (args.empty()) return 0;
  }
  std::istringstream in(fromInput ? text : std::string());
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunDevpathCommand(args, in, out, err);

  if (!fromInput && AllOneByte(args)) {
    Require(status == 2 && out.str().empty(), "unquoted bytes were answered as paths");
    Require(Lines(err.str()).size() == 1, "unquoted bytes got more than one line");
    RequireNoLeaks("hpcpad devpath");
    return 0;
  }
  const std::vector<std::string> sources = ExpectedSources(args, text, fromInput);
  const std::vector<std::string> texts = Lines(out.str());
  const std::vector<std::string> errors = Lines(err.str());
  Require(texts.size() + errors.size() == sources.size(), "not one line per path");
  Require(!out.str().empty() || texts.empty(), "output without lines");
  // Error lines name failing paths in order; the other paths got the texts.
  size_t next = 0;
  for (const std::string& error : errors) {
    const std::string prefix = "hpcpad devpath: ";
    bool named = false;
    while (next < sources.size() && !named) {
      named = error.rfind(prefix + sources[next] + ": ", 0) == 0;
      ++next;
    }
    Require(named, "an error line names no path, or names them out of order");
  }
  Require(status == (errors.empty() ? 0 : 1), "exit status disagrees with the errors");
  RequireNoLeaks("hpcpad devpath");
  return 0;
}
