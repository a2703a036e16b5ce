#include "tools/lspci/lspci_parse.h"

#include <algorithm>
#include <map>
#include <regex>

#include "tools/files/text_check.h"
#include "tools/lspci/lspci_hex.h"
#include "tools/text/hex_text.h"

namespace {

// lspci writes no line near this long (its longest are -PP paths and
// names, a few hundred characters). A longer line is not its output: it is
// skipped unread, since the decoders' regular expressions recurse once per
// character and would exhaust the stack on a line of some tens of KiB.
constexpr size_t kMaxLineLength = 4096;

std::string OffsetText(size_t offset) {
  return HexText(offset, 2, HexPrefix::None, HexCase::Lower);
}

bool IsBlank(const std::string& line) {
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

// A line of lspci -t: "-[0000:00]-+-00.0" or "+-[0000:80]-...".
bool IsTreeLine(const std::string& line) {
  static const std::regex kTree(R"(^[ |\\+`-]*-\[[0-9a-fA-F]{4}:[0-9a-fA-F]{2}\]-)");
  return std::regex_search(line, kTree);
}

// Takes mail quoting off line: every leading ">" with one blank after it.
// Returns whether there was any.
bool TakeOffQuoting(std::string* line) {
  size_t at = 0;
  while (at < line->size() && (*line)[at] == '>') {
    ++at;
    if (at < line->size() && (*line)[at] == ' ') ++at;
  }
  if (at == 0) return false;
  line->erase(0, at);
  return true;
}

class Reader {
 public:
  Reader(LspciDump* dump, LspciError* error) : dump_(*dump), error_(*error) {}

  bool Line(size_t number, std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (TakeOffQuoting(&line)) ++dump_.quotedLines;
    if (IsBlank(line)) {
      inFunction_ = false;
      return true;
    }
    // A line too long ends the function as a blank line does, so that the
    // lines after it are not taken for the function's own.
    if (line.size() > kMaxLineLength) {
      inFunction_ = false;
      ++dump_.skippedLines;
      return true;
    }
    LspciAddress address;
    std::vector<LspciAddress> path;
    LspciText text;
    if (ParseFunctionHeader(line, &address, &path, &text)) {
      return FinishFunction() && StartFunction(number, address, std::move(path), std::move(text));
    }
    uint32_t offset = 0;
    if (inFunction_ && StartsAsHexLine(line, &offset)) {
      LspciFunction& function = dump_.functions.back();
      size_t expected = function.hex.size();
      if (offset == expected && expected < kHexExtendedBytes) return HexLine(number, line);
      if (!IsWholeHexDump(expected) && expected != 0) {
        return Fail(number, "expected the hex line at offset " + OffsetText(expected) + " of " +
                                AddressText(function.address, true) + ", got offset " +
                                OffsetText(offset));
      }
    }
    if (inFunction_) {
      ++dump_.functions.back().textLines;
      DecodeFunctionLine(line, &dump_.functions.back().text);
      return true;
    }
    ++dump_.skippedLines;
    if (IsTreeLine(line)) dump_.hasTreeLines = true;
    return true;
  }

  bool End(size_t lineCount) {
    dump_.lineCount = lineCount;
    if (!FinishFunction()) return false;
    if (dump_.functions.empty()) {
      std::string expected =
          "expected a function from lspci -vvv or lspci -xxxx, like "
          "\"00:1c.0 PCI bridge: ...\"";
      if (dump_.hasTreeLines) expected += " (lspci -t draws the tree only and names no registers)";
      // An empty file is reported at its line 1, as editors number it.
      return Fail(std::max<size_t>(lineCount, 1), "no PCI function in the file; " + expected);
    }
    bool headersOnly =
        std::all_of(dump_.functions.begin(), dump_.functions.end(),
                    [](const LspciFunction& f) { return f.hex.empty() && f.textLines == 0; });
    if (headersOnly) {
      return Fail(dump_.functions.front().line,
                  "the functions have header lines only, as lspci without -v or -x writes "
                  "them; expected their registers: run lspci -vvnn -xxx as root");
    }
    return true;
  }

 private:
  bool Fail(size_t line, std::string message) {
    error_.line = line;
    error_.message = std::move(message);
    return false;
  }

  bool StartFunction(size_t number, const LspciAddress& address, std::vector<LspciAddress> path,
                     LspciText text) {
    auto [it, inserted] = firstLine_.emplace(address, number);
    if (!inserted) {
      return Fail(number, AddressText(address, true) + " is given twice (first at line " +
                              std::to_string(it->second) + "); expected each function once");
    }
    LspciFunction function;
    function.address = address;
    function.path = std::move(path);
    function.line = number;
    function.text = std::move(text);
    dump_.functions.push_back(std::move(function));
    inFunction_ = true;
    return true;
  }

  bool HexLine(size_t number, const std::string& line) {
    std::array<uint8_t, kHexBytesPerLine> bytes{};
    std::string expected;
    if (!ReadHexLineBytes(line, &bytes, &expected)) return Fail(number, "expected " + expected);
    LspciFunction& function = dump_.functions.back();
    function.hex.insert(function.hex.end(), bytes.begin(), bytes.end());
    lastHexLine_ = number;
    return true;
  }

  // A dump that stopped short is reported at its last line.
  bool FinishFunction() {
    if (dump_.functions.empty()) return true;
    const LspciFunction& function = dump_.functions.back();
    if (function.hex.empty() || IsWholeHexDump(function.hex.size())) return true;
    return Fail(lastHexLine_, "the hex dump of " + AddressText(function.address, true) +
                                  " stops after offset " + OffsetText(function.hex.size() - 1) +
                                  "; expected it through offset 3f, ff or fff");
  }

  LspciDump& dump_;
  LspciError& error_;
  std::map<LspciAddress, size_t> firstLine_;
  bool inFunction_ = false;
  size_t lastHexLine_ = 0;
};

}  // namespace

bool ReadLspciOutput(std::istream& in, LspciDump* dump, LspciError* error) {
  *dump = LspciDump{};
  Reader reader(dump, error);
  std::string line;
  size_t number = 0;
  for (size_t offset = 0; std::getline(in, line); offset += line.size() + 1) {
    ++number;
    // A mark before a function's header would hide the header, and the
    // function with it; text after a NUL byte is not lspci's.
    if (std::string fault = TextFault(line, offset); !fault.empty()) {
      *error = LspciError{number, fault};
      return false;
    }
    if (!reader.Line(number, line)) return false;
  }
  return reader.End(number);
}
