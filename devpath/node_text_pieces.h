// Pieces of node text that several node formatters write the same way, and
// the texts that lie inside a node.
#pragma once

#include "devpath/text_buffer.h"
#include "include/efi_device_path.h"

// The node's bytes, its header included, for fields read by byte offset.
inline const UINT8* NodeBytes(const EFI_DEVICE_PATH_PROTOCOL* node) {
  return reinterpret_cast<const UINT8*>(node);
}

// A text inside a node: its characters before its first zero character or
// the end of its field, whichever comes first, and where it starts. Text
// points at an empty text when there are no characters, so it never points
// past the node. Print it with "%.*a" (8-bit) or "%.*s" (16-bit) and
// Characters as the precision: the engine pads a text shorter than its
// precision, and the node need not hold a terminator.
struct NodeText {
  UINTN Characters;
  const VOID* Text;
};

inline constexpr UINTN kToNodeEnd = ~static_cast<UINTN>(0);

// The 8-bit text at offset, in a field of fieldBytes bytes cut at the node's
// end.
NodeText NarrowTextInNode(const EFI_DEVICE_PATH_PROTOCOL* node, UINTN offset,
                          UINTN fieldBytes = kToNodeEnd);

// The 16-bit text at offset, in the whole characters before the node's end.
// The engine reads 16-bit text byte by byte, so it needs no alignment.
NodeText WideTextInNode(const EFI_DEVICE_PATH_PROTOCOL* node, UINTN offset);

// Appends count bytes from offset of the node, two upper-case digits each,
// without separators.
void AppendHexBytes(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node, UINTN offset,
                    UINTN count);

// Appends the text of a SAS Device Topology value: the link kind, or
// "NoTopology" or the raw value followed by three zero fields. Bits 0-3 are
// the link kind, 4 SATA, 5 external, 6 expanded, 7 reserved, 8-15 the drive
// bay counted from 0. Both SAS node kinds show it; the vendor-defined one
// follows it with a comma and its Reserved field.
void AppendSasTopology(TextBuffer* buffer, UINT16 topology);
