// Device path text on arbitrary node bytes, framed so that the walk stays
// inside the input: every Length of 4 or more is clamped to what remains, and
// an End node follows the last node. Lengths below 4 and nodes shorter than
// their kind are kept: the converter must answer them itself. Every result is
// released, and nothing may stay allocated.
#include <cstdint>
#include <cstring>
#include <vector>

#include "devpath/device_path_to_text.h"
#include "firmware/memory.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr uint8_t kEndNode[4] = {0x7F, 0xFF, 0x04, 0x00};

std::vector<uint8_t> FramePath(const uint8_t* data, size_t size) {
  std::vector<uint8_t> path(data, data + size);
  size_t position = 0;
  while (position + 4 <= path.size()) {
    size_t length = path[position + 2] | (path[position + 3] << 8);
    if (length < 4) return path;  // the converter must stop here on its own
    size_t remaining = path.size() - position;
    if (length > remaining) {
      length = remaining;
      path[position + 2] = static_cast<uint8_t>(length);
      path[position + 3] = static_cast<uint8_t>(length >> 8);
    }
    if (path[position] == 0x7F && path[position + 1] == 0xFF) return path;
    position += length;
  }
  path.resize(position);
  path.insert(path.end(), kEndNode, kEndNode + 4);
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInputScope scope;
  StartFuzzInput();
  std::vector<uint8_t> path = FramePath(data, size);
  CHAR16* text = DevicePathToText(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path.data()));
  if (text != nullptr) FreeBuffer(text);
  RequireNoLeaks("DevicePathToText");
  return 0;
}
