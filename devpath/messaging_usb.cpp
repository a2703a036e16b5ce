// Texts of the USB messaging nodes: the port node, the WWID node with its
// serial number, and the class node with its named device classes.
#include "devpath/node_formatters.h"
#include "devpath/node_text_pieces.h"
#include "include/byte_access.h"

namespace {

constexpr UINTN kUsbParentPort = 4;  // UINT8
constexpr UINTN kUsbInterface = 5;   // UINT8
static_assert(kUsbMinimumLength == kUsbInterface + sizeof(UINT8));

constexpr UINTN kWwidInterface = 4;  // UINT16
constexpr UINTN kWwidVendor = 6;     // UINT16
constexpr UINTN kWwidProduct = 8;    // UINT16
constexpr UINTN kWwidSerial = 10;    // 16-bit characters to the end of the node
static_assert(kUsbWwidMinimumLength == kWwidProduct + sizeof(UINT16));
static_assert(kUsbWwidMinimumLength == kWwidSerial);

constexpr UINTN kClassVendor = 4;     // UINT16
constexpr UINTN kClassProduct = 6;    // UINT16
constexpr UINTN kClassClass = 8;      // UINT8
constexpr UINTN kClassSubclass = 9;   // UINT8
constexpr UINTN kClassProtocol = 10;  // UINT8
static_assert(kUsbClassMinimumLength == kClassProtocol + sizeof(UINT8));

struct UsbClassName {
  UINT8 DeviceClass;
  const CHAR16* Name;
};

// Device classes shown by name, with subclass and protocol as numbers.
constexpr UsbClassName kUsbClassNames[] = {
    {0x01, u"UsbAudio"}, {0x02, u"UsbCDCControl"}, {0x03, u"UsbHID"},
    {0x06, u"UsbImage"}, {0x07, u"UsbPrinter"},    {0x08, u"UsbMassStorage"},
    {0x09, u"UsbHub"},   {0x0A, u"UsbCDCData"},    {0x0B, u"UsbSmartCard"},
    {0x0E, u"UsbVideo"}, {0xDC, u"UsbDiagnostic"}, {0xE0, u"UsbWireless"},
};

// The application-specific class names its kinds by subclass, so those texts
// carry only the protocol.
constexpr UINT8 kApplicationSpecificClass = 0xFE;
constexpr const CHAR16* kApplicationSpecificNames[] = {
    u"UsbDeviceFirmwareUpdate",  // subclass 1
    u"UsbIrdaBridge",            // subclass 2
    u"UsbTestAndMeasurement",    // subclass 3
};
constexpr UINTN kApplicationSpecificNameCount =
    sizeof(kApplicationSpecificNames) / sizeof(kApplicationSpecificNames[0]);

// Returns the name of a listed device class, or null.
const CHAR16* UsbClassNameOf(UINT8 deviceClass) {
  for (const UsbClassName& row : kUsbClassNames) {
    if (row.DeviceClass == deviceClass) return row.Name;
  }
  return nullptr;
}

// Returns the name of an application-specific subclass, or null.
const CHAR16* ApplicationSpecificNameOf(UINT8 deviceClass, UINT8 subclass) {
  if (deviceClass != kApplicationSpecificClass) return nullptr;
  if (subclass == 0 || subclass > kApplicationSpecificNameCount) return nullptr;
  return kApplicationSpecificNames[subclass - 1];
}

}  // namespace

void UsbText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, u"USB(0x%x,0x%x)", ReadUint8(node, kUsbParentPort),
             ReadUint8(node, kUsbInterface));
}

// The serial number runs to the first zero character or to the end of the
// node, whichever comes first.
void UsbWwidText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const NodeText serial = WideTextInNode(node, kWwidSerial);
  AppendText(buffer, u"UsbWwid(0x%x,0x%x,0x%x,\"%.*s\")", ReadUint16(node, kWwidVendor),
             ReadUint16(node, kWwidProduct), ReadUint16(node, kWwidInterface), serial.Characters,
             serial.Text);
}

// A listed class by name, an application-specific subclass by name, any
// other class as UsbClass with all five numbers.
void UsbClassText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const UINT16 vendor = ReadUint16(node, kClassVendor);
  const UINT16 product = ReadUint16(node, kClassProduct);
  const UINT8 deviceClass = ReadUint8(node, kClassClass);
  const UINT8 subclass = ReadUint8(node, kClassSubclass);
  const UINT8 protocol = ReadUint8(node, kClassProtocol);

  if (const CHAR16* name = UsbClassNameOf(deviceClass)) {
    AppendText(buffer, u"%s(0x%x,0x%x,0x%x,0x%x)", name, vendor, product, subclass, protocol);
  } else if (const CHAR16* kind = ApplicationSpecificNameOf(deviceClass, subclass)) {
    AppendText(buffer, u"%s(0x%x,0x%x,0x%x)", kind, vendor, product, protocol);
  } else {
    AppendText(buffer, u"UsbClass(0x%x,0x%x,0x%x,0x%x,0x%x)", vendor, product, deviceClass,
               subclass, protocol);
  }
}
