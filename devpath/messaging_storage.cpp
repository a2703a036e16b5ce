// Texts of the storage-bus messaging nodes: ATAPI, SCSI, Fibre Channel (and
// its byte-wise Ex form), SAS Ex, NVM Express namespace, UFS, SD, eMMC, 1394,
// SATA and the device logical unit.
#include "devpath/node_formatters.h"
#include "devpath/node_text_pieces.h"
#include "include/byte_access.h"

namespace {

// ATAPI: the Primary/Secondary and Slave/Master bytes before the LUN are not shown.
constexpr UINTN kAtapiLun = 6;  // UINT16
static_assert(kAtapiMinimumLength == kAtapiLun + sizeof(UINT16));

constexpr UINTN kScsiPun = 4;  // UINT16
constexpr UINTN kScsiLun = 6;  // UINT16
static_assert(kScsiMinimumLength == kScsiLun + sizeof(UINT16));

constexpr UINTN kFibreWwn = 8;   // UINT64
constexpr UINTN kFibreLun = 16;  // UINT64
// The Ex form keeps both as 8 bytes in wire order and shows them byte by byte.
constexpr UINTN kFibreIdentifierBytes = 8;
static_assert(kFibreMinimumLength == kFibreLun + sizeof(UINT64));
static_assert(kFibreExMinimumLength == kFibreLun + kFibreIdentifierBytes);

constexpr UINTN kSasExAddress = 4;              // 8 bytes
constexpr UINTN kSasExLun = 12;                 // 8 bytes
constexpr UINTN kSasExDeviceTopology = 20;      // UINT16
constexpr UINTN kSasExRelativeTargetPort = 22;  // UINT16
constexpr UINTN kSasExIdentifierBytes = 8;
static_assert(kSasExMinimumLength == kSasExRelativeTargetPort + sizeof(UINT16));

constexpr UINTN kNvmeNamespaceId = 4;  // UINT32
constexpr UINTN kNvmeEui64 = 8;        // 8 bytes, shown highest offset first
constexpr UINTN kNvmeEui64Bytes = 8;
static_assert(kNvmeMinimumLength == kNvmeEui64 + kNvmeEui64Bytes);

constexpr UINTN kUfsPun = 4;  // UINT8
constexpr UINTN kUfsLun = 5;  // UINT8
static_assert(kUfsMinimumLength == kUfsLun + sizeof(UINT8));

constexpr UINTN kSlotNumber = 4;  // UINT8, SD and eMMC
static_assert(kSdMinimumLength == kSlotNumber + sizeof(UINT8));
static_assert(kEmmcMinimumLength == kSlotNumber + sizeof(UINT8));

constexpr UINTN k1394Guid = 8;  // UINT64; the Reserved UINT32 at 4 is not shown
static_assert(kI1394MinimumLength == k1394Guid + sizeof(UINT64));

constexpr UINTN kSataHbaPort = 4;             // UINT16
constexpr UINTN kSataPortMultiplierPort = 6;  // UINT16
constexpr UINTN kSataLun = 8;                 // UINT16
static_assert(kSataMinimumLength == kSataLun + sizeof(UINT16));

constexpr UINTN kLogicalUnitLun = 4;  // UINT8
static_assert(kLogicalUnitMinimumLength == kLogicalUnitLun + sizeof(UINT8));

}  // namespace

void AtapiText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "Ata(0x%x)", ReadUint16(node, kAtapiLun));
}

void ScsiText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "Scsi(0x%x,0x%x)", ReadUint16(node, kScsiPun), ReadUint16(node, kScsiLun));
}

void FibreText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "Fibre(0x%lx,0x%lx)", ReadUint64(node, kFibreWwn),
             ReadUint64(node, kFibreLun));
}

void FibreExText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "FibreEx(0x");
  AppendHexBytes(buffer, node, kFibreWwn, kFibreIdentifierBytes);
  AppendText(buffer, ",0x");
  AppendHexBytes(buffer, node, kFibreLun, kFibreIdentifierBytes);
  AppendText(buffer, ")");
}

// The address and LUN are in wire order, shown byte by byte.
void SasExText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "SasEx(0x");
  AppendHexBytes(buffer, node, kSasExAddress, kSasExIdentifierBytes);
  AppendText(buffer, ",0x");
  AppendHexBytes(buffer, node, kSasExLun, kSasExIdentifierBytes);
  AppendText(buffer, ",0x%x,", ReadUint16(node, kSasExRelativeTargetPort));
  AppendSasTopology(buffer, ReadUint16(node, kSasExDeviceTopology));
  AppendText(buffer, ")");
}

// The EUI-64 is shown from its highest offset down.
void NvmeText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "NVMe(0x%x,", ReadUint32(node, kNvmeNamespaceId));
  for (UINTN i = kNvmeEui64Bytes; i > 0; --i) {
    AppendText(buffer, i == 1 ? "%02x" : "%02x-", ReadUint8(node, kNvmeEui64 + i - 1));
  }
  AppendText(buffer, ")");
}

void UfsText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "UFS(0x%x,0x%x)", ReadUint8(node, kUfsPun), ReadUint8(node, kUfsLun));
}

void SdText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "SD(0x%x)", ReadUint8(node, kSlotNumber));
}

void EmmcText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "eMMC(0x%x)", ReadUint8(node, kSlotNumber));
}

void I1394Text(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "I1394(%016lx)", ReadUint64(node, k1394Guid));
}

void SataText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "Sata(0x%x,0x%x,0x%x)", ReadUint16(node, kSataHbaPort),
             ReadUint16(node, kSataPortMultiplierPort), ReadUint16(node, kSataLun));
}

void LogicalUnitText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "Unit(0x%x)", ReadUint8(node, kLogicalUnitLun));
}
