// The compiler may emit calls to memcpy, memmove and memset for structure
// copies and clears even in freestanding code. The image has no C library, so
// the core's own routines serve them.
#include "firmware/memory.h"

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
  return CopyBytes(destination, source, count);
}

void* memmove(void* destination, const void* source, size_t count) {
  return CopyBytes(destination, source, count);
}

void* memset(void* buffer, int value, size_t count) {
  if (value == 0) return ZeroBytes(buffer, count);
  UINT8* to = static_cast<UINT8*>(buffer);
  while (count-- != 0) *to++ = static_cast<UINT8>(value);
  return buffer;
}

}  // extern "C"
