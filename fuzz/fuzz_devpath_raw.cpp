// Device path text on node bytes whose Lengths stay exactly as they come. The
// input is copied into a buffer of exactly its own size, and kept only when
// its chain of nodes ends (an End node, or a Length below 4) inside that
// buffer, so AddressSanitizer sees any read past a node's Length, the walk's
// own bound, or the buffer.
#include <cstdint>
#include <cstring>
#include <memory>

#include "devpath/device_path_to_text.h"
#include "firmware/memory.h"
#include "fuzz/fuzz_support.h"

namespace {

bool ChainEndsInside(const uint8_t* path, size_t size) {
  size_t position = 0;
  while (position + 4 <= size) {
    size_t length = path[position + 2] | (path[position + 3] << 8);
    if (length < 4) return true;
    if (position + length > size) return false;
    if (path[position] == 0x7F && path[position + 1] == 0xFF) return true;
    position += length;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInputScope scope;
  if (!ChainEndsInside(data, size)) return 0;
  StartFuzzInput();
  std::unique_ptr<uint8_t[]> exact(new uint8_t[size]);
  std::memcpy(exact.get(), data, size);
  CHAR16* text = DevicePathToText(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(exact.get()));
  if (text != nullptr) FreeBuffer(text);
  RequireNoLeaks("DevicePathToText");
  return 0;
}
