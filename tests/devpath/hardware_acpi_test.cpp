// Texts of the hardware and ACPI nodes, node bytes in and text out.
#include <gtest/gtest.h>

#include "tests/devpath/text_fixture.h"

namespace {

using namespace node_bytes;

using NodeCase = NodeTextCase;

// A suite name of its own, so the tables below feed only this file's TEST_P while the fixture
// stays shared.
class NodeTextTest : public NodeTextTableTest {};

// The comparison is exact, so hex digit case, zero padding and empty arguments all count.
TEST_P(NodeTextTest, RendersNode) { EXPECT_EQ(NodeText(GetParam().node), GetParam().text); }

// Builds an expanded ACPI node: the three numeric IDs, then the three strings, both in the order
// HID, UID, CID. The rendered text instead puts the CID before the UID. Cases that need a string
// missing or unterminated call Node directly.
Bytes Expanded(uint32_t hid, uint32_t uid, uint32_t cid, const std::string& hidStr,
               const std::string& uidStr, const std::string& cidStr) {
  return Node(2, 2,
              Cat({U32(hid), U32(uid), U32(cid), Ascii(hidStr), Ascii(uidStr), Ascii(cidStr)}));
}

// A compressed EISA ID: the low half 0x41D0 packs the letters PNP at five bits each (16, 14, 16),
// and the high half is the product number, here 0x0C0F.
constexpr uint32_t kPnp0C0F = 0x0C0F41D0;
constexpr uint32_t kPnp0A05 = 0x0A0541D0;

// Numbers print in hex without leading zeros, so the byte 0x05 becomes 0x5. The MemoryMapped
// addresses need more than 32 bits: a reader that cut them would show 0xFED00000 in place of
// 0x1FED00000.
INSTANTIATE_TEST_SUITE_P(
    Hardware, NodeTextTest,
    ::testing::Values(
        NodeCase{"Pci", PciNode(0x1C, 4), "Pci(0x1C,0x4)"},
        NodeCase{"PcCard", Node(1, 2, {0x05}), "PcCard(0x5)"},
        NodeCase{"MemoryMapped", Node(1, 3, Cat({U32(0xB), U64(0x1FED00000), U64(0x1FED003FF)})),
                 "MemoryMapped(0xB,0x1FED00000,0x1FED003FF)"},
        NodeCase{"Controller", Node(1, 5, U32(0x12345678)), "Ctrl(0x12345678)"},
        // The base address sits at an odd offset and is read whole.
        NodeCase{"Bmc", Node(1, 6, Cat({U8(1), U64(0x123456789A)})), "BMC(0x1,0x123456789A)"}),
    CaseName);

// Plain ACPI nodes get a friendly name only when the whole HID matches. NotPnp has the PCI root's
// product number 0x0A03 but another vendor half, so it stays Acpi. An unnamed HID prints as PNP
// plus four digits when its low half is 0x41D0, otherwise as eight zero-filled hex digits; the UID
// is never padded.
INSTANTIATE_TEST_SUITE_P(
    Acpi, NodeTextTest,
    ::testing::Values(NodeCase{"PciRoot0", PciRootNode(0), "PciRoot(0x0)"},
                      NodeCase{"PciRoot1", PciRootNode(1), "PciRoot(0x1)"},
                      NodeCase{"PcieRoot", AcpiNode(0x0A0841D0, 2), "PcieRoot(0x2)"},
                      NodeCase{"Floppy", AcpiNode(0x060441D0, 0), "Floppy(0x0)"},
                      NodeCase{"Keyboard", AcpiNode(0x030141D0, 0), "Keyboard(0x0)"},
                      NodeCase{"Serial", AcpiNode(0x050141D0, 0), "Serial(0x0)"},
                      NodeCase{"ParallelPort", AcpiNode(0x040141D0, 1), "ParallelPort(0x1)"},
                      NodeCase{"OtherPnp", AcpiNode(kPnp0C0F, 0), "Acpi(PNP0C0F,0x0)"},
                      NodeCase{"NotPnp", AcpiNode(0x0A0312AB, 3), "Acpi(0x0A0312AB,0x3)"},
                      NodeCase{"NotPnpZeroFilled", AcpiNode(0x12AB, 0xFFFFFFFF),
                               "Acpi(0x000012AB,0xFFFFFFFF)"}),
    CaseName);

// Here a root bridge is recognised by the product number of its HID or its CID, and a PCI Express
// HID wins over a PCI CID. For roots a nonzero UID beats the UID string: 3 with "ABC" gives
// PciRoot(0x3), 0 gives PciRoot(ABC). Other nodes with only a UID string use AcpiExp, where a
// missing CID prints as 0; the remaining ones use AcpiEx, where a missing CID leaves the argument
// empty. The 12 bytes of numeric IDs are enough without any strings.
INSTANTIATE_TEST_SUITE_P(
    ExpandedAcpi, NodeTextTest,
    ::testing::Values(
        NodeCase{"PciRootByUidString", Expanded(0x0A0341D0, 0, 0, "", "ABC", ""), "PciRoot(ABC)"},
        NodeCase{"PciRootByUid", Expanded(0x0A0341D0, 3, 0, "", "ABC", ""), "PciRoot(0x3)"},
        // Only product numbers are compared, whatever the vendor half.
        NodeCase{"PciRootByCid", Expanded(0x12345678, 1, 0x0A0312AB, "", "", ""), "PciRoot(0x1)"},
        NodeCase{"PcieHidWinsOverPciCid", Expanded(0x0A0841D0, 0, 0x0A0341D0, "", "R", ""),
                 "PcieRoot(R)"},
        NodeCase{"PcieRootByCid", Expanded(kPnp0C0F, 4, 0x0A0841D0, "", "", ""), "PcieRoot(0x4)"},
        NodeCase{"UidStringOnlyNoCid", Expanded(kPnp0C0F, 0, 0, "", "X", ""),
                 "AcpiExp(PNP0C0F,0,X)"},
        NodeCase{"UidStringOnlyWithCid", Expanded(kPnp0C0F, 0, kPnp0A05, "", "X", ""),
                 "AcpiExp(PNP0C0F,PNP0A05,X)"},
        NodeCase{"CidStringAndUid", Expanded(kPnp0C0F, 5, 0, "", "", "C1"),
                 "AcpiEx(PNP0C0F,C1,0x5)"},
        NodeCase{"HidStringCidAndUidString", Expanded(0, 0, kPnp0A05, "VEND0001", "U", ""),
                 "AcpiEx(VEND0001,PNP0A05,U)"},
        // Letters A, B, C and product 0x1234, no strings at all.
        NodeCase{"EisaLetters", Expanded(0x12340443, 7, 0, "", "", ""), "AcpiEx(ABC1234,,0x7)"},
        NodeCase{"NoStringsInNode", Node(2, 2, Cat({U32(kPnp0C0F), U32(1), U32(0)})),
                 "AcpiEx(PNP0C0F,,0x1)"},
        // A string without its terminator stops at the node's end.
        NodeCase{"UnterminatedUidString",
                 Node(2, 2, Cat({U32(kPnp0C0F), U32(0), U32(0), U8(0), {'X', 'Y'}})),
                 "AcpiExp(PNP0C0F,0,XY)"},
        NodeCase{"UnterminatedHidString",
                 Node(2, 2, Cat({U32(0), U32(2), U32(0), {'H', 'I', 'D'}})), "AcpiEx(HID,,0x2)"}),
    CaseName);

// The node is a run of 32-bit values and its length decides how many are shown.
// TrailingPartialValue has 10 bytes: two whole values and two bytes over. At least one whole value
// is needed, as the 3-byte ShortAcpiAdr case below falls back to the generic form.
INSTANTIATE_TEST_SUITE_P(
    AcpiAdr, NodeTextTest,
    ::testing::Values(NodeCase{"One", Node(2, 3, U32(0x80010100)), "AcpiAdr(0x80010100)"},
                      NodeCase{"Three", Node(2, 3, Cat({U32(1), U32(2), U32(3)})),
                               "AcpiAdr(0x1,0x2,0x3)"},
                      // Bytes short of a whole value are left out.
                      NodeCase{"TrailingPartialValue", Node(2, 3, Cat({U32(1), U32(2), {9, 9}})),
                               "AcpiAdr(0x1,0x2)"}),
    CaseName);

// Nodes too short for the fields of their kind, and kinds without a row, show
// their bytes under the type name.
INSTANTIATE_TEST_SUITE_P(
    Generic, NodeTextTest,
    ::testing::Values(NodeCase{"MessagingWithoutRow", Node(3, 126, {0xAB, 0x01}), "Msg(126,AB01)"},
                      NodeCase{"UnknownTypeNoData", Node(0x20, 1, {}), "Path(32,1)"},
                      NodeCase{"EndTypeOtherSubType", Node(0x7F, 2, {}), "Path(127,2)"},
                      NodeCase{"HardwareWithoutRow", Node(1, 7, {}), "HardwarePath(7)"},
                      NodeCase{"AcpiWithoutRow", Node(2, 4, {0xFF}), "AcpiPath(4,FF)"},
                      NodeCase{"MediaWithoutRow", Node(4, 10, {0x0A}), "MediaPath(10,0A)"},
                      NodeCase{"BbsWithoutRow", Node(5, 2, {}), "BbsPath(2)"},
                      NodeCase{"ShortPci", Node(1, 1, {0x04}), "HardwarePath(1,04)"},
                      NodeCase{"ShortAcpi", Node(2, 1, U32(0x0A0341D0)), "AcpiPath(1,D041030A)"},
                      NodeCase{"ShortExpandedAcpi", Node(2, 2, Cat({U32(1), U32(2), {3, 0, 0}})),
                               "AcpiPath(2,0100000002000000030000)"},
                      NodeCase{"ShortAcpiAdr", Node(2, 3, {1, 2, 3}), "AcpiPath(3,010203)"},
                      NodeCase{"ShortVendor", Node(1, 4, Zeros(15)),
                               "HardwarePath(4,000000000000000000000000000000)"}),
    CaseName);

}  // namespace
