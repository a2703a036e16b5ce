// Where the print engine's characters go: a caller's buffer of 8-bit or
// 16-bit characters, or only a count. The width is chosen at run time, so the
// engine is compiled once for every pairing of format and output width.
#pragma once

#include "include/uefi_base.h"
#include "print/text_view.h"

namespace print_engine {

class OutputSink {
 public:
  // Counts every character and stores none; never full. A width or precision
  // can ask for more characters than 64 bits count: the count then stays at
  // its largest value instead of wrapping to a small number that a caller
  // would size a buffer by.
  static OutputSink Counting() { return OutputSink(nullptr, nullptr, 0, true); }

  // Stores characters of 1 << wideShift bytes each (low byte first) into a
  // buffer of size characters, keeping the last one for the terminator.
  // Characters past that end are dropped.
  static OutputSink Writing(VOID* buffer, UINTN size, UINTN wideShift) {
    UINT8* start = static_cast<UINT8*>(buffer);
    return OutputSink(start, start + ((size - 1) << wideShift), wideShift, false);
  }

  bool Full() const { return !counting_ && position_ >= end_; }

  void Put(CHAR16 character) {
    Count(1);
    if (position_ < end_) position_ = Store(position_, character);
  }

  // Fill and Copy work on a local position (and end): the stores are byte
  // stores, which may alias anything, so a member would be reloaded after each.
  void Fill(UINTN count, CHAR16 character) {
    Count(count);
    UINT8* position = position_;
    for (UINTN i = Room(count); i > 0; --i) position = Store(position, character);
    position_ = position;
  }

  void Copy(TextView text, UINTN count) {
    Count(count);
    count = Room(count);
    UINT8* position = position_;
    if (text.WideShift == wideShift_) {
      // Same width: the characters' bytes as they are.
      position = CopyBytes(position, text.Bytes, count << wideShift_);
    } else {
      for (UINTN i = 0; i < count; ++i) position = Store(position, text.At(i));
    }
    position_ = position;
  }

  // Copies text up to its terminator, as Copy of all its characters would,
  // in one pass when writing: the copy stops at the terminator or where the
  // buffer is full, whichever comes first.
  void CopyTerminated(TextView text) {
    if (counting_) {
      Count(TextLengthUpTo(text, kLargestCount));
      return;
    }
    UINT8* position = position_;
    const UINT8* const end = end_;
    if (text.WideShift == 0 && wideShift_ == 0) {
      position = CopyUpToTerminator(position, end, text.Bytes);
    } else {
      for (UINTN i = 0; position < end; ++i) {
        const CHAR16 character = text.At(i);
        if (character == 0) break;
        position = Store(position, character);
      }
    }
    position_ = position;
  }

  // Counting: the number of characters the text has. Writing: terminates the
  // text (there is always room) and returns the characters before the
  // terminator.
  UINTN Finish() {
    if (counting_) return count_;
    Store(position_, 0);
    return static_cast<UINTN>(position_ - start_) >> wideShift_;
  }

 private:
  OutputSink(UINT8* start, UINT8* end, UINTN wideShift, bool counting)
      : start_(start), position_(start), end_(end), wideShift_(wideShift), counting_(counting) {}

  void Count(UINTN count) {
    if (counting_) count_ = count > kLargestCount - count_ ? kLargestCount : count_ + count;
  }

  UINTN Room(UINTN count) const {
    const UINTN room = static_cast<UINTN>(end_ - position_) >> wideShift_;
    return count < room ? count : room;
  }

  // Copies bytes up to the terminator or end, whichever comes first, and
  // returns the position after the last. While 8 bytes are left the end is
  // looked at once for the 8, so a byte costs a load, a test and a store.
  static UINT8* CopyUpToTerminator(UINT8* to, const UINT8* end, const UINT8* from) {
    for (; end - to >= 8; to += 8, from += 8) {
      for (UINTN i = 0; i < 8; ++i) {
        if (from[i] == 0) return to + i;
        to[i] = from[i];
      }
    }
    for (; to < end && *from != 0; ++to, ++from) *to = *from;
    return to;
  }

  // Copies eight bytes at a time, the last eight ending at the last byte (so
  // they may overlap the piece before); fewer than eight byte by byte.
  static UINT8* CopyBytes(UINT8* to, const UINT8* from, UINTN count) {
    UINT8* const end = to + count;
    if (count >= 8) {
      const UINT8* const fromEnd = from + count;
      for (; count > 8; count -= 8, to += 8, from += 8) CopyPiece<8>(to, from);
      CopyPiece<8>(end - 8, fromEnd - 8);
    } else {
      for (; count != 0; --count) *to++ = *from++;
    }
    return end;
  }

  template <UINTN kBytes>
  static UINT8* CopyPiece(UINT8* to, const UINT8* from) {
    __builtin_memcpy(to, from, kBytes);  // one unaligned load and store
    return to + kBytes;
  }

  UINT8* Store(UINT8* position, CHAR16 character) const {
    position[0] = static_cast<UINT8>(character);
    if (wideShift_ != 0) position[1] = static_cast<UINT8>(character >> 8);
    return position + (1 << wideShift_);
  }

  static constexpr UINTN kLargestCount = ~static_cast<UINTN>(0);
  UINT8* start_;
  UINT8* position_;
  UINT8* end_;
  UINTN wideShift_;
  UINTN count_ = 0;
  bool counting_;
};

}  // namespace print_engine
