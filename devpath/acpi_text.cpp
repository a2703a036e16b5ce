// Texts of the ACPI nodes: plain, expanded and _ADR.
#include "devpath/node_formatters.h"
#include "devpath/node_text_pieces.h"
#include "include/byte_access.h"

namespace {

constexpr UINTN kHidOffset = 4;       // UINT32, plain and expanded
constexpr UINTN kUidOffset = 8;       // UINT32, plain and expanded
constexpr UINTN kCidOffset = 12;      // UINT32, expanded only
constexpr UINTN kStringsOffset = 16;  // expanded: HIDSTR, UIDSTR, CIDSTR back to back
static_assert(kAcpiMinimumLength == kUidOffset + sizeof(UINT32));
static_assert(kAcpiExtendedMinimumLength == kCidOffset + sizeof(UINT32));
static_assert(kAcpiExtendedMinimumLength == kStringsOffset);

constexpr UINTN kFirstAdrOffset = 4;  // UINT32
constexpr UINTN kMoreAdrOffset = 8;   // further UINT32 values to the node's end
constexpr UINTN kAdrBytes = 4;
static_assert(kAcpiAdrMinimumLength == kFirstAdrOffset + kAdrBytes);
static_assert(kAcpiAdrMinimumLength == kMoreAdrOffset);

// A compressed id whose low half is this vendor is a "PNP" id; its high half
// is the product number.
constexpr UINT32 kPnpVendor = 0x41D0;
constexpr UINT32 kVendorMask = 0xFFFF;
constexpr UINT32 kProductShift = 16;

constexpr UINT32 kPciRootProduct = 0x0A03;
constexpr UINT32 kPcieRootProduct = 0x0A08;

// The texts are held in the rows, not pointed at: a pointer in a constant
// table would need a base relocation.
struct PnpTemplate {
  UINT32 Product;
  CHAR8 Format[19];  // UID is the only placeholder
};

constexpr PnpTemplate kPnpTemplates[] = {
    {kPciRootProduct, "PciRoot(0x%x)"}, {kPcieRootProduct, "PcieRoot(0x%x)"},
    {0x0604, "Floppy(0x%x)"},           {0x0301, "Keyboard(0x%x)"},
    {0x0501, "Serial(0x%x)"},           {0x0401, "ParallelPort(0x%x)"},
};

// The three letters of a compressed id, five bits each, then the product
// number as four hexadecimal digits, and a terminator.
constexpr UINT32 kLetterBits = 0x1F;
constexpr UINT32 kLetterBase = 0x40;  // 1 is 'A'
constexpr UINT32 kLetterShifts[] = {10, 5, 0};
constexpr UINTN kLetterCount = sizeof(kLetterShifts) / sizeof(kLetterShifts[0]);
constexpr UINTN kProductDigits = 4;
constexpr UINT32 kDigitBits = 4;
constexpr UINT32 kDigitMask = 0xF;
constexpr CHAR8 kHexDigits[] = "0123456789ABCDEF";

struct EisaId {
  CHAR8 Text[kLetterCount + kProductDigits + 1];
};

EisaId EisaIdText(UINT32 id) {
  EisaId result = {};
  CHAR8* out = result.Text;
  for (UINT32 shift : kLetterShifts) {
    *out++ = static_cast<CHAR8>(((id >> shift) & kLetterBits) + kLetterBase);
  }
  const UINT32 product = id >> kProductShift;
  for (UINTN digit = kProductDigits; digit > 0; --digit) {
    *out++ = kHexDigits[(product >> ((digit - 1) * kDigitBits)) & kDigitMask];
  }
  return result;
}

// The expanded node's three 8-bit strings, each as far as it lies inside the
// node: a string without its terminator stops at the node's end.
struct ExpandedStrings {
  NodeText Hid;
  NodeText Uid;
  NodeText Cid;
};

// Reads the string at *offset and moves *offset past its terminator, or to
// the node's end when there is none.
NodeText NextNodeString(const EFI_DEVICE_PATH_PROTOCOL* node, UINTN* offset) {
  const NodeText text = NarrowTextInNode(node, *offset);
  const UINTN end = *offset + text.Characters;
  const UINTN length = DevicePathNodeLength(node);
  *offset = end < length ? end + 1 : length;
  return text;
}

ExpandedStrings ReadExpandedStrings(const EFI_DEVICE_PATH_PROTOCOL* node) {
  UINTN offset = kStringsOffset;
  ExpandedStrings strings;
  strings.Hid = NextNodeString(node, &offset);
  strings.Uid = NextNodeString(node, &offset);
  strings.Cid = NextNodeString(node, &offset);
  return strings;
}

// Root bridges are named by UID, or by UIDSTR when UID is 0.
void RootBridgeText(TextBuffer* buffer, const CHAR8* name, UINT32 uid, const NodeText& uidStr) {
  if (uid != 0) {
    AppendText(buffer, "%a(0x%x)", name, uid);
  } else {
    AppendText(buffer, "%a(%.*a)", name, uidStr.Characters, uidStr.Text);
  }
}

}  // namespace

void AcpiText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  UINT32 hid = ReadUint32(node, kHidOffset);
  UINT32 uid = ReadUint32(node, kUidOffset);
  if ((hid & kVendorMask) != kPnpVendor) {
    AppendText(buffer, "Acpi(0x%08x,0x%x)", hid, uid);
    return;
  }
  UINT32 product = hid >> kProductShift;
  for (const PnpTemplate& pnp : kPnpTemplates) {
    if (pnp.Product == product) {
      AppendText(buffer, pnp.Format, uid);
      return;
    }
  }
  AppendText(buffer, "Acpi(PNP%04x,0x%x)", product, uid);
}

void AcpiExtendedText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  UINT32 hid = ReadUint32(node, kHidOffset);
  UINT32 uid = ReadUint32(node, kUidOffset);
  UINT32 cid = ReadUint32(node, kCidOffset);
  ExpandedStrings strings = ReadExpandedStrings(node);

  // Root bridges are recognised by product number alone, whatever the vendor.
  UINT32 hidProduct = hid >> kProductShift;
  UINT32 cidProduct = cid >> kProductShift;
  if (hidProduct == kPciRootProduct ||
      (cidProduct == kPciRootProduct && hidProduct != kPcieRootProduct)) {
    RootBridgeText(buffer, "PciRoot", uid, strings.Uid);
    return;
  }
  if (hidProduct == kPcieRootProduct || cidProduct == kPcieRootProduct) {
    RootBridgeText(buffer, "PcieRoot", uid, strings.Uid);
    return;
  }

  EisaId hidText = EisaIdText(hid);
  EisaId cidText = EisaIdText(cid);
  if (strings.Hid.Characters == 0 && strings.Cid.Characters == 0 && strings.Uid.Characters != 0) {
    if (cid == 0) {
      AppendText(buffer, "AcpiExp(%a,0,%.*a)", hidText.Text, strings.Uid.Characters,
                 strings.Uid.Text);
    } else {
      AppendText(buffer, "AcpiExp(%a,%a,%.*a)", hidText.Text, cidText.Text, strings.Uid.Characters,
                 strings.Uid.Text);
    }
    return;
  }

  if (hid == 0) {
    AppendText(buffer, "AcpiEx(%.*a,", strings.Hid.Characters, strings.Hid.Text);
  } else {
    AppendText(buffer, "AcpiEx(%a,", hidText.Text);
  }
  if (cid == 0) {
    AppendText(buffer, "%.*a,", strings.Cid.Characters, strings.Cid.Text);
  } else {
    AppendText(buffer, "%a,", cidText.Text);
  }
  if (uid == 0) {
    AppendText(buffer, "%.*a)", strings.Uid.Characters, strings.Uid.Text);
  } else {
    AppendText(buffer, "0x%x)", uid);
  }
}

void AcpiAdrText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  UINTN moreValues = (DevicePathNodeLength(node) - kMoreAdrOffset) / kAdrBytes;
  AppendText(buffer, "AcpiAdr(0x%x", ReadUint32(node, kFirstAdrOffset));
  for (UINTN i = 0; i < moreValues; ++i) {
    AppendText(buffer, ",0x%x", ReadUint32(node, kMoreAdrOffset + i * kAdrBytes));
  }
  AppendText(buffer, ")");
}
