/*
 * Turns the lines of a resource file into regions, a line's place in the text being its BAR index.
 * The form of each line is checked, even past barCount, and the regions gather in a local list
 * that reaches the caller only once the whole text has passed.
 */
#include "tools/live/sysfs_resource.h"

#include <cstdint>
#include <sstream>

#include "tools/text/hex_text.h"

namespace {

// The kernel's resource flags (include/linux/ioport.h) that tell a BAR's
// kind.
constexpr uint64_t kResourceIo = 0x00000100;
constexpr uint64_t kResourceMemory = 0x00000200;
constexpr uint64_t kResourcePrefetchable = 0x00002000;
constexpr uint64_t kResourceMemory64 = 0x00100000;

constexpr size_t kFieldsPerLine = 3;

// Exactly three "0x" numbers separated by single blanks.
bool ReadLine(const std::string& line, uint64_t (&fields)[kFieldsPerLine]) {
  size_t start = 0;
  for (size_t i = 0; i < kFieldsPerLine; ++i) {
    // The last field runs to the end of the line, so anything after the third number is parsed as
    // part of it.
    size_t end = i + 1 < kFieldsPerLine ? line.find(' ', start) : line.size();
    if (end == std::string::npos || !ParseHexNumber(line.substr(start, end - start), &fields[i])) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

bool ReadSysfsResource(const std::string& text, size_t barCount, std::vector<LspciRegion>* regions,
                       std::string* problem) {
  regions->clear();
  std::istringstream lines(text);
  std::string line;
  std::vector<LspciRegion> read;
  for (size_t index = 0; std::getline(lines, line); ++index) {
    uint64_t fields[kFieldsPerLine] = {};
    std::string where = "line " + std::to_string(index + 1);
    if (!ReadLine(line, fields)) {
      *problem = where + " is not three hexadecimal numbers \"0x<start> 0x<end> 0x<flags>\"";
      return false;
    }
    auto [start, end, flags] = fields;
    // A line with neither flag decodes nothing; skipping it leaves the indexes of later lines as
    // they are.
    if (index >= barCount || (flags & (kResourceIo | kResourceMemory)) == 0) continue;
    if (end < start) {
      *problem = where + " ends at " + HexText(end) + ", below its start " + HexText(start);
      return false;
    }
    LspciRegion region;
    region.index = static_cast<uint8_t>(index);
    region.io = (flags & kResourceIo) != 0;
    region.is64 = !region.io && (flags & kResourceMemory64) != 0;
    region.prefetchable = !region.io && (flags & kResourcePrefetchable) != 0;
    // The end is inclusive: 0xf0000000 to 0xf0003fff gives 0x4000 bytes.
    region.size = end - start + 1;
    read.push_back(region);
  }
  *regions = std::move(read);
  return true;
}
