// Messaging node texts, each node rendered alone through DevicePathToText.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/devpath/node_bytes.h"
#include "tests/devpath/text_fixture.h"

namespace {

using namespace node_bytes;

// Checks the text made for device path nodes of type 3 against exact expected strings. Small
// builders lay out the packed bytes of one node kind, with fields the text leaves out set to
// nonzero values in several of them so that a leak would show. Table rows carry those bytes and
// the expected text to one parameterised test, which wraps the node in a path, converts it and
// compares. Plain fixture tests below cover what a table suits less well: runs of consecutive
// codes and a node between neighbours. The tests share no state, since the fixture resets the
// simulated firmware before each one and checks for leaked pool buffers after it.
constexpr uint8_t kMessaging = 0x03;

// Node adds the four header bytes and sets Length to 4 plus the data size, so a row controls where
// its node ends purely by how much data it passes. The end-of-node rows below depend on this.
Bytes Msg(uint8_t subType, const Bytes& data) { return Node(kMessaging, subType, data); }

using TextCase = NodeTextCase;

// A class of its own ties the single TEST_P below to the four tables in this file: Storage, Usb,
// Network and Links. Rows added to any of them run without further test code.
class MessagingText : public NodeTextTableTest {};
using MessagingNodes = DevicePathTextTest;

// NodeText gives an optional, and an empty optional never equals a string, so a null conversion
// result fails the row even where a short text is expected.
TEST_P(MessagingText, RendersNode) { EXPECT_EQ(NodeText(GetParam().node), GetParam().text); }

// A SAS Ex node with address 50..01, LUN 00..02 and relative target port 7.
Bytes SasEx(uint16_t topology) {
  // The address and LUN are given as raw bytes and shown in stored order, while topology and port
  // are little-endian numbers. The data is 8 + 8 + 2 + 2 = 20 bytes, which makes a 24-byte node.
  return Msg(
      22,
      Cat({{0x50, 0, 0, 0, 0, 0, 0, 0x01}, {0, 0, 0, 0, 0, 0, 0, 0x02}, U16(topology), U16(7)}));
}

// The topology rows read the word in parts. In 0x0372 the low digit 2 says that a bay is given,
// the bits of 0x70 select SATA, External and Expanded, and the high byte 3 is shown one higher, as
// 0x4. Low digit 1 shows the bay as 0, and with bit 0x80 set the whole word appears as a number.
// Fibre prints numbers and so drops leading zeros, whereas FibreEx prints each byte with two
// digits. Row names become test names, so they must be unique within a table and use only
// characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(
    Storage, MessagingText,
    ::testing::Values(
        // Primary/Secondary and Slave/Master are not shown.
        TextCase{"AtaShowsOnlyLun", Msg(1, Cat({U8(1), U8(1), U16(0x1234)})), "Ata(0x1234)"},
        TextCase{"Scsi", Msg(2, Cat({U16(2), U16(0x10)})), "Scsi(0x2,0x10)"},
        TextCase{"FibreAs64BitNumbers", Msg(3, Cat({U32(0), U64(0x0123456789ABCDEF), U64(0x10)})),
                 "Fibre(0x123456789ABCDEF,0x10)"},
        TextCase{"FibreExByteByByte",
                 Msg(21, Cat({U32(0), {1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 0, 0, 0, 0, 0, 1}})),
                 "FibreEx(0x0102030405060708,0x0000000000000001)"},
        TextCase{"SasExNoTopology", SasEx(0x0000),
                 "SasEx(0x5000000000000001,0x0000000000000002,0x7,NoTopology,0,0,0)"},
        // Flag bits without a link kind still mean no topology.
        TextCase{"SasExFlagsWithoutLinkAreNoTopology", SasEx(0x0070),
                 "SasEx(0x5000000000000001,0x0000000000000002,0x7,NoTopology,0,0,0)"},
        TextCase{"SasExDirectWithoutBay", SasEx(0x0001),
                 "SasEx(0x5000000000000001,0x0000000000000002,0x7,SAS,Internal,Direct,0)"},
        TextCase{"SasExFirstBay", SasEx(0x0002),
                 "SasEx(0x5000000000000001,0x0000000000000002,0x7,SAS,Internal,Direct,0x1)"},
        TextCase{"SasExSataExternalExpandedBay", SasEx(0x0372),
                 "SasEx(0x5000000000000001,0x0000000000000002,0x7,SATA,External,Expanded,0x4)"},
        TextCase{"SasExUnknownLinkAsNumber", SasEx(0x0003),
                 "SasEx(0x5000000000000001,0x0000000000000002,0x7,0x3,0,0,0)"},
        TextCase{"SasExReservedBitAsNumber", SasEx(0x0081),
                 "SasEx(0x5000000000000001,0x0000000000000002,0x7,0x81,0,0,0)"},
        TextCase{"NvmeIdentifierHighestByteFirst", Msg(23, Cat({U32(1), {1, 2, 3, 4, 5, 6, 7, 8}})),
                 "NVMe(0x1,08-07-06-05-04-03-02-01)"},
        TextCase{"Ufs", Msg(25, {1, 2}), "UFS(0x1,0x2)"}, TextCase{"Sd", Msg(26, {3}), "SD(0x3)"},
        TextCase{"Emmc", Msg(29, {0xA}), "eMMC(0xA)"},
        TextCase{"I1394SixteenDigits", Msg(4, Cat({U32(0), U64(0x1F)})), "I1394(000000000000001F)"},
        TextCase{"I1394UsesAll64Bits", Msg(4, Cat({U32(0), U64(0xAB00000000000001)})),
                 "I1394(AB00000000000001)"},
        TextCase{"Sata", Msg(18, Cat({U16(1), U16(0xFFFF), U16(0)})), "Sata(0x1,0xFFFF,0x0)"},
        TextCase{"Unit", Msg(17, {5}), "Unit(0x5)"}),
    CaseName);

// A USB WWID node: the interface, vendor 0x1234, product 0x5678, then serial.
Bytes Wwid(uint16_t interface, const Bytes& serial) {
  // The interface is stored first but shown third. The serial comes last and has no length field,
  // so it ends at a zero character or at the end of the node. With "AB" and one extra byte the
  // serial part is 5 bytes, which is two whole characters and a half that is dropped.
  return Msg(16, Cat({U16(interface), U16(0x1234), U16(0x5678), serial}));
}

// A USB class node for vendor 0x1234, product 0x5678.
Bytes UsbClass(uint8_t deviceClass, uint8_t subclass, uint8_t protocol) {
  // Seven data bytes: two little-endian words, then the three single-byte codes in the order
  // class, subclass, protocol.
  return Msg(15, Cat({U16(0x1234), U16(0x5678), {deviceClass, subclass, protocol}}));
}

// For class 0xFE the name depends on the subclass: 1, 2 and 3 each have one, and the text then
// shows only the protocol after the product. Other subclasses, 0 and 4 here, fall back to UsbClass
// with all five numbers. Other named classes drop just the class number, so class 8 still shows
// 0x6 and 0x50.
INSTANTIATE_TEST_SUITE_P(
    Usb, MessagingText,
    ::testing::Values(
        TextCase{"Usb", Msg(5, {3, 1}), "USB(0x3,0x1)"},
        TextCase{"WwidSerialWithoutTerminator", Wwid(0, Wide(u"AB", false)),
                 "UsbWwid(0x1234,0x5678,0x0,\"AB\")"},
        TextCase{"WwidSerialWithTerminator", Wwid(2, Wide(u"AB")),
                 "UsbWwid(0x1234,0x5678,0x2,\"AB\")"},
        TextCase{"WwidSerialStopsAtZero", Wwid(0, Cat({Wide(u"A"), Wide(u"B", false)})),
                 "UsbWwid(0x1234,0x5678,0x0,\"A\")"},
        TextCase{"WwidOddByteIgnored", Wwid(0, Cat({Wide(u"AB", false), {'C'}})),
                 "UsbWwid(0x1234,0x5678,0x0,\"AB\")"},
        TextCase{"WwidWithoutSerial", Wwid(0, {}), "UsbWwid(0x1234,0x5678,0x0,\"\")"},
        TextCase{"ClassNamed", UsbClass(8, 6, 0x50), "UsbMassStorage(0x1234,0x5678,0x6,0x50)"},
        TextCase{"ClassFirmwareUpdate", UsbClass(0xFE, 1, 2),
                 "UsbDeviceFirmwareUpdate(0x1234,0x5678,0x2)"},
        TextCase{"ClassIrdaBridge", UsbClass(0xFE, 2, 0), "UsbIrdaBridge(0x1234,0x5678,0x0)"},
        TextCase{"ClassTestAndMeasurement", UsbClass(0xFE, 3, 1),
                 "UsbTestAndMeasurement(0x1234,0x5678,0x1)"},
        TextCase{"ClassApplicationSpecificOtherSubclass", UsbClass(0xFE, 4, 1),
                 "UsbClass(0x1234,0x5678,0xFE,0x4,0x1)"},
        TextCase{"ClassApplicationSpecificSubclassZero", UsbClass(0xFE, 0, 1),
                 "UsbClass(0x1234,0x5678,0xFE,0x0,0x1)"},
        TextCase{"ClassUnlisted", UsbClass(0xFF, 0xAA, 0xBB),
                 "UsbClass(0x1234,0x5678,0xFF,0xAA,0xBB)"}),
    CaseName);

// Every named class, so that each name is checked against its number, and
// the classes between them, which fall back to the numbered form.
TEST_F(MessagingNodes, UsbClassNamesEveryListedClassOnly) {
  // Class 0xFE is not listed because its name also needs the subclass; the table above covers it.
  const struct {
    uint8_t deviceClass;
    const char* name;
  } kNamed[] = {{0x01, "UsbAudio"}, {0x02, "UsbCDCControl"}, {0x03, "UsbHID"},
                {0x06, "UsbImage"}, {0x07, "UsbPrinter"},    {0x08, "UsbMassStorage"},
                {0x09, "UsbHub"},   {0x0A, "UsbCDCData"},    {0x0B, "UsbSmartCard"},
                {0x0E, "UsbVideo"}, {0xDC, "UsbDiagnostic"}, {0xE0, "UsbWireless"}};
  for (const auto& row : kNamed) {
    // Subclass 1 and protocol 2 differ, so swapping them in the text would fail. The cast to int
    // makes the message print a number instead of a character.
    EXPECT_EQ(NodeText(UsbClass(row.deviceClass, 1, 2)),
              std::string(row.name) + "(0x1234,0x5678,0x1,0x2)")
        << "class " << int(row.deviceClass);
  }
  // These values border the named runs: 0x04 and 0x05 lie between 0x03 and 0x06, and 0xDB and 0xE1
  // sit just outside 0xDC and 0xE0. A range drawn one too wide would be caught here.
  for (uint8_t unnamed : Bytes{0x00, 0x04, 0x05, 0x0C, 0x0D, 0x0F, 0xDB, 0xE1}) {
    // rfind with position 0 can match only at the start, so this is a prefix test. A null result
    // becomes an empty string, which fails it.
    EXPECT_EQ(NodeText(UsbClass(unnamed, 1, 2)).value_or("").rfind("UsbClass(", 0), 0u)
        << "class " << int(unnamed);
  }
}

// A MAC node: the address zero-padded to 32 bytes, then IfType.
Bytes Mac(const Bytes& address, uint8_t ifType) {
  // The address may have at most 32 bytes, because the subtraction is unsigned and would wrap to a
  // huge count. The padding keeps IfType at data offset 32 whatever the address length.
  return Msg(11, Cat({address, Zeros(32 - address.size()), U8(ifType)}));
}
// 32 address bytes 00, 01, ... 1F, so the text shows how many were taken.
Bytes RampAddress() {
  Bytes address;
  for (uint8_t b = 0; b < 32; ++b) address.push_back(b);
  return address;
}

// An IPv4 node with local address, ports, protocol, origin, gateway and
// subnet mask set, none of which is shown.
Bytes Ipv4(const Bytes& remote) {
  return Msg(12, Cat({{10, 1, 1, 1},
                      remote,
                      U16(68),
                      U16(67),
                      U16(17),
                      U8(1),
                      {10, 1, 1, 254, 255, 255, 255, 0}}));
}

// An IPv6 node with local address, ports, protocol, origin, prefix length
// and gateway, none of which is shown.
Bytes Ipv6(const Bytes& remote) {
  // The remote address must be 16 bytes, which gives 56 data bytes in all. The local address ends
  // in 0x99, so it cannot be mistaken for a remote address in the rows below.
  return Msg(13, Cat({{0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x99},
                      remote,
                      U16(546),
                      U16(547),
                      U16(17),
                      U8(2),
                      U8(64),
                      Zeros(16)}));
}

// An iSCSI node for target iqn.t, portal group 1 and LUN 00..07.
Bytes Iscsi(uint16_t protocol, uint16_t loginOption) {
  // The protocol is stored first but shown last. The target name closes the node, so it may end at
  // its zero or at the node's end, and the LUN's rising bytes reveal any change of order.
  return Msg(
      19, Cat({U16(protocol), U16(loginOption), {0, 1, 2, 3, 4, 5, 6, 7}, U16(1), Ascii("iqn.t")}));
}

// The iSCSI rows break the login option into bits: 0x0002 turns on the header digest, 0x0008 the
// data digest, 0x0800 means no authentication and 0x1000 one-way CHAP. So 0x080A gives CRC32C,
// CRC32C, None. For DNS, the first byte picks IPv4 (0) or IPv6 (1), and each server takes a
// 16-byte slot either way, which is why IPv4 addresses are followed by 12 zeros. The MAC rows show
// six bytes for IfType 0 and 1, and all 32 for IfType 6.
INSTANTIATE_TEST_SUITE_P(
    Network, MessagingText,
    ::testing::Values(
        TextCase{"MacEthernetSixBytes", Mac(RampAddress(), 1), "MAC(000102030405,0x1)"},
        TextCase{"MacIfTypeZeroSixBytes", Mac(RampAddress(), 0), "MAC(000102030405,0x0)"},
        TextCase{"MacOtherIfTypeAll32Bytes", Mac(RampAddress(), 6),
                 "MAC(000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F,0x6)"},
        TextCase{"Ipv4RemoteOnly", Ipv4({192, 168, 0, 1}), "IPv4(192.168.0.1)"},
        TextCase{"Ipv6RemoteInFullGroups",
                 Ipv6({0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
                 "IPv6(FE80:0000:0000:0000:0000:0000:0000:0001)"},
        TextCase{"Ipv6EveryByteInPlace",
                 Ipv6({0x20, 0x01, 0x0D, 0xB8, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x0F,
                       0xED, 0xCB, 0xA9}),
                 "IPv6(2001:0DB8:1234:5678:9ABC:DEF0:0FED:CBA9)"},
        TextCase{"VlanDecimal", Msg(20, U16(100)), "Vlan(100)"},
        TextCase{"DnsIpv4Servers",
                 Msg(31, Cat({U8(0), {10, 0, 0, 1}, Zeros(12), {10, 0, 0, 2}, Zeros(12)})),
                 "Dns(10.0.0.1,10.0.0.2)"},
        TextCase{"DnsIpv6Server",
                 Msg(31, Cat({U8(1), {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x35}})),
                 "Dns(FE80:0000:0000:0000:0000:0000:0000:0035)"},
        TextCase{"DnsWithoutServers", Msg(31, U8(0)), "Dns()"},
        // A slot cut short by the node's end is not a server.
        TextCase{"DnsPartialSlotIgnored", Msg(31, Cat({U8(0), {10, 0, 0, 1}, Zeros(12), {10, 0}})),
                 "Dns(10.0.0.1)"},
        TextCase{"UriToNodeEnd", Msg(24, Chars("http://boot/x.efi")), "Uri(http://boot/x.efi)"},
        TextCase{"UriStopsAtZero", Msg(24, Cat({Ascii("http://a"), Chars("junk")})),
                 "Uri(http://a)"},
        TextCase{"UriEmpty", Msg(24, {}), "Uri()"},
        TextCase{"IscsiDefaults", Iscsi(0, 0x0000),
                 "iSCSI(iqn.t,0x1,0x0001020304050607,None,None,CHAP_BI,TCP)"},
        TextCase{"IscsiDigestsAndNoAuthentication", Iscsi(0, 0x080A),
                 "iSCSI(iqn.t,0x1,0x0001020304050607,CRC32C,CRC32C,None,TCP)"},
        TextCase{"IscsiHeaderDigestChapUniReserved", Iscsi(1, 0x1002),
                 "iSCSI(iqn.t,0x1,0x0001020304050607,CRC32C,None,CHAP_UNI,reserved)"},
        // No authentication wins over one-way CHAP.
        TextCase{"IscsiNoneBeatsChapUni", Iscsi(0, 0x1808),
                 "iSCSI(iqn.t,0x1,0x0001020304050607,None,CRC32C,None,TCP)"},
        TextCase{"IscsiTargetNameToNodeEnd",
                 Msg(19, Cat({U16(0), U16(0), Zeros(8), U16(0x2A), Chars("iqn.2024-01.x:disk")})),
                 "iSCSI(iqn.2024-01.x:disk,0x2A,0x0000000000000000,None,None,CHAP_BI,TCP)"},
        TextCase{"IscsiWithoutTargetName", Msg(19, Cat({U16(0), U16(0), Zeros(8), U16(0)})),
                 "iSCSI(,0x0,0x0000000000000000,None,None,CHAP_BI,TCP)"},
        TextCase{"Infiniband",
                 Msg(9, Cat({U32(1), Guid("01234567-89AB-CDEF-0011-223344556677"), U64(0x10),
                             U64(0xFFFFFFFFFFFFFFFF), U64(0)})),
                 "Infiniband(0x1,01234567-89AB-CDEF-0011-223344556677,0x10,0xFFFFFFFFFFFFFFFF,"
                 "0x0)"}),
    CaseName);

Bytes Uart(uint64_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits) {
  // Four zero bytes precede the 64-bit baud rate. The parameter is 64 bits wide too, because
  // 0x100000000 cut to 32 bits would become 0 and turn into DEFAULT.
  return Msg(14, Cat({U32(0), U64(baud), {dataBits, parity, stopBits}}));
}

// The 32 SSID bytes: the text, then zeros.
Bytes Wifi(const std::string& ssid) { return Msg(28, Cat({Chars(ssid), Zeros(32 - ssid.size())})); }

// A zero UART field is shown as DEFAULT or D, and a code outside the known ones as x. The Wi-Fi
// rows need two separate limits: "lab" stops at its first zero, while the 32-character name has
// none and must stop at the field size, even when the node goes on with "XYZ".
INSTANTIATE_TEST_SUITE_P(
    Links, MessagingText,
    ::testing::Values(
        TextCase{"UartAllDefault", Uart(0, 0, 0, 0), "Uart(DEFAULT,DEFAULT,D,D)"},
        TextCase{"UartSet", Uart(115200, 8, 1, 2), "Uart(115200,8,N,1.5)"},
        TextCase{"UartUnknownParityAndStopBits", Uart(9600, 7, 9, 7), "Uart(9600,7,x,x)"},
        TextCase{"UartBaudAbove32Bits", Uart(0x100000000, 8, 2, 3), "Uart(4294967296,8,E,2)"},
        TextCase{"I2o", Msg(6, U32(0x12345678)), "I2O(0x12345678)"},
        TextCase{"Bluetooth", Msg(27, {0x01, 0x02, 0x03, 0x0A, 0xBC, 0xEF}),
                 "Bluetooth(0102030ABCEF)"},
        TextCase{"BluetoothLe", Msg(30, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x01}),
                 "BluetoothLE(0A0B0C0D0E0F,0x01)"},
        TextCase{"WifiStopsAtZero", Wifi("lab"), "Wi-Fi(lab)"},
        // A full SSID has no terminator inside the node.
        TextCase{"WifiFull32Bytes", Wifi("abcdefghijklmnopqrstuvwxyz012345"),
                 "Wi-Fi(abcdefghijklmnopqrstuvwxyz012345)"},
        // Bytes after the 32-byte field are not part of the SSID.
        TextCase{"WifiFull32BytesInLongerNode",
                 Msg(28, Cat({Chars("abcdefghijklmnopqrstuvwxyz012345"), Chars("XYZ")})),
                 "Wi-Fi(abcdefghijklmnopqrstuvwxyz012345)"}),
    CaseName);

// Every parity and stop-bits code, each to its letter or text.
TEST_F(MessagingNodes, UartSpellsEveryParityAndStopBitsCode) {
  // The index is the parity code. Code 6 is the first one without a letter, so it checks the upper
  // edge of the named range.
  const char* kParity[] = {"D", "N", "E", "O", "M", "S", "x"};
  for (uint8_t code = 0; code < 7; ++code) {
    EXPECT_EQ(NodeText(Uart(0, 0, code, 0)),
              std::string("Uart(DEFAULT,DEFAULT,") + kParity[code] + ",D)");
  }
  // The code is not the number of stop bits: code 2 means 1.5 and code 3 means 2. Code 4 is the
  // first unknown one.
  const char* kStopBits[] = {"D", "1", "1.5", "2", "x"};
  for (uint8_t code = 0; code < 5; ++code) {
    EXPECT_EQ(NodeText(Uart(0, 0, 0, code)),
              std::string("Uart(DEFAULT,DEFAULT,D,") + kStopBits[code] + ")");
  }
}

// An Ethernet MAC between two other nodes: six bytes shown, and the walk goes
// on past the node's whole 37 bytes.
TEST_F(MessagingNodes, MacInsideAPath) {
  // The USB node takes 6 bytes and the MAC node 37, so the Vlan node starts at offset 43.
  // Advancing by only the bytes shown would land in the address padding and lose the Vlan text.
  // The slashes appear only between nodes, with none before the end node.
  EXPECT_EQ(TextOf(Path({Msg(5, {1, 0}), Mac({0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x77}, 1),
                         Msg(20, U16(5))})),
            "USB(0x1,0x0)/MAC(00AABBCCDDEE,0x1)/Vlan(5)");
}

}  // namespace
