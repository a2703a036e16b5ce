// Texts of the media nodes that name a place on a medium or in firmware:
// hard-drive partition, CD-ROM boot entry, file path, media protocol,
// firmware volume and file, and relative offset range.
#include "devpath/node_formatters.h"
#include "devpath/node_text_pieces.h"
#include "include/byte_access.h"

namespace {

constexpr UINTN kHdPartitionNumber = 4;  // UINT32
constexpr UINTN kHdPartitionStart = 8;   // UINT64
constexpr UINTN kHdPartitionSize = 16;   // UINT64
constexpr UINTN kHdSignature = 24;       // 16 bytes
constexpr UINTN kHdSignatureType = 41;   // UINT8; the Partition Format at 40 is not shown
constexpr UINT8 kSignatureTypeMbr = 1;
constexpr UINT8 kSignatureTypeGuid = 2;
static_assert(kHardDriveMinimumLength == kHdSignatureType + sizeof(UINT8));

constexpr UINTN kCdromBootEntry = 4;  // UINT32; partition start and size not shown
static_assert(kCdromMinimumLength == kCdromBootEntry + sizeof(UINT32));

constexpr UINTN kFilePathName = 4;  // 16-bit characters to the end of the node
static_assert(kFilePathMinimumLength == kFilePathName);

constexpr UINTN kNodeGuid = 4;  // media protocol, firmware file and firmware volume
static_assert(kMediaProtocolMinimumLength == kNodeGuid + sizeof(EFI_GUID));
static_assert(kFvMinimumLength == kNodeGuid + sizeof(EFI_GUID));
static_assert(kFvFileMinimumLength == kNodeGuid + sizeof(EFI_GUID));

constexpr UINTN kOffsetStart = 8;  // UINT64; the Reserved UINT32 at 4 is not shown
constexpr UINTN kOffsetEnd = 16;   // UINT64
static_assert(kRelativeOffsetMinimumLength == kOffsetEnd + sizeof(UINT64));

// Appends the GUID at the node's first data byte inside the given template.
void AppendNodeGuid(TextBuffer* buffer, const CHAR8* format, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, format, NodeBytes(node) + kNodeGuid);
}

}  // namespace

// An unknown signature type is shown as a number with a 0 signature.
void HardDriveText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const UINT32 partition = ReadUint32(node, kHdPartitionNumber);
  const UINT8 signatureType = ReadUint8(node, kHdSignatureType);
  if (signatureType == kSignatureTypeMbr) {
    AppendText(buffer, "HD(%d,MBR,0x%08x,", partition, ReadUint32(node, kHdSignature));
  } else if (signatureType == kSignatureTypeGuid) {
    AppendText(buffer, "HD(%d,GPT,%g,", partition, NodeBytes(node) + kHdSignature);
  } else {
    AppendText(buffer, "HD(%d,%d,0,", partition, signatureType);
  }
  AppendText(buffer, "0x%lx,0x%lx)", ReadUint64(node, kHdPartitionStart),
             ReadUint64(node, kHdPartitionSize));
}

void CdromText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "CDROM(0x%x)", ReadUint32(node, kCdromBootEntry));
}

// The path name as it stands: it is an argument, never a format, so a "%" in
// it is shown unchanged. It ends at its first zero character or at the node's
// end.
void FilePathText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const NodeText name = WideTextInNode(node, kFilePathName);
  AppendText(buffer, "%.*s", name.Characters, name.Text);
}

void MediaProtocolText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendNodeGuid(buffer, "Media(%g)", node);
}

void FvText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendNodeGuid(buffer, "Fv(%g)", node);
}

void FvFileText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendNodeGuid(buffer, "FvFile(%g)", node);
}

void RelativeOffsetText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "Offset(0x%lx,0x%lx)", ReadUint64(node, kOffsetStart),
             ReadUint64(node, kOffsetEnd));
}
