// Text of the BBS (legacy boot device) node: the legacy device type by name
// where it has one, and the description string.
#include "devpath/node_formatters.h"
#include "include/byte_access.h"
#include "print/text_view.h"

namespace {

constexpr UINTN kBbsDeviceType = 4;   // UINT16; the Status Flag at 6 is not shown
constexpr UINTN kBbsDescription = 8;  // 8-bit characters to the end of the node

// Device types 1 to 6 by name.
constexpr const CHAR16* kBbsDeviceTypeNames[] = {
    u"Floppy", u"HD", u"CDROM", u"PCMCIA", u"USB", u"Network",
};
constexpr UINTN kBbsDeviceTypeNameCount =
    sizeof(kBbsDeviceTypeNames) / sizeof(kBbsDeviceTypeNames[0]);

}  // namespace

// BBS(type,description), the type by name for 1 to 6 and as a number
// otherwise. The description ends at its first zero byte or at the node's
// end; that exact length is the precision, as the engine pads a shorter text.
void BbsText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const UINT16 deviceType = ReadUint16(node, kBbsDeviceType);
  const UINTN length = DevicePathNodeLength(node);
  const UINTN room = length > kBbsDescription ? length - kBbsDescription : 0;
  const UINT8* start = reinterpret_cast<const UINT8*>(node) + kBbsDescription;
  const UINTN descriptionCharacters = TextLengthUpTo(NarrowText(start), room);
  const CHAR8* description =
      descriptionCharacters == 0 ? "" : reinterpret_cast<const CHAR8*>(start);

  if (deviceType >= 1 && deviceType <= kBbsDeviceTypeNameCount) {
    AppendText(buffer, u"BBS(%s,%.*a", kBbsDeviceTypeNames[deviceType - 1], descriptionCharacters,
               description);
  } else {
    AppendText(buffer, u"BBS(0x%x,%.*a", deviceType, descriptionCharacters, description);
  }
  AppendText(buffer, u")");
}
