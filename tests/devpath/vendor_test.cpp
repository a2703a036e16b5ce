// Vendor-defined nodes of the three types, and the named messaging texts.
#include <gtest/gtest.h>

#include "tests/devpath/text_fixture.h"

namespace {

using namespace node_bytes;

// This GUID goes into hardware, media and messaging nodes in the table below, because it has a
// short name in a messaging node and must be printed in full in the other two.
constexpr const char* kPcAnsi = "E0C14753-F9BE-11D2-9A0C-0090273FC14D";
constexpr const char* kFlowControl = "37499A9D-542F-4C89-A026-35DA142094E4";
constexpr const char* kSas = "D487DDB4-008B-11D9-AFDC-001083FFCA4D";
// Matches none of the named GUIDs, so a messaging node carrying it takes the general VenMsg form.
constexpr const char* kOther = "01234567-89AB-CDEF-0123-456789ABCDEF";

// The subtype follows from the type: 1 gives 4, 3 gives 10 and anything else, here 4, gives 3. The
// GUID comes first in the payload and the data straight after it.
Bytes Vendor(uint8_t type, const char* guid, const Bytes& data = {}) {
  return Node(type, type == 1 ? 4 : type == 3 ? 10 : 3, Cat({Guid(guid), data}));
}

// After the GUID come 4 + 8 + 8 + 2 + 2 = 24 bytes. Topology 0x0352 reads as follows: low nibble 2
// says that the high byte holds a bay, bit 4 set means SATA, bit 5 clear Internal, bit 6 set
// Expanded, and the bay prints as 3 + 1 = 0x4. With low nibble 1 the bay prints as 0, and with low
// nibble 0 and bit 7 clear the other bits are ignored.
Bytes SasNode(uint16_t topology, uint32_t reserved = 0) {
  return Vendor(3, kSas,
                Cat({U32(reserved), U64(0x5000C500A1B2C3D4), U64(0), U16(topology), U16(1)}));
}

using VendorCase = NodeTextCase;

class VendorTextTest : public NodeTextTableTest {};

TEST_P(VendorTextTest, RendersNode) { EXPECT_EQ(NodeText(GetParam().node), GetParam().text); }

// The text shared by the SAS cases. Its third value, 0x1, is the last field that SasNode stores,
// so the printed order differs from the stored one.
const std::string kSasStart = "SAS(0x5000C500A1B2C3D4,0x0,0x1,";

// The flow-control value is masked to its low two bits: 0xFFFFFFF5 leaves 1, which is Hardware.
// SasShort has 23 data bytes, one fewer than the SAS layout needs, so it falls back to VenMsg with
// 46 hex digits. Topologies 0x83 and 0x103 fit no named form and are printed raw, followed by
// three zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, VendorTextTest,
    ::testing::Values(
        VendorCase{"HardwareWithData", Vendor(1, kPcAnsi, {0x01, 0x02, 0x0A}),
                   std::string("VenHw(") + kPcAnsi + ",01020A)"},
        VendorCase{"HardwareWithoutData", Vendor(1, kPcAnsi),
                   std::string("VenHw(") + kPcAnsi + ")"},
        VendorCase{"MediaWithoutData", Vendor(4, kPcAnsi),
                   std::string("VenMedia(") + kPcAnsi + ")"},
        VendorCase{"MediaWithData", Vendor(4, kOther, {0xFF}),
                   std::string("VenMedia(") + kOther + ",FF)"},
        VendorCase{"MessagingOtherGuid", Vendor(3, kOther), std::string("VenMsg(") + kOther + ")"},
        VendorCase{"MessagingOtherGuidWithData", Vendor(3, kOther, {0x00, 0xAB}),
                   std::string("VenMsg(") + kOther + ",00AB)"},
        // Shortcuts are for messaging nodes only, and show no data.
        VendorCase{"PcAnsi", Vendor(3, kPcAnsi, {0x01}), "VenPcAnsi()"},
        VendorCase{"Vt100", Vendor(3, "DFA66065-B419-11D3-9A2D-0090273FC14D"), "VenVt100()"},
        VendorCase{"Vt100Plus", Vendor(3, "7BAEC70B-57E0-4C76-8E87-2F9E28088343"),
                   "VenVt100Plus()"},
        VendorCase{"Utf8", Vendor(3, "AD15A0D6-8BEC-4ACF-A073-D01DE77E2D88"), "VenUtf8()"},
        VendorCase{"DebugPort", Vendor(3, "EBA4E8D2-3858-41EC-A281-2647BA9660D0"), "DebugPort()"},
        VendorCase{"SasGuidInHardwareNode", Vendor(1, kSas), std::string("VenHw(") + kSas + ")"},
        VendorCase{"FlowControlNone", Vendor(3, kFlowControl, U32(0)), "UartFlowCtrl(None)"},
        VendorCase{"FlowControlHardware", Vendor(3, kFlowControl, U32(1)),
                   "UartFlowCtrl(Hardware)"},
        VendorCase{"FlowControlXonXoff", Vendor(3, kFlowControl, U32(2)), "UartFlowCtrl(XonXoff)"},
        VendorCase{"FlowControlHighBitsIgnored", Vendor(3, kFlowControl, U32(0xFFFFFFF5)),
                   "UartFlowCtrl(Hardware)"},
        // Too short for the map: the plain vendor text, which stays inside.
        VendorCase{"FlowControlShort", Vendor(3, kFlowControl, {0x01, 0x00}),
                   std::string("VenMsg(") + kFlowControl + ",0100)"},
        VendorCase{"SasNoTopology", SasNode(0x0000), kSasStart + "NoTopology,0,0,0,0x0)"},
        VendorCase{"SasTopologyBitsOutsideMask", SasNode(0x0070),
                   kSasStart + "NoTopology,0,0,0,0x0)"},
        VendorCase{"SasExternalDirect", SasNode(0x0122),
                   kSasStart + "SAS,External,Direct,0x2,0x0)"},
        VendorCase{"SasInternalSingle", SasNode(0x0001), kSasStart + "SAS,Internal,Direct,0,0x0)"},
        VendorCase{"SataExpanded", SasNode(0x0352), kSasStart + "SATA,Internal,Expanded,0x4,0x0)"},
        VendorCase{"SasReservedBit", SasNode(0x0083), kSasStart + "0x83,0,0,0,0x0)"},
        VendorCase{"SasUnknownKind", SasNode(0x0103), kSasStart + "0x103,0,0,0,0x0)"},
        VendorCase{"SasReservedField", SasNode(0x0001, 0xAB),
                   kSasStart + "SAS,Internal,Direct,0,0xAB)"},
        VendorCase{"SasShort", Vendor(3, kSas, Zeros(23)),
                   std::string("VenMsg(") + kSas + "," + std::string(46, '0') + ")"}),
    [](const ::testing::TestParamInfo<VendorCase>& info) { return info.param.name; });

// A flow-control map of 3 has no text, yet the separator before it stays.
TEST_F(DevicePathTextTest, FlowControlMapThree_AppendsNothing_KeepsSeparator) {
  // Both low bits are set, which selects none of the three flow-control names.
  Bytes flowControl = Vendor(3, kFlowControl, U32(3));
  EXPECT_EQ(TextOf(Path({PciRootNode(0), PciNode(0x1F, 0), flowControl})),
            "PciRoot(0x0)/Pci(0x1F,0x0)/");
  // With no text in front of the node there is nothing to separate, so the result is an empty
  // string and not a lone slash.
  EXPECT_EQ(TextOf(Path({flowControl})), "");
  EXPECT_EQ(TextOf(Path({flowControl, PciNode(1, 0)})), "Pci(0x1,0x0)");
}

}  // namespace
