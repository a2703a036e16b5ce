// Texts of the media nodes that name a place on a medium or in firmware:
// hard-drive partition, CD-ROM boot entry, file path, media protocol,
// firmware volume and file, and relative offset range.
#include "devpath/node_formatters.h"
#include "devpath/node_text_pieces.h"
#include "include/byte_access.h"
#include "print/text_view.h"

namespace {

constexpr UINTN kHdPartitionNumber = 4;  // UINT32
constexpr UINTN kHdPartitionStart = 8;   // UINT64
constexpr UINTN kHdPartitionSize = 16;   // UINT64
constexpr UINTN kHdSignature = 24;       // 16 bytes
constexpr UINTN kHdSignatureType = 41;   // UINT8; the Partition Format at 40 is not shown
constexpr UINT8 kSignatureTypeMbr = 1;
constexpr UINT8 kSignatureTypeGuid = 2;

constexpr UINTN kCdromBootEntry = 4;  // UINT32; partition start and size not shown

constexpr UINTN kFilePathName = 4;  // 16-bit characters to the end of the node

constexpr UINTN kNodeGuid = 4;  // media protocol, firmware file and firmware volume

constexpr UINTN kOffsetStart = 8;  // UINT64
constexpr UINTN kOffsetEnd = 16;   // UINT64

// Appends the GUID at the node's first data byte inside the given template.
void AppendNodeGuid(TextBuffer* buffer, const CHAR16* format,
                    const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, format, NodeBytes(node) + kNodeGuid);
}

}  // namespace

// HD(partition,MBR,signature,start,size) or HD(partition,GPT,GUID,start,size);
// an unknown signature type is shown as a number with a 0 signature.
void HardDriveText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const UINT32 partition = ReadUint32(node, kHdPartitionNumber);
  const UINT8 signatureType = ReadUint8(node, kHdSignatureType);
  if (signatureType == kSignatureTypeMbr) {
    AppendText(buffer, u"HD(%d,%s,0x%08x,", partition, u"MBR", ReadUint32(node, kHdSignature));
  } else if (signatureType == kSignatureTypeGuid) {
    AppendText(buffer, u"HD(%d,%s,%g,", partition, u"GPT", NodeBytes(node) + kHdSignature);
  } else {
    AppendText(buffer, u"HD(%d,%d,0,", partition, signatureType);
  }
  AppendText(buffer, u"0x%lx,0x%lx)", ReadUint64(node, kHdPartitionStart),
             ReadUint64(node, kHdPartitionSize));
}

// CDROM(boot entry).
void CdromText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, u"CDROM(0x%x)", ReadUint32(node, kCdromBootEntry));
}

// The path name as it stands: it is an argument, never a format, so a "%" in
// it is shown unchanged. It ends at its first zero character or at the node's
// end; that exact length is the precision, as the engine pads a shorter text.
// The engine reads 16-bit text byte by byte, so the name needs no alignment.
void FilePathText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const UINTN length = DevicePathNodeLength(node);
  const UINTN room = length > kFilePathName ? (length - kFilePathName) / 2 : 0;
  const UINT8* name = NodeBytes(node) + kFilePathName;
  const UINTN characters = TextLengthUpTo(WideText(name), room);
  AppendText(buffer, u"%.*s", characters,
             characters == 0 ? u"" : reinterpret_cast<const CHAR16*>(name));
}

// Media(protocol GUID).
void MediaProtocolText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendNodeGuid(buffer, u"Media(%g)", node);
}

// Fv(firmware volume name).
void FvText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendNodeGuid(buffer, u"Fv(%g)", node);
}

// FvFile(firmware file name).
void FvFileText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendNodeGuid(buffer, u"FvFile(%g)", node);
}

// Offset(start,end).
void RelativeOffsetText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, u"Offset(0x%lx,0x%lx)", ReadUint64(node, kOffsetStart),
             ReadUint64(node, kOffsetEnd));
}
