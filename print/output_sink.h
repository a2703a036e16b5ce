// Where the print engine's characters go: a caller's buffer of 8-bit or
// 16-bit characters, or only a count.
#pragma once

#include "include/uefi_base.h"

// Counts every character and writes none; never full. A width or precision
// taken from an argument or a long digit string can ask for more characters
// than 64 bits count: the count then stays at its largest value instead of
// wrapping to a small number that a caller would size a buffer by.
class CountingSink {
 public:
  bool Full() const { return false; }
  void Put(CHAR16) { Add(1); }
  void Fill(UINTN count, CHAR16) { Add(count); }
  template <class TextView>
  void Copy(TextView, UINTN count) {
    Add(count);
  }
  // The number of characters the text has.
  UINTN Finish() { return count_; }

 private:
  void Add(UINTN count) {
    count_ = count > kLargestCount - count_ ? kLargestCount : count_ + count;
  }

  static constexpr UINTN kLargestCount = ~static_cast<UINTN>(0);
  UINTN count_ = 0;
};

// Stores characters of kBytes bytes each (low byte first) into a buffer of
// size characters, keeping the last one for the terminator. Characters past
// that end are dropped.
template <UINTN kBytes>
class WritingSink {
 public:
  WritingSink(VOID* buffer, UINTN size)
      : start_(static_cast<UINT8*>(buffer)),
        position_(start_),
        end_(start_ + (size - 1) * kBytes) {}

  bool Full() const { return position_ >= end_; }

  void Put(CHAR16 character) {
    if (position_ < end_) position_ = Store(position_, character);
  }

  // Fill and Copy work on a local position: the stores are byte stores, which
  // may alias anything, so a member position would be reloaded after each.
  void Fill(UINTN count, CHAR16 character) {
    UINT8* position = position_;
    for (UINTN i = Limit(count); i > 0; --i) position = Store(position, character);
    position_ = position;
  }

  template <class TextView>
  void Copy(TextView text, UINTN count) {
    count = Limit(count);
    UINT8* position = position_;
    for (UINTN i = 0; i < count; ++i) position = Store(position, text.At(i));
    position_ = position;
  }

  // Terminates the text (there is always room) and returns the number of
  // characters written before the terminator.
  UINTN Finish() {
    Store(position_, 0);
    return static_cast<UINTN>(position_ - start_) / kBytes;
  }

 private:
  UINTN Limit(UINTN count) const {
    const UINTN room = static_cast<UINTN>(end_ - position_) / kBytes;
    return count < room ? count : room;
  }

  static UINT8* Store(UINT8* position, CHAR16 character) {
    position[0] = static_cast<UINT8>(character);
    if (kBytes == 2) position[1] = static_cast<UINT8>(character >> 8);
    return position + kBytes;
  }

  UINT8* start_;
  UINT8* position_;
  UINT8* end_;
};
