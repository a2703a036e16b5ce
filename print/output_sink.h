// Where the print engine's characters go: a caller's buffer of 8-bit or
// 16-bit characters, or only a count.
#pragma once

#include "include/uefi_base.h"

// Counts every character and writes none; never full.
class CountingSink {
 public:
  bool Full() const { return false; }
  void Put(CHAR16) { ++count_; }
  void Fill(UINTN count, CHAR16) { count_ += count; }
  template <class TextView>
  void Copy(TextView, UINTN count) {
    count_ += count;
  }
  // The number of characters the text has.
  UINTN Finish() { return count_; }

 private:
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
    if (position_ < end_) Store(character);
  }

  void Fill(UINTN count, CHAR16 character) {
    for (UINTN i = Limit(count); i > 0; --i) Store(character);
  }

  template <class TextView>
  void Copy(TextView text, UINTN count) {
    count = Limit(count);
    for (UINTN i = 0; i < count; ++i) Store(text.At(i));
  }

  // Terminates the text (there is always room) and returns the number of
  // characters written before the terminator.
  UINTN Finish() {
    Store(0);
    return static_cast<UINTN>(position_ - start_) / kBytes - 1;
  }

 private:
  UINTN Limit(UINTN count) const {
    const UINTN room = static_cast<UINTN>(end_ - position_) / kBytes;
    return count < room ? count : room;
  }

  void Store(CHAR16 character) {
    position_[0] = static_cast<UINT8>(character);
    if (kBytes == 2) position_[1] = static_cast<UINT8>(character >> 8);
    position_ += kBytes;
  }

  UINT8* start_;
  UINT8* position_;
  UINT8* end_;
};
