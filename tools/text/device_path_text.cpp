/*
 * Turns the raw bytes of a device path into UTF-8 text, or says in one line why it cannot. The
 * framing check walks the nodes first, because the converter is handed only a pointer and no byte
 * count. Its UTF-16 result is then copied into a string and its buffer freed.
 */
#include "tools/text/device_path_text.h"

#include "devpath/device_path_to_text.h"
#include "firmware/firmware_tables.h"
#include "firmware/memory.h"
#include "include/efi_device_path.h"
#include "sim/firmware/firmware.h"
#include "tools/text/hex_text.h"
#include "tools/text/shown_text.h"

namespace {

void AppendUtf8(std::string* out, uint32_t code) {
  // Expects a code point up to 10FFFF that is no surrogate, which Utf8 sees to. U+2026 takes the
  // three-byte branch and gives E2 80 A6.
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

// UTF-16 to UTF-8. A lone surrogate, and any character that would not show
// as itself (a file name may hold a line break or a terminal escape), becomes
// U+FFFD, so that every text stays on its one line and shows what it holds.
std::string Utf8(const CHAR16* text) {
  std::string out;
  for (const CHAR16* c = text; *c != 0; ++c) {
    uint32_t code = *c;
    // Reading c[1] stays within the text: at the last character it is the closing zero, which is
    // no low surrogate.
    if (IsHighSurrogate(code) && IsLowSurrogate(c[1])) {
      // The pair D83D DE00 gives 10000 + F400 + 200 = 1F600, all in hex.
      code = 0x10000 + ((code - 0xD800) << 10) + (c[1] - 0xDC00);
      ++c;
    } else if (IsHighSurrogate(code) || IsLowSurrogate(code) || IsInvisibleCharacter(code)) {
      code = kReplacement;
    }
    AppendUtf8(&out, code);
  }
  return out;
}

}  // namespace

// Returns an empty string when the bytes are exactly one path, closed by an End Entire node at
// their very end.
std::string DevicePathFramingError(const std::vector<uint8_t>& bytes) {
  size_t offset = 0;
  while (true) {
    size_t left = bytes.size() - offset;
    if (left == 0) {
      return "no End Entire node (7F FF 04 00) in the " + std::to_string(bytes.size()) +
             " bytes given";
    }
    std::string node = "node at byte offset " + std::to_string(offset);
    if (left < kDevicePathHeaderBytes) {
      return "the " + std::to_string(left) + " bytes at offset " + std::to_string(offset) +
             " are too few for a node header, and no End Entire node came before them";
    }
    const auto* header = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(&bytes[offset]);
    uint8_t type = header->Type;
    uint8_t subType = header->SubType;
    size_t length = DevicePathNodeLength(header);
    std::string kind = " (type " + HexText(type, 2) + ", subtype " + HexText(subType, 2) + ")";
    // A shorter Length would also stall the walk: with 0 the offset would never move. This test
    // and the next keep each step at 4 bytes or more and within the buffer.
    if (length < kDevicePathHeaderBytes) {
      return node + kind + " has Length " + std::to_string(length) +
             ", less than its 4-byte header";
    }
    if (length > left) {
      return node + kind + " has Length " + std::to_string(length) + " but only " +
             std::to_string(left) + " bytes are left";
    }
    // Only the End Entire subtype stops the walk; an end node of another subtype is stepped over
    // like any other node.
    if (type == END_DEVICE_PATH_TYPE && subType == END_ENTIRE_DEVICE_PATH_SUBTYPE) {
      if (length != kDevicePathHeaderBytes) {
        return "End Entire " + node + " has Length " + std::to_string(length) + ", not 4";
      }
      if (left != kDevicePathHeaderBytes) {
        return std::to_string(left - kDevicePathHeaderBytes) + " bytes follow the End Entire " +
               node;
      }
      return "";
    }
    offset += length;
  }
}

// On failure *text is left as it was; on success *error is empty.
bool DevicePathText(const std::vector<uint8_t>& bytes, std::string* text, std::string* error) {
  *error = DevicePathFramingError(bytes);
  if (!error->empty()) return false;
  // The converter allocates its text through the recorded system table.
  RecordSystemTable(Firmware().SystemTable());
  CHAR16* converted =
      DevicePathToText(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(bytes.data()));
  if (converted == nullptr) {
    *error = "the converter gave no text (too many nodes)";
    return false;
  }
  *text = Utf8(converted);
  // The converter's buffer belongs to this function, and is freed only after Utf8 has copied it.
  FreeBuffer(converted);
  return true;
}
