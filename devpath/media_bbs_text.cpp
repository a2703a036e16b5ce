// Text of the BBS (legacy boot device) node: the legacy device type by name
// where it has one, and the description string.
#include "devpath/node_formatters.h"
#include "devpath/node_text_pieces.h"
#include "include/byte_access.h"

namespace {

constexpr UINTN kBbsDeviceType = 4;   // UINT16
constexpr UINTN kBbsStatusFlag = 6;   // UINT16, not shown
constexpr UINTN kBbsDescription = 8;  // 8-bit characters to the end of the node
static_assert(kBbsMinimumLength == kBbsStatusFlag + sizeof(UINT16));
static_assert(kBbsMinimumLength == kBbsDescription);

// Device types 1 to 6 by name, held in the table rather than pointed at: a
// pointer in a constant table would need a base relocation.
constexpr CHAR8 kBbsDeviceTypeNames[][8] = {
    "Floppy", "HD", "CDROM", "PCMCIA", "USB", "Network",
};
constexpr UINTN kBbsDeviceTypeNameCount =
    sizeof(kBbsDeviceTypeNames) / sizeof(kBbsDeviceTypeNames[0]);

}  // namespace

// The type by name for 1 to 6 and as a number otherwise. The description
// ends at its first zero byte or at the node's end.
void BbsText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const UINT16 deviceType = ReadUint16(node, kBbsDeviceType);
  const NodeText description = NarrowTextInNode(node, kBbsDescription);
  if (deviceType >= 1 && deviceType <= kBbsDeviceTypeNameCount) {
    AppendText(buffer, "BBS(%a,%.*a", kBbsDeviceTypeNames[deviceType - 1], description.Characters,
               description.Text);
  } else {
    AppendText(buffer, "BBS(0x%x,%.*a", deviceType, description.Characters, description.Text);
  }
  AppendText(buffer, ")");
}
