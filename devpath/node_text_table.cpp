#include "devpath/node_text_table.h"

// Searched in order, first match wins; the vendor formatter serves the
// hardware, messaging and media vendor rows alike.
constexpr NodeTextRow NodeTextTable[] = {
    {HARDWARE_DEVICE_PATH, 1, PciText, kPciMinimumLength},
    {HARDWARE_DEVICE_PATH, 2, PcCardText, kPcCardMinimumLength},
    {HARDWARE_DEVICE_PATH, 3, MemoryMappedText, kMemoryMappedMinimumLength},
    {HARDWARE_DEVICE_PATH, 4, VendorText, kVendorMinimumLength},
    {HARDWARE_DEVICE_PATH, 5, ControllerText, kControllerMinimumLength},
    {HARDWARE_DEVICE_PATH, 6, BmcText, kBmcMinimumLength},
    {ACPI_DEVICE_PATH, 1, AcpiText, kAcpiMinimumLength},
    {ACPI_DEVICE_PATH, 2, AcpiExtendedText, kAcpiExtendedMinimumLength},
    {ACPI_DEVICE_PATH, 3, AcpiAdrText, kAcpiAdrMinimumLength},
    {MESSAGING_DEVICE_PATH, 1, AtapiText, kAtapiMinimumLength},
    {MESSAGING_DEVICE_PATH, 2, ScsiText, kScsiMinimumLength},
    {MESSAGING_DEVICE_PATH, 3, FibreText, kFibreMinimumLength},
    {MESSAGING_DEVICE_PATH, 21, FibreExText, kFibreExMinimumLength},
    {MESSAGING_DEVICE_PATH, 22, SasExText, kSasExMinimumLength},
    {MESSAGING_DEVICE_PATH, 23, NvmeText, kNvmeMinimumLength},
    {MESSAGING_DEVICE_PATH, 25, UfsText, kUfsMinimumLength},
    {MESSAGING_DEVICE_PATH, 26, SdText, kSdMinimumLength},
    {MESSAGING_DEVICE_PATH, 29, EmmcText, kEmmcMinimumLength},
    {MESSAGING_DEVICE_PATH, 4, I1394Text, kI1394MinimumLength},
    {MESSAGING_DEVICE_PATH, 5, UsbText, kUsbMinimumLength},
    {MESSAGING_DEVICE_PATH, 16, UsbWwidText, kUsbWwidMinimumLength},
    {MESSAGING_DEVICE_PATH, 17, LogicalUnitText, kLogicalUnitMinimumLength},
    {MESSAGING_DEVICE_PATH, 15, UsbClassText, kUsbClassMinimumLength},
    {MESSAGING_DEVICE_PATH, 18, SataText, kSataMinimumLength},
    {MESSAGING_DEVICE_PATH, 6, I2oText, kI2oMinimumLength},
    {MESSAGING_DEVICE_PATH, 11, MacText, kMacMinimumLength},
    {MESSAGING_DEVICE_PATH, 12, Ipv4Text, kIpv4MinimumLength},
    {MESSAGING_DEVICE_PATH, 13, Ipv6Text, kIpv6MinimumLength},
    {MESSAGING_DEVICE_PATH, 9, InfinibandText, kInfinibandMinimumLength},
    {MESSAGING_DEVICE_PATH, 14, UartText, kUartMinimumLength},
    {MESSAGING_DEVICE_PATH, 10, VendorText, kVendorMinimumLength},
    {MESSAGING_DEVICE_PATH, 19, IscsiText, kIscsiMinimumLength},
    {MESSAGING_DEVICE_PATH, 20, VlanText, kVlanMinimumLength},
    {MESSAGING_DEVICE_PATH, 31, DnsText, kDnsMinimumLength},
    {MESSAGING_DEVICE_PATH, 24, UriText, kUriMinimumLength},
    {MESSAGING_DEVICE_PATH, 27, BluetoothText, kBluetoothMinimumLength},
    {MESSAGING_DEVICE_PATH, 28, WifiText, kWifiMinimumLength},
    {MESSAGING_DEVICE_PATH, 30, BluetoothLeText, kBluetoothLeMinimumLength},
    {MEDIA_DEVICE_PATH, 1, HardDriveText, kHardDriveMinimumLength},
    {MEDIA_DEVICE_PATH, 2, CdromText, kCdromMinimumLength},
    {MEDIA_DEVICE_PATH, 3, VendorText, kVendorMinimumLength},
    {MEDIA_DEVICE_PATH, 5, MediaProtocolText, kMediaProtocolMinimumLength},
    {MEDIA_DEVICE_PATH, 4, FilePathText, kFilePathMinimumLength},
    {MEDIA_DEVICE_PATH, 7, FvText, kFvMinimumLength},
    {MEDIA_DEVICE_PATH, 6, FvFileText, kFvFileMinimumLength},
    {MEDIA_DEVICE_PATH, 8, RelativeOffsetText, kRelativeOffsetMinimumLength},
    {MEDIA_DEVICE_PATH, 9, RamDiskText, kRamDiskMinimumLength},
    {BBS_DEVICE_PATH, 1, BbsText, kBbsMinimumLength},
    {END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE, EndInstanceText,
     kEndInstanceMinimumLength},
    {0, 0, nullptr, 0},
};

constexpr NodeTypeNameRow NodeTypeNameTable[] = {
    {HARDWARE_DEVICE_PATH, u"HardwarePath"}, {ACPI_DEVICE_PATH, u"AcpiPath"},
    {MESSAGING_DEVICE_PATH, u"Msg"},         {MEDIA_DEVICE_PATH, u"MediaPath"},
    {BBS_DEVICE_PATH, u"BbsPath"},           {0, nullptr},
};

const NodeTextRow* FindNodeTextRow(UINT8 type, UINT8 subType) {
  for (const NodeTextRow* row = NodeTextTable; row->Formatter != nullptr; ++row) {
    if (row->Type == type && row->SubType == subType) return row;
  }
  return nullptr;
}

const CHAR16* FindNodeTypeName(UINT8 type) {
  for (const NodeTypeNameRow* row = NodeTypeNameTable; row->Name != nullptr; ++row) {
    if (row->Type == type) return row->Name;
  }
  return nullptr;
}
