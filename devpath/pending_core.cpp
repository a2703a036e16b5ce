// PENDING: placeholder definitions so that every folder links while its owner builds
// the real ones; each owner deletes its part, and this file goes when empty.
#include "devpath/device_path_to_text.h"
#include "devpath/node_formatters.h"

CHAR16* AppendTextWithArguments(TextBuffer* buffer, const CHAR16*, FormatArgumentList) {
  return buffer->Text;
}
CHAR16* DevicePathToText(const EFI_DEVICE_PATH_PROTOCOL*) { return nullptr; }
void GenericNodeText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void EndInstanceText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void PciText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void PcCardText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void MemoryMappedText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void VendorText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void ControllerText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void BmcText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void AcpiText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void AcpiExtendedText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void AcpiAdrText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
