#include "tools/text/shown_text.h"

namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

}  // namespace

std::string ShownArgument(const std::string& text) {
  bool plain = !text.empty() && text.front() != ' ' && text.back() != ' ';
  for (unsigned char c : text) plain = plain && c >= kFirstPrintable && c < kDelete;
  return plain ? text : QuotedText(text);
}
