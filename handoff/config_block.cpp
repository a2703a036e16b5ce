/*
 * Walks a config-block table by adding each block's own length to the offset, and checks reads of
 * a found block against the length fields of both block and table.
 */
#include "handoff/config_block.h"

#include "include/byte_access.h"
#include "include/efi_status.h"
#include "include/platform_layouts.h"

namespace {

UINTN TableLengthOf(const VOID* table) { return ReadUint16(table, kConfigBlockTableLengthOffset); }

}  // namespace

EFI_STATUS FindConfigBlock(const VOID* table, const EFI_GUID& guid, const UINT8** block) {
  const UINT8* base = static_cast<const UINT8*>(table);
  const UINTN tableLength = TableLengthOf(table);
  const UINTN blockCount = ReadUint16(table, kConfigBlockCountOffset);
  UINTN offset = kConfigBlockTableHeaderBytes;
  // Offsets stay below 36 + 65535 * 65535, far from overflow.
  for (UINTN n = 0; n < blockCount; ++n) {
    // Checked before the header is touched, so the GUID compare and the length read below stay
    // within TableLength.
    if (offset + kConfigBlockHeaderBytes > tableLength) return EFI_NOT_FOUND;
    const UINT8* candidate = base + offset;
    if (GuidsEqual(candidate + kConfigBlockGuidOffset, &guid)) {
      *block = candidate;
      return EFI_SUCCESS;
    }
    offset += ReadUint16(candidate, kConfigBlockLengthOffset);
  }
  return EFI_NOT_FOUND;
}

bool ConfigBlockHolds(const VOID* table, const UINT8* block, UINTN offset, UINTN width) {
  const UINTN blockStart = static_cast<UINTN>(block - static_cast<const UINT8*>(table));
  const UINTN end = offset + width;
  // With a block at 36, BlockLength 40 and TableLength 70, offset 32 and width 4 end at 36: inside
  // the block, but 72 is past the table.
  return end <= ReadUint16(block, kConfigBlockLengthOffset) &&
         blockStart + end <= TableLengthOf(table);
}

UINT8 ReadConfigBlockByte(const VOID* table, const UINT8* block, UINTN offset) {
  return ConfigBlockHolds(table, block, offset, 1) ? ReadUint8(block, offset) : 0;
}
