// The formatted print engine: a format string and arguments into 8-bit or
// 16-bit text in a caller's buffer, or only the count of its characters.
//
// Conversions: %d %u %x %X (hexadecimal, upper case always; X zero-fills to
// the width), %p (64-bit hexadecimal), %c (16-bit character), %s %S (16-bit
// string), %a (8-bit string), %g (EFI_GUID*), %t (EFI_TIME*), %r
// (EFI_STATUS), %% (a percent sign). Flags: - + space , (thousands) 0
// width . precision * (width or precision from the next argument) and l/L
// (64-bit argument; otherwise the low 32 bits of the slot). A line feed in
// the format is written as "\r\n".
#pragma once

#include "include/uefi_base.h"

// Caller flags: the only bits a caller sets.
inline constexpr UINTN kWideOutput = 0x40;   // two bytes per output character
inline constexpr UINTN kWideFormat = 0x100;  // the format has 16-bit characters
inline constexpr UINTN kCountOnly = 0x2000;  // count, write nothing

// Arguments as 64-bit slots, consumed in order. A conversion (or a '*') that
// finds no slot left reads 0, so a format with more conversions than
// arguments still has a defined text: a null pointer reads as null, a number
// as 0.
struct FormatArgumentList {
  const UINT64* Slots;
  UINTN Count;
};

// Formats into buffer, whose size counts characters of the output width,
// terminator included. Returns the number of characters written (terminator
// not counted), or with kCountOnly the number the text has; 0 with nothing
// written when the entry checks fail.
UINTN FormatWithArguments(VOID* Buffer, UINTN BufferSize, UINTN Flags, const VOID* Format,
                          FormatArgumentList Arguments);

// The engine's type-checked front end: integers and pointers are packed into
// 64-bit slots (signed values sign-extended); any other argument type fails
// to compile.
namespace format_slots {
template <class T>
UINT64 ToSlot(T value) = delete;
inline UINT64 ToSlot(bool value) { return value ? 1 : 0; }
inline UINT64 ToSlot(char value) { return static_cast<UINT64>(static_cast<INT64>(value)); }
inline UINT64 ToSlot(signed char value) { return static_cast<UINT64>(static_cast<INT64>(value)); }
inline UINT64 ToSlot(unsigned char value) { return value; }
inline UINT64 ToSlot(char16_t value) { return value; }
inline UINT64 ToSlot(short value) { return static_cast<UINT64>(static_cast<INT64>(value)); }
inline UINT64 ToSlot(unsigned short value) { return value; }
inline UINT64 ToSlot(int value) { return static_cast<UINT64>(static_cast<INT64>(value)); }
inline UINT64 ToSlot(unsigned int value) { return value; }
inline UINT64 ToSlot(long value) { return static_cast<UINT64>(value); }
inline UINT64 ToSlot(unsigned long value) { return value; }
inline UINT64 ToSlot(long long value) { return static_cast<UINT64>(value); }
inline UINT64 ToSlot(unsigned long long value) { return value; }
template <class T>
UINT64 ToSlot(T* pointer) {
  return reinterpret_cast<UINT64>(pointer);
}
inline UINT64 ToSlot(decltype(nullptr)) { return 0; }
}  // namespace format_slots

template <class... Arguments>
UINTN FormatWithFlags(VOID* buffer, UINTN bufferSize, UINTN flags, const VOID* format,
                      Arguments... arguments) {
  const UINT64 slots[sizeof...(Arguments) + 1] = {format_slots::ToSlot(arguments)..., 0};
  return FormatWithArguments(buffer, bufferSize, flags, format,
                             FormatArgumentList{slots, sizeof...(Arguments)});
}

// 16-bit format and output into a buffer of bufferBytes bytes.
template <class... Arguments>
UINTN FormatWide(CHAR16* buffer, UINTN bufferBytes, const CHAR16* format, Arguments... arguments) {
  return FormatWithFlags(buffer, bufferBytes / 2, kWideOutput | kWideFormat, format, arguments...);
}

// Writes character count times at position (2 bytes per character, low byte
// first, when bytesPerCharacter is 2; otherwise 1) and returns the new
// position. Writes nothing for a count of 0 or less, and only whole
// characters that end at or before end.
UINT8* FillCharacters(UINT8* position, const UINT8* end, INTN count, CHAR16 character,
                      UINTN bytesPerCharacter);

inline constexpr UINTN kMaximumTextLength = 1000000;

// 0 for a null or empty string; the characters before the terminator when at
// most 1,000,000; otherwise 1,000,001. Never reads more than 1,000,001.
UINTN WideLengthCapped(const CHAR16* text);
UINTN NarrowLengthCapped(const CHAR8* text);
