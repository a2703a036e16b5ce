// The node formatters reached through the node text table. Each appends the
// text of one node with AppendText and never the separator. The walk calls a
// formatter only with a copy of a node at least as long as the fixed part its
// table row names, so fixed fields may be read directly; anything of variable
// length is bounded by the node's Length.
#pragma once

#include "devpath/text_buffer.h"
#include "include/efi_device_path.h"

using NodeFormatter = void (*)(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);

// Nodes without a row of their own, and the end of an instance.
void GenericNodeText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void EndInstanceText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);

// Hardware and ACPI nodes, and the vendor-defined node of all three types.
void PciText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void PcCardText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void MemoryMappedText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void VendorText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void ControllerText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void BmcText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void AcpiText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void AcpiExtendedText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void AcpiAdrText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);

// Messaging nodes.
void AtapiText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void ScsiText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void FibreText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void FibreExText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void SasExText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void NvmeText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void UfsText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void SdText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void EmmcText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void I1394Text(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void UsbText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void UsbWwidText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void LogicalUnitText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void UsbClassText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void SataText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void I2oText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void MacText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void Ipv4Text(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void Ipv6Text(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void InfinibandText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void UartText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void IscsiText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void VlanText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void DnsText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void UriText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void BluetoothText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void WifiText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void BluetoothLeText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);

// Shared by the IPv6 and DNS texts: 16 bytes as eight groups of four digits.
void Ipv6AddressText(TextBuffer* buffer, const UINT8* address);

// Media and BBS (legacy boot device) nodes.
void HardDriveText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void CdromText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void MediaProtocolText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void FilePathText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void FvText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void FvFileText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void RelativeOffsetText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void RamDiskText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void BbsText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
