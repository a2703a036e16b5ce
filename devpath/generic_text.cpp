// The text of nodes without a formatter of their own, and the end of an
// instance.
#include "devpath/node_formatters.h"
#include "devpath/node_text_pieces.h"
#include "devpath/node_text_table.h"

void GenericNodeText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const CHAR16* typeName = FindNodeTypeName(node->Type);
  if (typeName != nullptr) {
    AppendText(buffer, "%s(%d", typeName, node->SubType);
  } else {
    AppendText(buffer, "Path(%d,%d", node->Type, node->SubType);
  }
  // Whatever the node holds after its header, shown as raw bytes: the text
  // reads nothing beyond the node's own Length.
  UINT16 length = DevicePathNodeLength(node);
  if (length > kDevicePathHeaderBytes) {
    AppendText(buffer, ",");
    AppendHexBytes(buffer, node, kDevicePathHeaderBytes, length - kDevicePathHeaderBytes);
  }
  AppendText(buffer, ")");
}

// The walk writes no "/" before this text, nor after it.
void EndInstanceText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL*) {
  AppendText(buffer, ",");
}
