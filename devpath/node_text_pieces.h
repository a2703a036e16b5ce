// Pieces of node text that several node formatters write the same way.
#pragma once

#include "devpath/text_buffer.h"
#include "include/efi_device_path.h"

// The node's bytes, its header included, for fields read by byte offset.
inline const UINT8* NodeBytes(const EFI_DEVICE_PATH_PROTOCOL* node) {
  return reinterpret_cast<const UINT8*>(node);
}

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
