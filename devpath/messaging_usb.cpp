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

// The names are held in the rows, not pointed at: a pointer in a constant
// table would need a base relocation.
struct UsbClassName {
  UINT8 DeviceClass;
  CHAR8 Name[15];
};

// Device classes shown by name, with subclass and protocol as numbers.
constexpr UsbClassName kUsbClassNames[] = {
    {0x01, "UsbAudio"}, {0x02, "UsbCDCControl"}, {0x03, "UsbHID"},
    {0x06, "UsbImage"}, {0x07, "UsbPrinter"},    {0x08, "UsbMassStorage"},
    {0x09, "UsbHub"},   {0x0A, "UsbCDCData"},    {0x0B, "UsbSmartCard"},
    {0x0E, "UsbVideo"}, {0xDC, "UsbDiagnostic"}, {0xE0, "UsbWireless"},
};

// The application-specific class names its kinds by subclass, so those texts
// carry only the protocol.
constexpr UINT8 kApplicationSpecificClass = 0xFE;
constexpr CHAR8 kApplicationSpecificNames[][24] = {
    "UsbDeviceFirmwareUpdate",  // subclass 1
    "UsbIrdaBridge",            // subclass 2
    "UsbTestAndMeasurement",    // subclass 3
};
constexpr UINTN kApplicationSpecificNameCount =
    sizeof(kApplicationSpecificNames) / sizeof(kApplicationSpecificNames[0]);

// Returns the name of a listed device class, or null.
const CHAR8* UsbClassNameOf(UINT8 deviceClass) {
  for (const UsbClassName& row : kUsbClassNames) {
    if (row.DeviceClass == deviceClass) return row.Name;
  }
  return nullptr;
}

// Returns the name of an application-specific subclass, or null.
const CHAR8* ApplicationSpecificNameOf(UINT8 deviceClass, UINT8 subclass) {
  if (deviceClass != kApplicationSpecificClass) return nullptr;
  if (subclass == 0 || subclass > kApplicationSpecificNameCount) return nullptr;
  return kApplicationSpecificNames[subclass - 1];
}

}  // namespace

void UsbText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "USB(0x%x,0x%x)", ReadUint8(node, kUsbParentPort),
             ReadUint8(node, kUsbInterface));
}

// The serial number runs to the first zero character or to the end of the
// node, whichever comes first.
void UsbWwidText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const NodeText serial = WideTextInNode(node, kWwidSerial);
  AppendText(buffer, "UsbWwid(0x%x,0x%x,0x%x,\"%.*s\")", ReadUint16(node, kWwidVendor),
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

  if (const CHAR8* name = UsbClassNameOf(deviceClass)) {
    AppendText(buffer, "%a(0x%x,0x%x,0x%x,0x%x)", name, vendor, product, subclass, protocol);
  } else if (const CHAR8* kind = ApplicationSpecificNameOf(deviceClass, subclass)) {
    AppendText(buffer, "%a(0x%x,0x%x,0x%x)", kind, vendor, product, protocol);
  } else {
    AppendText(buffer, "UsbClass(0x%x,0x%x,0x%x,0x%x,0x%x)", vendor, product, deviceClass, subclass,
               protocol);
  }
}
