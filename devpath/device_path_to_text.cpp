#include "devpath/device_path_to_text.h"

#include "devpath/node_text_table.h"
#include "devpath/pool_copies.h"
#include "firmware/memory.h"

namespace {

// No path the driver meets comes near this many nodes; a walk that gets this
// far is reading something that is not a device path and gives up.
constexpr UINTN kMaximumNodes = 1024;

const CHAR16 kEmptyText[] = u"";

NodeFormat FormatOf(const EFI_DEVICE_PATH_PROTOCOL* node) {
  const NodeTextRow* row = FindNodeTextRow(node->Type, node->SubType);
  if (row == nullptr || DevicePathNodeLength(node) < row->MinimumLength) return NodeFormat::Generic;
  return row->Format;
}

bool NeedsSeparator(const TextBuffer& buffer, NodeFormat format) {
  return buffer.TextLength != 0 && format != NodeFormat::EndInstance &&
         buffer.Text[buffer.TextLength - 1] != u',';
}

// Formats one node from a pool copy, so that a formatter never sees the
// caller's memory. Returns false when an allocation failed.
bool AppendNodeText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const NodeFormat format = FormatOf(node);
  if (NeedsSeparator(*buffer, format)) AppendText(buffer, "/");
  UINT16 length = DevicePathNodeLength(node);
  auto* copy = static_cast<EFI_DEVICE_PATH_PROTOCOL*>(DuplicateToPool(length, node));
  if (copy == nullptr) return false;
  FormatNode(format, buffer, copy);
  FreeBuffer(copy);
  return !buffer->OutOfMemory;
}

CHAR16* Abandon(TextBuffer* buffer) {
  if (buffer->Text != nullptr) FreeBuffer(buffer->Text);
  return nullptr;
}

// A path of its end node alone gives an empty string of its own, which the
// caller releases like any other result.
CHAR16* NewEmptyText() {
  return static_cast<CHAR16*>(DuplicateToPool(sizeof(kEmptyText), kEmptyText));
}

}  // namespace

CHAR16* DevicePathToText(const EFI_DEVICE_PATH_PROTOCOL* path) {
  if (path == nullptr) return nullptr;
  TextBuffer buffer = {nullptr, 0, 0, false};
  const UINT8* position = reinterpret_cast<const UINT8*>(path);
  for (UINTN count = 0;; ++count) {
    const auto* node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(position);
    if (IsEndEntireDevicePath(node)) break;
    UINT16 length = DevicePathNodeLength(node);
    if (length < kDevicePathHeaderBytes || count == kMaximumNodes) return Abandon(&buffer);
    if (!AppendNodeText(&buffer, node)) return Abandon(&buffer);
    position += length;
  }
  return buffer.Text != nullptr ? buffer.Text : NewEmptyText();
}
