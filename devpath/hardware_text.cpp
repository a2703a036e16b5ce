// Texts of the hardware nodes other than the vendor-defined one.
#include "devpath/node_formatters.h"
#include "include/byte_access.h"

namespace {

// Prints fixed-layout hardware nodes by reading each field at its byte offset from the node's
// start, where the first four bytes are the header. The formatters check no length themselves:
// FormatterFor sends a node below its kind's minimum to GenericNodeText. The static_asserts tie
// each minimum to the end of the last field read, so a changed offset cannot silently reach past
// it.
constexpr UINTN kPciFunctionOffset = 4;  // UINT8
constexpr UINTN kPciDeviceOffset = 5;    // UINT8
static_assert(kPciMinimumLength == kPciDeviceOffset + sizeof(UINT8));

constexpr UINTN kPcCardFunctionOffset = 4;  // UINT8
static_assert(kPcCardMinimumLength == kPcCardFunctionOffset + sizeof(UINT8));

constexpr UINTN kMemoryTypeOffset = 4;             // UINT32
constexpr UINTN kMemoryStartingAddressOffset = 8;  // UINT64
constexpr UINTN kMemoryEndingAddressOffset = 16;   // UINT64
static_assert(kMemoryMappedMinimumLength == kMemoryEndingAddressOffset + sizeof(UINT64));

constexpr UINTN kControllerNumberOffset = 4;  // UINT32
static_assert(kControllerMinimumLength == kControllerNumberOffset + sizeof(UINT32));

constexpr UINTN kBmcInterfaceTypeOffset = 4;  // UINT8
constexpr UINTN kBmcBaseAddressOffset = 5;    // UINT64, unaligned
static_assert(kBmcMinimumLength == kBmcBaseAddressOffset + sizeof(UINT64));

}  // namespace

void PciText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  // The node stores the function before the device, but the text names the device first: bytes 01
  // 02 give Pci(0x2,0x1).
  AppendText(buffer, "Pci(0x%x,0x%x)", ReadUint8(node, kPciDeviceOffset),
             ReadUint8(node, kPciFunctionOffset));
}

void PcCardText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "PcCard(0x%x)", ReadUint8(node, kPcCardFunctionOffset));
}

void MemoryMappedText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  // The l marks the 64-bit arguments; each conversion must match the width its read returns, or
  // the later arguments would be misread.
  AppendText(buffer, "MemoryMapped(0x%x,0x%lx,0x%lx)", ReadUint32(node, kMemoryTypeOffset),
             ReadUint64(node, kMemoryStartingAddressOffset),
             ReadUint64(node, kMemoryEndingAddressOffset));
}

void ControllerText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "Ctrl(0x%x)", ReadUint32(node, kControllerNumberOffset));
}

void BmcText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  // The address starts right after the one-byte type, at offset 5, so it is read through
  // ReadUint64 rather than a direct UINT64 load.
  AppendText(buffer, "BMC(0x%x,0x%lx)", ReadUint8(node, kBmcInterfaceTypeOffset),
             ReadUint64(node, kBmcBaseAddressOffset));
}
