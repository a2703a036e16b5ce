/*
 * Maps a device path node's type and subtype to the formatter that writes it, and a type alone to
 * the name used in generic text. Both lookups are linear scans over constant tables that stop at a
 * row with a null pointer, so the tables need no stored count. A null result means no row matched.
 * The lookups do not look at the node itself: the row carries MinimumLength so that the code using
 * it can compare the node's length before calling Formatter.
 */
#include "devpath/node_text_table.h"

// Searched in order, first match wins; the vendor formatter serves the
// hardware, messaging and media vendor rows alike.
constexpr NodeTextRow NodeTextTable[] = {
    {HARDWARE_DEVICE_PATH, 1, kPciMinimumLength, PciText},
    {HARDWARE_DEVICE_PATH, 2, kPcCardMinimumLength, PcCardText},
    {HARDWARE_DEVICE_PATH, 3, kMemoryMappedMinimumLength, MemoryMappedText},
    {HARDWARE_DEVICE_PATH, 4, kVendorMinimumLength, VendorText},
    {HARDWARE_DEVICE_PATH, 5, kControllerMinimumLength, ControllerText},
    {HARDWARE_DEVICE_PATH, 6, kBmcMinimumLength, BmcText},
    {ACPI_DEVICE_PATH, 1, kAcpiMinimumLength, AcpiText},
    {ACPI_DEVICE_PATH, 2, kAcpiExtendedMinimumLength, AcpiExtendedText},
    {ACPI_DEVICE_PATH, 3, kAcpiAdrMinimumLength, AcpiAdrText},
    {MESSAGING_DEVICE_PATH, 1, kAtapiMinimumLength, AtapiText},
    {MESSAGING_DEVICE_PATH, 2, kScsiMinimumLength, ScsiText},
    {MESSAGING_DEVICE_PATH, 3, kFibreMinimumLength, FibreText},
    {MESSAGING_DEVICE_PATH, 21, kFibreExMinimumLength, FibreExText},
    {MESSAGING_DEVICE_PATH, 22, kSasExMinimumLength, SasExText},
    {MESSAGING_DEVICE_PATH, 23, kNvmeMinimumLength, NvmeText},
    {MESSAGING_DEVICE_PATH, 25, kUfsMinimumLength, UfsText},
    {MESSAGING_DEVICE_PATH, 26, kSdMinimumLength, SdText},
    {MESSAGING_DEVICE_PATH, 29, kEmmcMinimumLength, EmmcText},
    {MESSAGING_DEVICE_PATH, 4, kI1394MinimumLength, I1394Text},
    {MESSAGING_DEVICE_PATH, 5, kUsbMinimumLength, UsbText},
    {MESSAGING_DEVICE_PATH, 16, kUsbWwidMinimumLength, UsbWwidText},
    {MESSAGING_DEVICE_PATH, 17, kLogicalUnitMinimumLength, LogicalUnitText},
    {MESSAGING_DEVICE_PATH, 15, kUsbClassMinimumLength, UsbClassText},
    {MESSAGING_DEVICE_PATH, 18, kSataMinimumLength, SataText},
    {MESSAGING_DEVICE_PATH, 6, kI2oMinimumLength, I2oText},
    {MESSAGING_DEVICE_PATH, 11, kMacMinimumLength, MacText},
    {MESSAGING_DEVICE_PATH, 12, kIpv4MinimumLength, Ipv4Text},
    {MESSAGING_DEVICE_PATH, 13, kIpv6MinimumLength, Ipv6Text},
    {MESSAGING_DEVICE_PATH, 9, kInfinibandMinimumLength, InfinibandText},
    {MESSAGING_DEVICE_PATH, 14, kUartMinimumLength, UartText},
    {MESSAGING_DEVICE_PATH, 10, kVendorMinimumLength, VendorText},
    {MESSAGING_DEVICE_PATH, 19, kIscsiMinimumLength, IscsiText},
    {MESSAGING_DEVICE_PATH, 20, kVlanMinimumLength, VlanText},
    {MESSAGING_DEVICE_PATH, 31, kDnsMinimumLength, DnsText},
    {MESSAGING_DEVICE_PATH, 24, kUriMinimumLength, UriText},
    {MESSAGING_DEVICE_PATH, 27, kBluetoothMinimumLength, BluetoothText},
    {MESSAGING_DEVICE_PATH, 28, kWifiMinimumLength, WifiText},
    {MESSAGING_DEVICE_PATH, 30, kBluetoothLeMinimumLength, BluetoothLeText},
    {MEDIA_DEVICE_PATH, 1, kHardDriveMinimumLength, HardDriveText},
    {MEDIA_DEVICE_PATH, 2, kCdromMinimumLength, CdromText},
    {MEDIA_DEVICE_PATH, 3, kVendorMinimumLength, VendorText},
    {MEDIA_DEVICE_PATH, 5, kMediaProtocolMinimumLength, MediaProtocolText},
    {MEDIA_DEVICE_PATH, 4, kFilePathMinimumLength, FilePathText},
    {MEDIA_DEVICE_PATH, 7, kFvMinimumLength, FvText},
    {MEDIA_DEVICE_PATH, 6, kFvFileMinimumLength, FvFileText},
    {MEDIA_DEVICE_PATH, 8, kRelativeOffsetMinimumLength, RelativeOffsetText},
    {MEDIA_DEVICE_PATH, 9, kRamDiskMinimumLength, RamDiskText},
    {BBS_DEVICE_PATH, 1, kBbsMinimumLength, BbsText},
    {END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE, kEndInstanceMinimumLength,
     EndInstanceText},
    {0, 0, 0, nullptr},
};

// The final row must keep its null Name, since the scan has no other bound. There is no row for
// END_DEVICE_PATH_TYPE, so that type has no name here although NodeTextTable has a formatter for
// its end-instance subtype.
constexpr NodeTypeNameRow NodeTypeNameTable[] = {
    {HARDWARE_DEVICE_PATH, u"HardwarePath"}, {ACPI_DEVICE_PATH, u"AcpiPath"},
    {MESSAGING_DEVICE_PATH, u"Msg"},         {MEDIA_DEVICE_PATH, u"MediaPath"},
    {BBS_DEVICE_PATH, u"BbsPath"},           {0, nullptr},
};

// Both keys have to match because subtypes repeat across types: subtype 3 is FibreText under
// messaging but VendorText under media. The pairs in the table are distinct, so its non-numeric
// row order does not change a result; a second row for an existing pair would be unreachable.
const NodeTextRow* FindNodeTextRow(UINT8 type, UINT8 subType) {
  // The end test looks at Formatter, not at Type, and runs before the comparison. Type 0 with
  // subtype 0 therefore returns null instead of the closing row, and a row added with a null
  // Formatter would hide the rows after it.
  for (const NodeTextRow* row = NodeTextTable; row->Formatter != nullptr; ++row) {
    if (row->Type == type && row->SubType == subType) return row;
  }
  return nullptr;
}

// The returned pointer refers to a string literal, so it stays valid and must not be freed.
const CHAR16* FindNodeTypeName(UINT8 type) {
  for (const NodeTypeNameRow* row = NodeTypeNameTable; row->Name != nullptr; ++row) {
    if (row->Type == type) return row->Name;
  }
  return nullptr;
}
