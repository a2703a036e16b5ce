// The node formatters the node text table names. Each appends the
// text of one node with AppendText and never the separator.
//
// Beside each formatter stands its minimum length: the end of the last fixed
// field it reads. The walk calls a formatter only with a copy of a node at
// least that long (a shorter one gets the generic text), so fixed fields may
// be read directly; anything of variable length is bounded by the node's
// Length. Each formatter's file ties its minimum length to its own field
// offsets with a static_assert.
#pragma once

#include "devpath/text_buffer.h"
#include "include/efi_device_path.h"

// Nodes without a row of their own, and the end of an instance.
void GenericNodeText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
void EndInstanceText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kEndInstanceMinimumLength = kDevicePathHeaderBytes;

// Hardware nodes, and the vendor-defined node of the hardware, messaging and
// media types.
void PciText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kPciMinimumLength = 6;
void PcCardText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kPcCardMinimumLength = 5;
void MemoryMappedText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kMemoryMappedMinimumLength = 24;
void VendorText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kVendorMinimumLength = 20;
void ControllerText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kControllerMinimumLength = 8;
void BmcText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kBmcMinimumLength = 13;

// ACPI nodes.
void AcpiText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kAcpiMinimumLength = 12;
void AcpiExtendedText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kAcpiExtendedMinimumLength = 16;
void AcpiAdrText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kAcpiAdrMinimumLength = 8;

// Messaging nodes of storage buses.
void AtapiText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kAtapiMinimumLength = 8;
void ScsiText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kScsiMinimumLength = 8;
void FibreText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kFibreMinimumLength = 24;
void FibreExText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kFibreExMinimumLength = 24;
void SasExText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kSasExMinimumLength = 24;
void NvmeText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kNvmeMinimumLength = 16;
void UfsText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kUfsMinimumLength = 6;
void SdText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kSdMinimumLength = 5;
void EmmcText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kEmmcMinimumLength = 5;
void I1394Text(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kI1394MinimumLength = 16;
void SataText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kSataMinimumLength = 10;
void LogicalUnitText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kLogicalUnitMinimumLength = 5;

// USB messaging nodes.
void UsbText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kUsbMinimumLength = 6;
void UsbWwidText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kUsbWwidMinimumLength = 10;
void UsbClassText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kUsbClassMinimumLength = 11;

// Network messaging nodes.
void MacText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kMacMinimumLength = 37;
void Ipv4Text(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kIpv4MinimumLength = 12;
void Ipv6Text(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kIpv6MinimumLength = 36;
void InfinibandText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kInfinibandMinimumLength = 48;
void IscsiText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kIscsiMinimumLength = 18;
void VlanText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kVlanMinimumLength = 6;
void DnsText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kDnsMinimumLength = 5;
void UriText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kUriMinimumLength = 4;

// Shared by the IPv6 and DNS texts: 16 bytes as eight groups of four digits.
void Ipv6AddressText(TextBuffer* buffer, const UINT8* address);

// Serial and wireless link messaging nodes.
void I2oText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kI2oMinimumLength = 8;
void UartText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kUartMinimumLength = 19;
void BluetoothText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kBluetoothMinimumLength = 10;
void WifiText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kWifiMinimumLength = 36;
void BluetoothLeText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kBluetoothLeMinimumLength = 11;

// Media nodes.
void HardDriveText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kHardDriveMinimumLength = 42;
void CdromText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kCdromMinimumLength = 8;
void MediaProtocolText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kMediaProtocolMinimumLength = 20;
void FilePathText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kFilePathMinimumLength = 4;
void FvText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kFvMinimumLength = 20;
void FvFileText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kFvFileMinimumLength = 20;
void RelativeOffsetText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kRelativeOffsetMinimumLength = 24;
void RamDiskText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kRamDiskMinimumLength = 38;

// The BBS (legacy boot device) node.
void BbsText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);
inline constexpr UINT16 kBbsMinimumLength = 8;
