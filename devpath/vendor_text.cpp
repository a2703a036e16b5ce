// The vendor-defined node of the hardware, messaging and media types, with
// the named texts of the messaging vendor GUIDs everybody knows.
#include "devpath/node_formatters.h"
#include "devpath/node_text_pieces.h"
#include "include/byte_access.h"

namespace {

constexpr UINTN kVendorGuidOffset = 4;   // EFI_GUID
constexpr UINTN kVendorDataOffset = 20;  // vendor data to the node's end
static_assert(kVendorMinimumLength == kVendorGuidOffset + sizeof(EFI_GUID));
static_assert(kVendorMinimumLength == kVendorDataOffset);

// UART flow control: the map's low two bits choose the text.
constexpr UINTN kFlowControlMapOffset = 20;  // UINT32
constexpr UINT16 kFlowControlNodeLength = 24;
constexpr UINT32 kFlowControlMask = 0x3;
static_assert(kFlowControlNodeLength == kFlowControlMapOffset + sizeof(UINT32));

// SAS, as a vendor-defined messaging node.
constexpr UINTN kSasReservedOffset = 20;            // UINT32
constexpr UINTN kSasAddressOffset = 24;             // UINT64
constexpr UINTN kSasLunOffset = 32;                 // UINT64
constexpr UINTN kSasDeviceTopologyOffset = 40;      // UINT16
constexpr UINTN kSasRelativeTargetPortOffset = 42;  // UINT16
constexpr UINT16 kSasNodeLength = 44;
static_assert(kSasNodeLength == kSasRelativeTargetPortOffset + sizeof(UINT16));

// What a shortcut writes: its own text, or the fields after the GUID by a
// formatter of its own. The rows name the formatter and hold the text rather
// than point at them: a pointer in a constant table would need a base
// relocation.
enum class ShortcutText : UINT8 { Fixed, FlowControl, Sas };

struct VendorShortcut {
  EFI_GUID Guid;
  CHAR8 Text[15];  // the whole text, for ShortcutText::Fixed
  ShortcutText Kind;
  UINT16 MinimumLength;  // shorter nodes get the plain vendor text
};

constexpr CHAR8 kFlowControlNames[][9] = {"None", "Hardware", "XonXoff"};

void FlowControlText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  UINT32 map = ReadUint32(node, kFlowControlMapOffset) & kFlowControlMask;
  // Both bits set names no flow control; the node then has no text at all.
  if (map < sizeof(kFlowControlNames) / sizeof(kFlowControlNames[0])) {
    AppendText(buffer, "UartFlowCtrl(%a)", kFlowControlNames[map]);
  }
}

void SasText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "SAS(0x%lx,0x%lx,0x%x,", ReadUint64(node, kSasAddressOffset),
             ReadUint64(node, kSasLunOffset), ReadUint16(node, kSasRelativeTargetPortOffset));
  AppendSasTopology(buffer, ReadUint16(node, kSasDeviceTopologyOffset));
  AppendText(buffer, ",0x%x)", ReadUint32(node, kSasReservedOffset));
}

// Compared in this order; the first match gives the text.
constexpr VendorShortcut kMessagingShortcuts[] = {
    {{0xE0C14753, 0xF9BE, 0x11D2, {0x9A, 0x0C, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}},
     "VenPcAnsi()",
     ShortcutText::Fixed,
     kVendorDataOffset},  // EFI_PC_ANSI_GUID
    {{0xDFA66065, 0xB419, 0x11D3, {0x9A, 0x2D, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}},
     "VenVt100()",
     ShortcutText::Fixed,
     kVendorDataOffset},  // EFI_VT_100_GUID
    {{0x7BAEC70B, 0x57E0, 0x4C76, {0x8E, 0x87, 0x2F, 0x9E, 0x28, 0x08, 0x83, 0x43}},
     "VenVt100Plus()",
     ShortcutText::Fixed,
     kVendorDataOffset},  // EFI_VT_100_PLUS_GUID
    {{0xAD15A0D6, 0x8BEC, 0x4ACF, {0xA0, 0x73, 0xD0, 0x1D, 0xE7, 0x7E, 0x2D, 0x88}},
     "VenUtf8()",
     ShortcutText::Fixed,
     kVendorDataOffset},  // EFI_VT_UTF8_GUID
    {{0x37499A9D, 0x542F, 0x4C89, {0xA0, 0x26, 0x35, 0xDA, 0x14, 0x20, 0x94, 0xE4}},
     "",
     ShortcutText::FlowControl,
     kFlowControlNodeLength},  // DEVICE_PATH_MESSAGING_UART_FLOW_CONTROL
    {{0xD487DDB4, 0x008B, 0x11D9, {0xAF, 0xDC, 0x00, 0x10, 0x83, 0xFF, 0xCA, 0x4D}},
     "",
     ShortcutText::Sas,
     kSasNodeLength},  // EFI_SAS_DEVICE_PATH_GUID
    {{0xEBA4E8D2, 0x3858, 0x41EC, {0xA2, 0x81, 0x26, 0x47, 0xBA, 0x96, 0x60, 0xD0}},
     "DebugPort()",
     ShortcutText::Fixed,
     kVendorDataOffset},  // EFI_DEBUGPORT_PROTOCOL_GUID
};

const VendorShortcut* FindShortcut(const EFI_DEVICE_PATH_PROTOCOL* node) {
  const UINT8* guid = reinterpret_cast<const UINT8*>(node) + kVendorGuidOffset;
  for (const VendorShortcut& shortcut : kMessagingShortcuts) {
    if (GuidsEqual(guid, &shortcut.Guid)) return &shortcut;
  }
  return nullptr;
}

const CHAR8* VendorTypeName(UINT8 type) {
  switch (type) {
    case HARDWARE_DEVICE_PATH:
      return "Hw";
    case MESSAGING_DEVICE_PATH:
      return "Msg";
    default:
      return "Media";
  }
}

void PlainVendorText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "Ven%a(%g", VendorTypeName(node->Type), NodeBytes(node) + kVendorGuidOffset);
  UINT16 length = DevicePathNodeLength(node);
  if (length > kVendorDataOffset) {
    AppendText(buffer, ",");
    AppendHexBytes(buffer, node, kVendorDataOffset, length - kVendorDataOffset);
  }
  AppendText(buffer, ")");
}

}  // namespace

void VendorText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  if (node->Type == MESSAGING_DEVICE_PATH) {
    const VendorShortcut* shortcut = FindShortcut(node);
    // A shortcut whose fields do not fit in the node is not used: the node is
    // shown as plain vendor data, which stays inside it.
    if (shortcut != nullptr && DevicePathNodeLength(node) >= shortcut->MinimumLength) {
      switch (shortcut->Kind) {
        case ShortcutText::FlowControl:
          FlowControlText(buffer, node);
          break;
        case ShortcutText::Sas:
          SasText(buffer, node);
          break;
        case ShortcutText::Fixed:
          AppendText(buffer, shortcut->Text);
          break;
      }
      return;
    }
  }
  PlainVendorText(buffer, node);
}
