// PENDING: placeholder definitions so that every folder links while its owner builds
// the real ones; each owner deletes its part, and this file goes when empty.
#include "devpath/node_formatters.h"

// Messaging nodes.
void AtapiText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
// NodeTextTable stores this function's address, so exactly one definition has to be linked. A
// replacement must keep both parameter types, because C++ would treat other types as a separate
// overload and leave the table's reference unresolved.
void ScsiText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void FibreText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void FibreExText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
// Serves messaging subtype 22 only. The SAS node that is identified by a vendor GUID goes through
// VendorText to SasText instead.
void SasExText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void NvmeText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void UfsText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void SdText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void EmmcText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void I1394Text(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void UsbText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void UsbWwidText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void LogicalUnitText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void UsbClassText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void SataText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void I2oText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void MacText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void Ipv4Text(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void Ipv6Text(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void InfinibandText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
// Serves messaging subtype 14. UART flow control is a vendor-defined node, so its text comes from
// FlowControlText by way of VendorText.
void UartText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void IscsiText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void VlanText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void DnsText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void UriText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void BluetoothText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void WifiText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void BluetoothLeText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
// Takes a pointer to raw address bytes rather than a node, so it does not fit the NodeFormatter
// shape used by its neighbours and has no row in NodeTextTable.
void Ipv6AddressText(TextBuffer*, const UINT8*) {}

// Media and BBS nodes.
void HardDriveText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void CdromText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void MediaProtocolText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void FilePathText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void FvText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void FvFileText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void RelativeOffsetText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
void RamDiskText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
// Reached through the single BBS row, subtype 1; other BBS subtypes find no row.
void BbsText(TextBuffer*, const EFI_DEVICE_PATH_PROTOCOL*) {}
