#include "devpath/node_text_table.h"

// Searched in order, first match wins; the vendor formatter serves the
// hardware, messaging and media vendor rows alike.
constexpr NodeTextRow NodeTextTable[kNodeTextRowCount] = {
    {HARDWARE_DEVICE_PATH, 1, kPciMinimumLength, NodeFormat::Pci},
    {HARDWARE_DEVICE_PATH, 2, kPcCardMinimumLength, NodeFormat::PcCard},
    {HARDWARE_DEVICE_PATH, 3, kMemoryMappedMinimumLength, NodeFormat::MemoryMapped},
    {HARDWARE_DEVICE_PATH, 4, kVendorMinimumLength, NodeFormat::Vendor},
    {HARDWARE_DEVICE_PATH, 5, kControllerMinimumLength, NodeFormat::Controller},
    {HARDWARE_DEVICE_PATH, 6, kBmcMinimumLength, NodeFormat::Bmc},
    {ACPI_DEVICE_PATH, 1, kAcpiMinimumLength, NodeFormat::Acpi},
    {ACPI_DEVICE_PATH, 2, kAcpiExtendedMinimumLength, NodeFormat::AcpiExtended},
    {ACPI_DEVICE_PATH, 3, kAcpiAdrMinimumLength, NodeFormat::AcpiAdr},
    {MESSAGING_DEVICE_PATH, 1, kAtapiMinimumLength, NodeFormat::Atapi},
    {MESSAGING_DEVICE_PATH, 2, kScsiMinimumLength, NodeFormat::Scsi},
    {MESSAGING_DEVICE_PATH, 3, kFibreMinimumLength, NodeFormat::Fibre},
    {MESSAGING_DEVICE_PATH, 21, kFibreExMinimumLength, NodeFormat::FibreEx},
    {MESSAGING_DEVICE_PATH, 22, kSasExMinimumLength, NodeFormat::SasEx},
    {MESSAGING_DEVICE_PATH, 23, kNvmeMinimumLength, NodeFormat::Nvme},
    {MESSAGING_DEVICE_PATH, 25, kUfsMinimumLength, NodeFormat::Ufs},
    {MESSAGING_DEVICE_PATH, 26, kSdMinimumLength, NodeFormat::Sd},
    {MESSAGING_DEVICE_PATH, 29, kEmmcMinimumLength, NodeFormat::Emmc},
    {MESSAGING_DEVICE_PATH, 4, kI1394MinimumLength, NodeFormat::I1394},
    {MESSAGING_DEVICE_PATH, 5, kUsbMinimumLength, NodeFormat::Usb},
    {MESSAGING_DEVICE_PATH, 16, kUsbWwidMinimumLength, NodeFormat::UsbWwid},
    {MESSAGING_DEVICE_PATH, 17, kLogicalUnitMinimumLength, NodeFormat::LogicalUnit},
    {MESSAGING_DEVICE_PATH, 15, kUsbClassMinimumLength, NodeFormat::UsbClass},
    {MESSAGING_DEVICE_PATH, 18, kSataMinimumLength, NodeFormat::Sata},
    {MESSAGING_DEVICE_PATH, 6, kI2oMinimumLength, NodeFormat::I2o},
    {MESSAGING_DEVICE_PATH, 11, kMacMinimumLength, NodeFormat::Mac},
    {MESSAGING_DEVICE_PATH, 12, kIpv4MinimumLength, NodeFormat::Ipv4},
    {MESSAGING_DEVICE_PATH, 13, kIpv6MinimumLength, NodeFormat::Ipv6},
    {MESSAGING_DEVICE_PATH, 9, kInfinibandMinimumLength, NodeFormat::Infiniband},
    {MESSAGING_DEVICE_PATH, 14, kUartMinimumLength, NodeFormat::Uart},
    {MESSAGING_DEVICE_PATH, 10, kVendorMinimumLength, NodeFormat::Vendor},
    {MESSAGING_DEVICE_PATH, 19, kIscsiMinimumLength, NodeFormat::Iscsi},
    {MESSAGING_DEVICE_PATH, 20, kVlanMinimumLength, NodeFormat::Vlan},
    {MESSAGING_DEVICE_PATH, 31, kDnsMinimumLength, NodeFormat::Dns},
    {MESSAGING_DEVICE_PATH, 24, kUriMinimumLength, NodeFormat::Uri},
    {MESSAGING_DEVICE_PATH, 27, kBluetoothMinimumLength, NodeFormat::Bluetooth},
    {MESSAGING_DEVICE_PATH, 28, kWifiMinimumLength, NodeFormat::Wifi},
    {MESSAGING_DEVICE_PATH, 30, kBluetoothLeMinimumLength, NodeFormat::BluetoothLe},
    {MEDIA_DEVICE_PATH, 1, kHardDriveMinimumLength, NodeFormat::HardDrive},
    {MEDIA_DEVICE_PATH, 2, kCdromMinimumLength, NodeFormat::Cdrom},
    {MEDIA_DEVICE_PATH, 3, kVendorMinimumLength, NodeFormat::Vendor},
    {MEDIA_DEVICE_PATH, 5, kMediaProtocolMinimumLength, NodeFormat::MediaProtocol},
    {MEDIA_DEVICE_PATH, 4, kFilePathMinimumLength, NodeFormat::FilePath},
    {MEDIA_DEVICE_PATH, 7, kFvMinimumLength, NodeFormat::Fv},
    {MEDIA_DEVICE_PATH, 6, kFvFileMinimumLength, NodeFormat::FvFile},
    {MEDIA_DEVICE_PATH, 8, kRelativeOffsetMinimumLength, NodeFormat::RelativeOffset},
    {MEDIA_DEVICE_PATH, 9, kRamDiskMinimumLength, NodeFormat::RamDisk},
    {BBS_DEVICE_PATH, 1, kBbsMinimumLength, NodeFormat::Bbs},
    {END_DEVICE_PATH_TYPE, END_INSTANCE_DEVICE_PATH_SUBTYPE, kEndInstanceMinimumLength,
     NodeFormat::EndInstance},
};

constexpr NodeTypeNameRow NodeTypeNameTable[kNodeTypeNameRowCount] = {
    {HARDWARE_DEVICE_PATH, u"HardwarePath"}, {ACPI_DEVICE_PATH, u"AcpiPath"},
    {MESSAGING_DEVICE_PATH, u"Msg"},         {MEDIA_DEVICE_PATH, u"MediaPath"},
    {BBS_DEVICE_PATH, u"BbsPath"},
};

const NodeTextRow* FindNodeTextRow(UINT8 type, UINT8 subType) {
  for (const NodeTextRow& row : NodeTextTable) {
    if (row.Type == type && row.SubType == subType) return &row;
  }
  return nullptr;
}

[[gnu::noinline]] void FormatNode(NodeFormat format, TextBuffer* buffer,
                                  const EFI_DEVICE_PATH_PROTOCOL* node) {
  switch (format) {
    case NodeFormat::Generic:
      return GenericNodeText(buffer, node);
    case NodeFormat::Pci:
      return PciText(buffer, node);
    case NodeFormat::PcCard:
      return PcCardText(buffer, node);
    case NodeFormat::MemoryMapped:
      return MemoryMappedText(buffer, node);
    case NodeFormat::Vendor:
      return VendorText(buffer, node);
    case NodeFormat::Controller:
      return ControllerText(buffer, node);
    case NodeFormat::Bmc:
      return BmcText(buffer, node);
    case NodeFormat::Acpi:
      return AcpiText(buffer, node);
    case NodeFormat::AcpiExtended:
      return AcpiExtendedText(buffer, node);
    case NodeFormat::AcpiAdr:
      return AcpiAdrText(buffer, node);
    case NodeFormat::Atapi:
      return AtapiText(buffer, node);
    case NodeFormat::Scsi:
      return ScsiText(buffer, node);
    case NodeFormat::Fibre:
      return FibreText(buffer, node);
    case NodeFormat::FibreEx:
      return FibreExText(buffer, node);
    case NodeFormat::SasEx:
      return SasExText(buffer, node);
    case NodeFormat::Nvme:
      return NvmeText(buffer, node);
    case NodeFormat::Ufs:
      return UfsText(buffer, node);
    case NodeFormat::Sd:
      return SdText(buffer, node);
    case NodeFormat::Emmc:
      return EmmcText(buffer, node);
    case NodeFormat::I1394:
      return I1394Text(buffer, node);
    case NodeFormat::Usb:
      return UsbText(buffer, node);
    case NodeFormat::UsbWwid:
      return UsbWwidText(buffer, node);
    case NodeFormat::LogicalUnit:
      return LogicalUnitText(buffer, node);
    case NodeFormat::UsbClass:
      return UsbClassText(buffer, node);
    case NodeFormat::Sata:
      return SataText(buffer, node);
    case NodeFormat::I2o:
      return I2oText(buffer, node);
    case NodeFormat::Mac:
      return MacText(buffer, node);
    case NodeFormat::Ipv4:
      return Ipv4Text(buffer, node);
    case NodeFormat::Ipv6:
      return Ipv6Text(buffer, node);
    case NodeFormat::Infiniband:
      return InfinibandText(buffer, node);
    case NodeFormat::Uart:
      return UartText(buffer, node);
    case NodeFormat::Iscsi:
      return IscsiText(buffer, node);
    case NodeFormat::Vlan:
      return VlanText(buffer, node);
    case NodeFormat::Dns:
      return DnsText(buffer, node);
    case NodeFormat::Uri:
      return UriText(buffer, node);
    case NodeFormat::Bluetooth:
      return BluetoothText(buffer, node);
    case NodeFormat::Wifi:
      return WifiText(buffer, node);
    case NodeFormat::BluetoothLe:
      return BluetoothLeText(buffer, node);
    case NodeFormat::HardDrive:
      return HardDriveText(buffer, node);
    case NodeFormat::Cdrom:
      return CdromText(buffer, node);
    case NodeFormat::MediaProtocol:
      return MediaProtocolText(buffer, node);
    case NodeFormat::FilePath:
      return FilePathText(buffer, node);
    case NodeFormat::Fv:
      return FvText(buffer, node);
    case NodeFormat::FvFile:
      return FvFileText(buffer, node);
    case NodeFormat::RelativeOffset:
      return RelativeOffsetText(buffer, node);
    case NodeFormat::RamDisk:
      return RamDiskText(buffer, node);
    case NodeFormat::Bbs:
      return BbsText(buffer, node);
    case NodeFormat::EndInstance:
      return EndInstanceText(buffer, node);
  }
}

const CHAR16* FindNodeTypeName(UINT8 type) {
  for (const NodeTypeNameRow& row : NodeTypeNameTable) {
    if (row.Type == type) return row.Name;
  }
  return nullptr;
}
