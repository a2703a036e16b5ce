// hpcpad devpath: renders device paths given as hex bytes with the driver's
// own converter, one text per line.
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sim/boot/session.h"
#include "sim/firmware/firmware.h"
#include "tools/commands/command_line.h"
#include "tools/commands/command_table.h"
#include "tools/commands/commands.h"
#include "tools/files/file_input.h"
#include "tools/files/text_check.h"
#include "tools/text/device_path_text.h"
#include "tools/text/hex_text.h"

namespace {

constexpr const char* kPrefix = "hpcpad devpath: ";

}  // namespace

const CommandUsage kDevpathUsage = {
    {},
    "HEX... | -",
    "Each HEX is one device path as a firmware variable stores it: its nodes back\n"
    "to back, ending with the End Entire node 7F FF 04 00, as hex digits in either\n"
    "case. Blanks (spaces, tabs) may stand between bytes but not inside one;\n"
    "quote an argument that holds them.\n"
    "With -, one path per line is read from standard input; blank lines are\n"
    "skipped. Each path's text is printed on a line of its own, in order; a path\n"
    "that cannot be read gets one line on standard error instead, and the exit\n"
    "status is then 1. A wrong command line is one line and status 2.\n"
    "Example: hpcpad devpath \"02 01 0C 00 D0 41 03 0A 00 00 00 00 01 01 06 00 04 1C 7F FF 04 "
    "00\"\n"
    "prints PciRoot(0x0)/Pci(0x1C,0x4).\n",
    ""};

namespace {

using Bytes = std::vector<uint8_t>;

// The outcome of reading one path: its bytes, or what is wrong with it.
struct ReadResult {
  Bytes bytes;
  std::string error;  // empty when the path is good
};

constexpr const char* kBlanks = " \t";

std::string ShowCharacter(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x21 && u < 0x7F) return std::string("'") + c + "'";
  return "byte " + HexText(u, 2);
}

bool IsBlank(char c) { return std::string_view(kBlanks).find(c) != std::string_view::npos; }

// Reads pairs of hex digits; blanks may only stand between pairs. Character
// positions in messages count from 1, byte offsets from 0.
std::string ParseHex(const std::string& text, Bytes* bytes) {
  using Kind = HexBytesFault::Kind;
  HexBytesFault fault = ReadHexBytes(text, kBlanks, bytes);
  std::string where = "character " + std::to_string(fault.character + 1) + " (byte offset " +
                      std::to_string(bytes->size()) + ")";
  switch (fault.kind) {
    case Kind::None:
      return "";
    case Kind::BlankInsideByte:
      return "a blank at " + where + " splits a byte";
    case Kind::NotHexDigit:
      return ShowCharacter(text[fault.character]) + " at " + where + " is not a hex digit";
    case Kind::OddDigits:
      // Every character was a digit or a blank: the digits are the whole
      // bytes' and the one left over.
      return "odd number of hex digits (" + std::to_string(2 * bytes->size() + 1) +
             "): the byte at offset " + std::to_string(bytes->size()) + " has only one";
  }
  return "";
}

ReadResult ReadPath(const std::string& hex) {
  ReadResult result;
  result.error = ParseHex(hex, &result.bytes);
  if (result.error.empty()) result.error = DevicePathFramingError(result.bytes);
  return result;
}

// Renders one path, or reports why not. Returns whether the path was good.
bool RenderPath(const std::string& source, const std::string& hex, std::ostream& out,
                std::ostream& err) {
  ReadResult path = ReadPath(hex);
  std::string text;
  if (path.error.empty() && DevicePathText(path.bytes, &text, &path.error)) {
    out << text << "\n";
    return true;
  }
  err << kPrefix << source << ": " << path.error << "\n";
  return false;
}

// Two hex digits, blanks around them allowed.
bool IsOneByte(const std::string& arg) {
  size_t digits = 0;
  for (char c : arg) {
    if (HexDigitValue(c) >= 0) {
      ++digits;
    } else if (!IsBlank(c)) {
      return false;
    }
  }
  return digits == 2;
}

// Bytes copied from the report without quotes arrive as one argument each;
// no path is one byte long, so that case gets one line saying how to quote.
bool LooksLikeUnquotedBytes(const std::vector<std::string>& args) {
  if (args.size() < 2) return false;
  for (const std::string& arg : args) {
    if (!IsOneByte(arg)) return false;
  }
  return true;
}

bool IsBlankLine(const std::string& line) {
  for (char c : line) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

bool RenderStandardInput(std::istream& in, std::ostream& out, std::ostream& err) {
  bool allGood = true;
  size_t number = 0, offset = 0;
  std::string error;
  bool readWhole = ReadInputLines(
      in, "standard input", kMaxInputBytes,
      [&](std::string line) {
        ++number;
        std::string fault = TextFault(line, offset);
        offset += line.size() + 1;
        if (!fault.empty()) {
          // Said as every reader of a text file says it.
          err << kPrefix << "line " << number << ": " << fault << "\n";
          allGood = false;
          return;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (IsBlankLine(line)) return;
        allGood &= RenderPath("line " + std::to_string(number), line, out, err);
      },
      &error);
  if (!readWhole) err << kPrefix << error << "\n";
  return allGood && readWhole;
}

}  // namespace

int DevpathCommand(const CommandLine& line, CommandIo& io) {
  const std::vector<std::string>& args = line.operands;
  std::ostream& out = io.out;
  std::ostream& err = io.err;
  if (args.empty()) {
    return RefuseCommandLine(err, kPrefix,
                             "give one device path as hex per argument, or - (" +
                                 UsageLine(*FindCommand("devpath")) + ")");
  }
  bool readInput = args.size() == 1 && args[0] == "-";
  for (const std::string& arg : args) {
    if (arg == "-" && !readInput) {
      err << kPrefix << "- reads the paths from standard input and takes no other argument\n";
      return kExitUsage;
    }
  }
  if (LooksLikeUnquotedBytes(args)) {
    err << kPrefix << "each argument is one whole path, and these " << args.size()
        << " are one byte each: quote the bytes of a path as one argument, "
           "hpcpad devpath \"02 01 0C 00 ...\"\n";
    return kExitUsage;
  }

  // The converter allocates its text from the simulated firmware's pool.
  ResetSimulation();

  bool allGood = true;
  if (readInput) {
    allGood = RenderStandardInput(io.in, out, err);
  } else {
    for (size_t i = 0; i < args.size(); ++i) {
      allGood &= RenderPath("argument " + std::to_string(i + 1), args[i], out, err);
    }
  }
  out.flush();
  return allGood ? 0 : 1;
}
