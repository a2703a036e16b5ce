// The tables the converter dispatches through: one row per node kind with
// the formatter it takes, and the type names of the generic text.
#pragma once

#include "devpath/node_formatters.h"

// The node formatters by name. The rows hold these instead of the
// formatters' addresses: an address in a constant table would need a base
// relocation for the image's load address, and takes eight bytes.
enum class NodeFormat : UINT8 {
  Generic,
  Pci,
  PcCard,
  MemoryMapped,
  Vendor,
  Controller,
  Bmc,
  Acpi,
  AcpiExtended,
  AcpiAdr,
  Atapi,
  Scsi,
  Fibre,
  FibreEx,
  SasEx,
  Nvme,
  Ufs,
  Sd,
  Emmc,
  I1394,
  Usb,
  UsbWwid,
  LogicalUnit,
  UsbClass,
  Sata,
  I2o,
  Mac,
  Ipv4,
  Ipv6,
  Infiniband,
  Uart,
  Iscsi,
  Vlan,
  Dns,
  Uri,
  Bluetooth,
  Wifi,
  BluetoothLe,
  HardDrive,
  Cdrom,
  MediaProtocol,
  FilePath,
  Fv,
  FvFile,
  RelativeOffset,
  RamDisk,
  Bbs,
  EndInstance,
};

// The fields are in this order so that a row takes 6 bytes.
struct NodeTextRow {
  UINT8 Type;
  UINT8 SubType;
  // The formatter's minimum length (node_formatters.h). A shorter node gets
  // the generic text instead.
  UINT16 MinimumLength;
  NodeFormat Format;
};

struct NodeTypeNameRow {
  UINT8 Type;
  CHAR16 Name[13];
};

inline constexpr UINTN kNodeTextRowCount = 49;
extern const NodeTextRow NodeTextTable[kNodeTextRowCount];
inline constexpr UINTN kNodeTypeNameRowCount = 5;
extern const NodeTypeNameRow NodeTypeNameTable[kNodeTypeNameRowCount];

// Returns the first NodeTextTable row with this Type and SubType, or null.
const NodeTextRow* FindNodeTextRow(UINT8 type, UINT8 subType);

// Appends the text of node with the formatter that format names.
void FormatNode(NodeFormat format, TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node);

// Returns the name of the node type for the generic text, or null.
const CHAR16* FindNodeTypeName(UINT8 type);
