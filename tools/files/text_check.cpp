/*
 * Checks text for a leading byte-order mark, then for its first NUL byte, and words the fault
 * found.
 */
#include "tools/files/text_check.h"

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

std::string TextFault(const std::string& text, size_t offset) {
  if (offset == 0 && text.rfind(kByteOrderMark, 0) == 0) {
    return "starts with a UTF-8 byte-order mark (EF BB BF): save it as UTF-8 without one";
  }
  size_t nul = text.find('\0');
  if (nul != std::string::npos) {
    // A line at offset 100 with a NUL at index 3 reports 103.
    return "a NUL byte at offset " + std::to_string(offset + nul) +
           " (from 0): not a text file, or a "
           "corrupt one";
  }
  return "";
}
