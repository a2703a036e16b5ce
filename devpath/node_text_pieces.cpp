/*
 * Supplies shared helpers for node formatters: two readers that find text inside a node and two
 * writers that append to a TextBuffer. Each reader turns its offset into room left in the node,
 * then counts characters within that room, so a node without a terminator is not overrun. The
 * writers format through AppendText, whose failure state lives in the buffer.
 */
#include "devpath/node_text_pieces.h"

#include "include/byte_access.h"
#include "print/text_view.h"

namespace {

constexpr UINT16 kTopologyLinkMask = 0x0F;
constexpr UINT16 kTopologyReservedBit = 0x80;
constexpr UINT16 kTopologyPresentMask = kTopologyLinkMask | kTopologyReservedBit;
constexpr UINT16 kTopologyLinkWithoutBay = 1;
constexpr UINT16 kTopologyLinkLargest = 2;
constexpr UINT16 kTopologySataBit = 0x10;
constexpr UINT16 kTopologyExternalBit = 0x20;
constexpr UINT16 kTopologyExpandedBit = 0x40;
constexpr unsigned kTopologyBayShift = 8;

// Empty in either width: its first character is a zero byte and a zero
// 16-bit character alike.
const CHAR16 kEmptyText[] = u"";

// Room from offset to the node's end, in bytes, no more than fieldBytes.
UINTN FieldRoom(const EFI_DEVICE_PATH_PROTOCOL* node, UINTN offset, UINTN fieldBytes) {
  // The comparison comes first because the subtraction is unsigned: a node shorter than offset
  // would otherwise wrap to a huge room. Length 30 with offset 20 leaves 10, and a field of 8 cuts
  // that to 8.
  const UINTN length = DevicePathNodeLength(node);
  const UINTN room = length > offset ? length - offset : 0;
  return room < fieldBytes ? room : fieldBytes;
}

NodeText TextInNode(TextView text, UINTN room) {
  const UINTN characters = TextLengthUpTo(text, room);
  return {characters, characters == 0 ? kEmptyText : static_cast<const VOID*>(text.Bytes)};
}

}  // namespace

NodeText NarrowTextInNode(const EFI_DEVICE_PATH_PROTOCOL* node, UINTN offset, UINTN fieldBytes) {
  return TextInNode(NarrowText(NodeBytes(node) + offset), FieldRoom(node, offset, fieldBytes));
}

NodeText WideTextInNode(const EFI_DEVICE_PATH_PROTOCOL* node, UINTN offset) {
  // Halving turns bytes into characters and drops an odd last byte: 11 bytes hold 5 characters.
  return TextInNode(WideText(NodeBytes(node) + offset), FieldRoom(node, offset, kToNodeEnd) / 2);
}

void AppendHexBytes(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node, UINTN offset,
                    UINTN count) {
  for (UINTN i = 0; i < count; ++i) AppendText(buffer, "%02x", ReadUint8(node, offset + i));
}

void AppendSasTopology(TextBuffer* buffer, UINT16 topology) {
  const UINT16 link = topology & kTopologyLinkMask;
  // Bits 4-6 alone do not count as a topology, so 0x0050 still gives NoTopology.
  if ((topology & kTopologyPresentMask) == 0) {
    AppendText(buffer, "NoTopology,0,0,0");
    return;
  }
  if (link > kTopologyLinkLargest || (topology & kTopologyReservedBit) != 0) {
    AppendText(buffer, "0x%x,0,0,0", topology);
    return;
  }
  AppendText(buffer, "%a,%a,%a,", (topology & kTopologySataBit) != 0 ? "SATA" : "SAS",
             (topology & kTopologyExternalBit) != 0 ? "External" : "Internal",
             (topology & kTopologyExpandedBit) != 0 ? "Expanded" : "Direct");
  if (link == kTopologyLinkWithoutBay) {
    AppendText(buffer, "0");
  } else {
    // The bay is stored from 0 and shown from 1: 0x0342 prints SAS,Internal,Expanded,0x4. The sum
    // is done in int, so bay 0xFF becomes 0x100 without wrapping.
    AppendText(buffer, "0x%x", static_cast<UINT32>((topology >> kTopologyBayShift) + 1));
  }
}
