#include "devpath/node_text_table.h"

// Searched in order, first match wins; the vendor formatter serves the
// hardware, messaging and media vendor rows alike.
constexpr NodeTextRow NodeTextTable[] = {
    {HARDWARE_DEVICE_PATH, 1, PciText, 6},
    {HARDWARE_DEVICE_PATH, 2, PcCardText, 5},
    {HARDWARE_DEVICE_PATH, 3, MemoryMappedText, 24},
    {HARDWARE_DEVICE_PATH, 4, VendorText, 20},
    {HARDWARE_DEVICE_PATH, 5, ControllerText, 8},
    {HARDWARE_DEVICE_PATH, 6, BmcText, 13},
    {ACPI_DEVICE_PATH, 1, AcpiText, 12},
    {ACPI_DEVICE_PATH, 2, AcpiExtendedText, 16},
    {ACPI_DEVICE_PATH, 3, AcpiAdrText, 8},
    {MESSAGING_DEVICE_PATH, 1, AtapiText, 8},
    {MESSAGING_DEVICE_PATH, 2, ScsiText, 8},
    {MESSAGING_DEVICE_PATH, 3, FibreText, 24},
    {MESSAGING_DEVICE_PATH, 21, FibreExText, 24},
    {MESSAGING_DEVICE_PATH, 22, SasExText, 24},
    {MESSAGING_DEVICE_PATH, 23, NvmeText, 16},
    {MESSAGING_DEVICE_PATH, 25, UfsText, 6},
    {MESSAGING_DEVICE_PATH, 26, SdText, 5},
    {MESSAGING_DEVICE_PATH, 29, EmmcText, 5},
    {MESSAGING_DEVICE_PATH, 4, I1394Text, 16},
    {MESSAGING_DEVICE_PATH, 5, UsbText, 6},
    {MESSAGING_DEVICE_PATH, 16, UsbWwidText, 10},
    {MESSAGING_DEVICE_PATH, 17, LogicalUnitText, 5},
    {MESSAGING_DEVICE_PATH, 15, UsbClassText, 11},
    {MESSAGING_DEVICE_PATH, 18, SataText, 10},
    {MESSAGING_DEVICE_PATH, 6, I2oText, 8},
    {MESSAGING_DEVICE_PATH, 11, MacText, 37},
    {MESSAGING_DEVICE_PATH, 12, Ipv4Text, 12},
    {MESSAGING_DEVICE_PATH, 13, Ipv6Text, 36},
    {MESSAGING_DEVICE_PATH, 9, InfinibandText, 48},
    {MESSAGING_DEVICE_PATH, 14, UartText, 19},
    {MESSAGING_DEVICE_PATH, 10, VendorText, 20},
    {MESSAGING_DEVICE_PATH, 19, IscsiText, 18},
    {MESSAGING_DEVICE_PATH, 20, VlanText, 6},
    {MESSAGING_DEVICE_PATH, 31, DnsText, 5},
    {MESSAGING_DEVICE_PATH, 24, UriText, 4},
    {MESSAGING_DEVICE_PATH, 27, BluetoothText, 10},
    {MESSAGING_DEVICE_PATH, 28, WifiText, 36},
    {MESSAGING_DEVICE_PATH, 30, BluetoothLeText, 11},
    {MEDIA_DEVICE_PATH, 1, HardDriveText, 42},
    {MEDIA_DEVICE_PATH, 2, CdromText, 8},
    {MEDIA_DEVICE_PATH, 3, VendorText, 20},
    {MEDIA_DEVICE_PATH, 5, MediaProtocolText, 20},
    {MEDIA_DEVICE_PATH, 4, FilePathText, 4},
    {MEDIA_DEVICE_PATH, 7, FvText, 20},
    {MEDIA_DEVICE_PATH, 6, FvFileText, 20},
    {MEDIA_DEVICE_PATH, 8, RelativeOffsetText, 24},
    {MEDIA_DEVICE_PATH, 9, RamDiskText, 38},
    {BBS_DEVICE_PATH, 1, BbsText, 8},
    {END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE, EndInstanceText, 4},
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
