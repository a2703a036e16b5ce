// hpcpad devpath: renders device paths given as hex bytes with the driver's
// own converter, one text per line.
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "devpath/device_path_to_text.h"
#include "firmware/firmware_tables.h"
#include "firmware/memory.h"
#include "sim/boot/session.h"
#include "sim/firmware/firmware.h"
#include "tools/commands.h"
#include "tools/file_input.h"

namespace {

constexpr const char* kUsage =
    "usage: hpcpad devpath HEX...\n"
    "       hpcpad devpath -\n"
    "Each HEX is one device path as a firmware variable stores it: its nodes back\n"
    "to back, ending with the End Entire node 7F FF 04 00, as hex digits in either\n"
    "case. Blanks (spaces, tabs) may stand between bytes but not inside one;\n"
    "quote an argument that holds them.\n"
    "With -, one path per line is read from standard input; blank lines are\n"
    "skipped. Each path's text is printed on a line of its own, in order; a path\n"
    "that cannot be read gets one line on standard error instead, and the exit\n"
    "status is then 1.\n";

// One type byte, one subtype byte and a two-byte Length that counts the header too.
constexpr size_t kNodeHeaderBytes = 4;
constexpr uint8_t kEndType = 0x7F;
constexpr uint8_t kEndEntireSubType = 0xFF;

using Bytes = std::vector<uint8_t>;

// The outcome of reading one path: its bytes, or what is wrong with it.
struct ReadResult {
  Bytes bytes;
  std::string error;  // empty when the path is good
};

// Keeps only the low eight bits and gives two digits: 0x7F becomes "7F", 4 becomes "04".
std::string HexByte(unsigned value) {
  const char* digits = "0123456789ABCDEF";
  return std::string{digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

std::string ShowCharacter(char c) {
  // Plain char may be signed; without the cast a byte such as 0xE9 would turn into a huge unsigned
  // value.
  unsigned char u = static_cast<unsigned char>(c);
  // Visible ASCII is quoted as it is. Control characters, the space, DEL and bytes from 0x80 up
  // are named by value, so that the message stays readable.
  if (u >= 0x21 && u < 0x7F) return std::string("'") + c + "'";
  return "byte 0x" + HexByte(u);
}

// The digit's value, 0 to 15, or -1 for any other character; ParseHex relies on the sign to tell
// them apart.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads pairs of hex digits; blanks may only stand between pairs. Character
// positions in messages count from 1, byte offsets from 0.
std::string ParseHex(const std::string& text, Bytes* bytes) {
  // Counted over the whole text beforehand, for the message about an odd number of digits.
  size_t digits = 0;
  for (char c : text) digits += HexValue(c) >= 0 ? 1 : 0;
  // The first digit of a pair that waits for its second, or -1 between bytes.
  int high = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    std::string where = "character " + std::to_string(i + 1) + " (byte offset " +
                        std::to_string(bytes->size()) + ")";
    if (IsBlank(c)) {
      // "7 F" is refused here, while "7F FF" passes because no digit is waiting when the blank
      // comes.
      if (high >= 0) return "a blank at " + where + " splits a byte";
      continue;
    }
    int value = HexValue(c);
    if (value < 0) return ShowCharacter(c) + " at " + where + " is not a hex digit";
    if (high < 0) {
      high = value;
    } else {
      // For "7F" high is 7 and value 15, so 7 << 4 | 15 gives 0x7F.
      bytes->push_back(static_cast<uint8_t>(high << 4 | value));
      high = -1;
    }
  }
  // A digit was left waiting: "7FF" has 3 digits, and the byte at offset 1 has only one.
  if (high >= 0) {
    return "odd number of hex digits (" + std::to_string(digits) + "): the byte at offset " +
           std::to_string(bytes->size()) + " has only one";
  }
  return "";
}

// The converter trusts every Length and needs the End Entire node, so the
// framing is checked here first: every node inside the bytes given, none
// shorter than its header, and the path closed by End Entire with nothing after.
std::string CheckFraming(const Bytes& bytes) {
  // Start of the current node. It never passes the end of the bytes, because a Length beyond left
  // is refused before it is added; the subtraction below therefore cannot wrap.
  size_t offset = 0;
  // Ends for any input: each turn returns or moves on by a Length of at least 4. A Length of 0
  // would otherwise loop for ever.
  while (true) {
    size_t left = bytes.size() - offset;
    // Reached when the nodes fill the bytes exactly without an End Entire, and at once for an
    // empty path.
    if (left == 0) {
      return "no End Entire node (7F FF 04 00) in the " + std::to_string(bytes.size()) +
             " bytes given";
    }
    std::string node = "node at byte offset " + std::to_string(offset);
    // Must come before the header is read, since the four index reads below need four bytes.
    if (left < kNodeHeaderBytes) {
      return "the " + std::to_string(left) + " bytes at offset " + std::to_string(offset) +
             " are too few for a node header, and no End Entire node came before them";
    }
    uint8_t type = bytes[offset];
    uint8_t subType = bytes[offset + 1];
    // Length is stored low byte first: 04 00 is 4, and 00 01 is 256.
    size_t length = bytes[offset + 2] | bytes[offset + 3] << 8;
    std::string kind = " (type 0x" + HexByte(type) + ", subtype 0x" + HexByte(subType) + ")";
    if (length < kNodeHeaderBytes) {
      return node + kind + " has Length " + std::to_string(length) +
             ", less than its 4-byte header";
    }
    if (length > left) {
      return node + kind + " has Length " + std::to_string(length) + " but only " +
             std::to_string(left) + " bytes are left";
    }
    // Both bytes must match. An end node with another subtype, such as End This Instance (7F 01),
    // is stepped over like any node, so a path of several instances passes.
    if (type == kEndType && subType == kEndEntireSubType) {
      if (length != kNodeHeaderBytes) {
        return "End Entire " + node + " has Length " + std::to_string(length) + ", not 4";
      }
      // The path must also end here: with 6 bytes left, 2 follow the End Entire node and the path
      // is refused.
      if (left != kNodeHeaderBytes) {
        return std::to_string(left - kNodeHeaderBytes) + " bytes follow the End Entire " + node;
      }
      return "";
    }
    offset += length;
  }
}

// Encodes one code point in one to four bytes: 0xE9 becomes C3 A9. Surrogates must be combined or
// replaced before the call, as they are not checked here.
void AppendUtf8(std::string* out, uint32_t code) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | code >> 6);
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | code >> 12);
    *out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | code >> 18);
    *out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

constexpr uint32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(uint32_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(uint32_t c) { return c >= 0xDC00 && c < 0xE000; }

// UTF-16 to UTF-8. A lone surrogate, and any control character (a file name
// may hold one), becomes U+FFFD, so that every text stays on its one line.
std::string Utf8(const CHAR16* text) {
  std::string out;
  // text must end in a zero unit. Looking at c[1] stays inside it, because c is not the terminator
  // and the terminator is no low surrogate.
  for (const CHAR16* c = text; *c != 0; ++c) {
    uint32_t code = *c;
    if (IsHighSurrogate(code) && IsLowSurrogate(c[1])) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (c[1] - 0xDC00);
      // Skips the low half, which would otherwise be taken for a lone surrogate in the next turn.
      ++c;
    } else if (IsHighSurrogate(code) || IsLowSurrogate(code) || code < 0x20 || code == 0x7F) {
      code = kReplacement;
    }
    AppendUtf8(&out, code);
  }
  return out;
}

ReadResult ReadPath(const std::string& hex) {
  ReadResult result;
  result.error = ParseHex(hex, &result.bytes);
  // Framing is checked only for text that parsed; bytes cut short by a hex error would give a
  // second, misleading message.
  if (result.error.empty()) result.error = CheckFraming(result.bytes);
  return result;
}

// Renders one path, or reports why not. Returns whether the path was good.
bool RenderPath(const std::string& source, const std::string& hex, std::ostream& out,
                std::ostream& err) {
  ReadResult path = ReadPath(hex);
  if (!path.error.empty()) {
    err << "hpcpad devpath: " << source << ": " << path.error << "\n";
    return false;
  }
  // The converter reads straight from path.bytes, which stays alive until the function returns.
  CHAR16* text =
      DevicePathToText(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path.bytes.data()));
  if (text == nullptr) {
    err << "hpcpad devpath: " << source << ": the converter gave no text (too many nodes)\n";
    return false;
  }
  out << Utf8(text) << "\n";
  // The text comes from the firmware pool and is released with FreeBuffer, once Utf8 has made its
  // own copy.
  FreeBuffer(text);
  return true;
}

// An empty line counts as blank too, as the loop finds nothing to object to.
bool IsBlankLine(const std::string& line) {
  for (char c : line) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

bool RenderStandardInput(std::istream& in, std::ostream& out, std::ostream& err) {
  bool allGood = true;
  size_t number = 0;
  std::string error;
  bool readWhole = ReadInputLines(
      in, kMaxInputBytes,
      [&](std::string line) {
        ++number;
        // Lines ended by CR LF would otherwise fail on the carriage return, which is neither a hex
        // digit nor a blank.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (IsBlankLine(line)) return;
        // The &= calls RenderPath whatever allGood holds, so one bad line does not stop those
        // after it.
        allGood &= RenderPath("line " + std::to_string(number), line, out, err);
      },
      &error);
  if (!readWhole) err << "hpcpad devpath: standard input: " << error << "\n";
  return allGood && readWhole;
}

}  // namespace

// Returns 0 when every path was rendered or help was asked for, 1 when a path or the input was
// bad, and 2 for a wrong command line. The arguments are judged before the simulation is touched.
int RunDevpathCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                      std::ostream& err) {
  bool readInput = args.size() == 1 && args[0] == "-";
  bool misplacedDash = false;
  // A dash is accepted only as the sole argument; beside other paths it is refused.
  for (const std::string& arg : args) misplacedDash |= arg == "-" && args.size() != 1;
  if (args.empty() || misplacedDash || (!readInput && args[0] == "--help")) {
    bool help = !args.empty() && args[0] == "--help";
    if (misplacedDash) err << "hpcpad devpath: - reads standard input and takes no other paths\n";
    (help ? out : err) << kUsage;
    return help ? 0 : 2;
  }

  // The converter allocates its text from the simulated firmware's pool.
  ResetSimulation();
  // Follows the reset, so that the table recorded is that of the firmware the conversions will
  // allocate from.
  RecordSystemTable(Firmware().SystemTable());

  bool allGood = true;
  if (readInput) {
    allGood = RenderStandardInput(in, out, err);
  } else {
    // Goes on after a bad path, so every argument gets either its text or its error line.
    for (size_t i = 0; i < args.size(); ++i) {
      allGood &= RenderPath("argument " + std::to_string(i + 1), args[i], out, err);
    }
  }
  out.flush();
  return allGood ? 0 : 1;
}
