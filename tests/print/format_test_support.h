// Helpers shared by the print engine's tests: format into a roomy buffer in
// either character width, and check that counting agrees with writing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/format.h"

namespace print_test {

inline constexpr UINTN kRoomyBuffer = 512;
inline constexpr UINTN kSixteenBit = kWideOutput | kWideFormat;

// 8-bit text of a 16-bit literal that holds only ASCII, for readable checks.
inline std::string Ascii(const std::u16string& wide) {
  std::string narrow;
  for (char16_t c : wide) narrow.push_back(static_cast<char>(c));
  return narrow;
}

inline std::u16string Wide(const std::string& narrow) {
  std::u16string wide;
  for (char c : narrow) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return wide;
}

// Formats with 16-bit format and output, checks that the result is the
// written length and that a counting pass gives the same length, and returns
// the text.
inline std::u16string FormatSixteen(const std::u16string& format,
                                    const std::vector<UINT64>& slots) {
  std::vector<CHAR16> buffer(kRoomyBuffer, u'#');
  const FormatArgumentList arguments{slots.data(), slots.size()};
  const UINTN written =
      FormatWithArguments(buffer.data(), buffer.size(), kSixteenBit, format.c_str(), arguments);
  const std::u16string text(buffer.data());
  EXPECT_EQ(written, text.size()) << Ascii(format);
  EXPECT_EQ(FormatWithArguments(nullptr, 0, kSixteenBit | kCountOnly, format.c_str(), arguments),
            written)
      << "counting " << Ascii(format);
  return text;
}

// The same with 8-bit format and output.
inline std::string FormatEight(const std::string& format, const std::vector<UINT64>& slots) {
  std::vector<CHAR8> buffer(kRoomyBuffer, '#');
  const FormatArgumentList arguments{slots.data(), slots.size()};
  const UINTN written =
      FormatWithArguments(buffer.data(), buffer.size(), 0, format.c_str(), arguments);
  const std::string text(buffer.data());
  EXPECT_EQ(written, text.size()) << format;
  EXPECT_EQ(FormatWithArguments(nullptr, 0, kCountOnly, format.c_str(), arguments), written)
      << "counting " << format;
  return text;
}

inline UINT64 Signed(INT64 value) { return static_cast<UINT64>(value); }

template <class T>
UINT64 Slot(T* pointer) {
  return reinterpret_cast<UINT64>(pointer);
}

}  // namespace print_test
