// Messaging node texts, each node rendered alone through DevicePathToText.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "devpath/device_path_to_text.h"
#include "firmware/memory.h"
#include "sim/session.h"

namespace {

constexpr uint8_t kMessaging = 0x03;

// One node laid out field by field, little-endian; Path() fills in its Length
// and closes the path with End Entire.
class Node {
 public:
  explicit Node(uint8_t subType) : bytes_{kMessaging, subType, 0, 0} {}
  Node& U8(uint64_t value) { return Le(value, 1); }
  Node& U16(uint64_t value) { return Le(value, 2); }
  Node& U32(uint64_t value) { return Le(value, 4); }
  Node& U64(uint64_t value) { return Le(value, 8); }
  Node& Bytes(std::initializer_list<uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
  }
  Node& Zeros(size_t count) {
    bytes_.resize(bytes_.size() + count, 0);
    return *this;
  }
  // 8-bit characters, no terminator unless the text holds one.
  Node& Narrow(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  // 16-bit characters, no terminator unless the text holds one.
  Node& Wide(std::u16string_view text) {
    for (char16_t c : text) U16(c);
    return *this;
  }
  // A GUID given in its registry form, stored in its binary layout.
  Node& Guid(std::string_view text) {
    auto hex = [&](size_t at, size_t digits) {
      return std::stoull(std::string(text.substr(at, digits)), nullptr, 16);
    };
    U32(hex(0, 8)).U16(hex(9, 4)).U16(hex(14, 4));
    for (size_t at : {19, 21, 24, 26, 28, 30, 32, 34}) U8(hex(at, 2));
    return *this;
  }
  std::vector<uint8_t> Path() const {
    std::vector<uint8_t> path = bytes_;
    path[2] = static_cast<uint8_t>(path.size());
    path[3] = static_cast<uint8_t>(path.size() >> 8);
    path.insert(path.end(), {0x7F, 0xFF, 0x04, 0x00});
    return path;
  }

 private:
  Node& Le(uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }
  std::vector<uint8_t> bytes_;
};

// The path's text as 8-bit characters ("?" for anything outside ASCII), or
// "<null>" when the converter returns null.
std::string TextOf(const std::vector<uint8_t>& path) {
  CHAR16* text = DevicePathToText(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path.data()));
  if (text == nullptr) return "<null>";
  std::string narrow;
  for (const CHAR16* c = text; *c != 0; ++c) narrow.push_back(*c < 0x80 ? char(*c) : '?');
  FreeBuffer(text);
  return narrow;
}

struct TextCase {
  const char* name;
  std::vector<uint8_t> path;
  const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class MessagingText : public ::testing::TestWithParam<TextCase> {
 protected:
  void SetUp() override { ResetSimulation(); }
};

TEST_P(MessagingText, RendersNode) { EXPECT_EQ(TextOf(GetParam().path), GetParam().text); }

std::string CaseName(const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; }

// A SAS Ex node with address 50..01, LUN 00..02, relative target port 7.
std::vector<uint8_t> SasEx(uint16_t topology) {
  return Node(22)
      .Bytes({0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01})
      .Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02})
      .U16(topology)
      .U16(7)
      .Path();
}

INSTANTIATE_TEST_SUITE_P(
    Storage, MessagingText,
    ::testing::Values(
        // Primary/Secondary and Slave/Master are not shown.
        TextCase{"AtaShowsOnlyLun", Node(1).U8(1).U8(1).U16(0x1234).Path(), "Ata(0x1234)"},
        TextCase{"Scsi", Node(2).U16(2).U16(0x10).Path(), "Scsi(0x2,0x10)"},
        TextCase{"FibreAs64BitNumbers", Node(3).U32(0).U64(0x0123456789ABCDEF).U64(0x10).Path(),
                 "Fibre(0x123456789ABCDEF,0x10)"},
        TextCase{
            "FibreExByteByByte",
            Node(21).U32(0).Bytes({1, 2, 3, 4, 5, 6, 7, 8}).Bytes({0, 0, 0, 0, 0, 0, 0, 1}).Path(),
            "FibreEx(0x0102030405060708,0x0000000000000001)"},
        TextCase{"SasExNoTopology", SasEx(0x0000),
                 "SasEx(0x5000000000000001,0x0000000000000002,0x7,NoTopology,0,0,0)"},
        // Flag bits without a link kind still mean no topology.
        TextCase{"SasExFlagsWithoutLinkAreNoTopology", SasEx(0x0070),
                 "SasEx(0x5000000000000001,0x0000000000000002,0x7,NoTopology,0,0,0)"},
        TextCase{"SasExDirectWithoutBay", SasEx(0x0001),
                 "SasEx(0x5000000000000001,0x0000000000000002,0x7,SAS,Internal,Direct,0)"},
        TextCase{"SasExSasInternalDirectBay", SasEx(0x0002),
                 "SasEx(0x5000000000000001,0x0000000000000002,0x7,SAS,Internal,Direct,0x1)"},
        TextCase{"SasExSataExternalExpandedBay", SasEx(0x0372),
                 "SasEx(0x5000000000000001,0x0000000000000002,0x7,SATA,External,Expanded,0x4)"},
        TextCase{"SasExUnknownLinkAsNumber", SasEx(0x0003),
                 "SasEx(0x5000000000000001,0x0000000000000002,0x7,0x3,0,0,0)"},
        TextCase{"SasExReservedBitAsNumber", SasEx(0x0081),
                 "SasEx(0x5000000000000001,0x0000000000000002,0x7,0x81,0,0,0)"},
        TextCase{"NvmeIdentifierHighestByteFirst",
                 Node(23).U32(1).Bytes({1, 2, 3, 4, 5, 6, 7, 8}).Path(),
                 "NVMe(0x1,08-07-06-05-04-03-02-01)"},
        TextCase{"Ufs", Node(25).U8(1).U8(2).Path(), "UFS(0x1,0x2)"},
        TextCase{"Sd", Node(26).U8(3).Path(), "SD(0x3)"},
        TextCase{"Emmc", Node(29).U8(0xA).Path(), "eMMC(0xA)"},
        TextCase{"I1394SixteenDigits", Node(4).U32(0).U64(0x1F).Path(), "I1394(000000000000001F)"},
        TextCase{"I1394UsesAll64Bits", Node(4).U32(0).U64(0xAB00000000000001).Path(),
                 "I1394(AB00000000000001)"},
        TextCase{"Sata", Node(18).U16(1).U16(0xFFFF).U16(0).Path(), "Sata(0x1,0xFFFF,0x0)"},
        TextCase{"Unit", Node(17).U8(5).Path(), "Unit(0x5)"}),
    CaseName);

// A USB WWID node: interface, vendor 0x1234, product 0x5678, then the serial.
Node Wwid(uint16_t interface) { return Node(16).U16(interface).U16(0x1234).U16(0x5678); }

// A USB class node for vendor 0x1234, product 0x5678.
std::vector<uint8_t> UsbClass(uint8_t deviceClass, uint8_t subclass, uint8_t protocol) {
  return Node(15).U16(0x1234).U16(0x5678).U8(deviceClass).U8(subclass).U8(protocol).Path();
}

INSTANTIATE_TEST_SUITE_P(
    Usb, MessagingText,
    ::testing::Values(
        TextCase{"Usb", Node(5).U8(3).U8(1).Path(), "USB(0x3,0x1)"},
        TextCase{"WwidSerialWithoutTerminator", Wwid(0).Wide(u"AB").Path(),
                 "UsbWwid(0x1234,0x5678,0x0,\"AB\")"},
        TextCase{"WwidSerialWithTerminator", Wwid(2).Wide(u"AB").U16(0).Path(),
                 "UsbWwid(0x1234,0x5678,0x2,\"AB\")"},
        TextCase{"WwidSerialStopsAtZero", Wwid(0).Wide(u"A").U16(0).Wide(u"B").Path(),
                 "UsbWwid(0x1234,0x5678,0x0,\"A\")"},
        TextCase{"WwidOddByteIgnored", Wwid(0).Wide(u"AB").U8('C').Path(),
                 "UsbWwid(0x1234,0x5678,0x0,\"AB\")"},
        TextCase{"WwidWithoutSerial", Wwid(0).Path(), "UsbWwid(0x1234,0x5678,0x0,\"\")"},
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

// Every named class, so that each name and number is checked once.
TEST(UsbClassText, NamesEveryListedClass) {
  const struct {
    uint8_t deviceClass;
    const char* name;
  } kNamed[] = {{0x01, "UsbAudio"}, {0x02, "UsbCDCControl"}, {0x03, "UsbHID"},
                {0x06, "UsbImage"}, {0x07, "UsbPrinter"},    {0x08, "UsbMassStorage"},
                {0x09, "UsbHub"},   {0x0A, "UsbCDCData"},    {0x0B, "UsbSmartCard"},
                {0x0E, "UsbVideo"}, {0xDC, "UsbDiagnostic"}, {0xE0, "UsbWireless"}};
  for (const auto& row : kNamed) {
    ResetSimulation();
    EXPECT_EQ(TextOf(UsbClass(row.deviceClass, 1, 2)),
              std::string(row.name) + "(0x1234,0x5678,0x1,0x2)")
        << "class " << int(row.deviceClass);
  }
  // The classes between the named ones fall back to the numbered form.
  for (int unnamed : {0x00, 0x04, 0x05, 0x0C, 0x0D, 0x0F, 0xDB, 0xE1}) {
    ResetSimulation();
    EXPECT_EQ(TextOf(UsbClass(static_cast<uint8_t>(unnamed), 1, 2)).rfind("UsbClass(", 0), 0u)
        << int(unnamed);
  }
}

// A MAC node with the given first address bytes, zeros to 32, and IfType.
std::vector<uint8_t> Mac(std::initializer_list<uint8_t> address, uint8_t ifType) {
  return Node(11).Bytes(address).Zeros(32 - address.size()).U8(ifType).Path();
}

std::vector<uint8_t> Ipv4(std::initializer_list<uint8_t> remote) {
  return Node(12)
      .Bytes({10, 1, 1, 1})  // local address, not shown
      .Bytes(remote)
      .U16(68)
      .U16(67)
      .U16(17)
      .U8(1)
      .Bytes({10, 1, 1, 254, 255, 255, 255, 0})  // gateway and subnet mask
      .Path();
}

std::vector<uint8_t> Ipv6(std::initializer_list<uint8_t> remote) {
  return Node(13)
      .Bytes({0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x99})  // local, not shown
      .Bytes(remote)
      .U16(546)
      .U16(547)
      .U16(17)
      .U8(2)
      .U8(64)
      .Zeros(16)
      .Path();
}

// An iSCSI node for target name iqn.t, portal group 1, LUN 00..07.
std::vector<uint8_t> Iscsi(uint16_t protocol, uint16_t loginOption) {
  return Node(19)
      .U16(protocol)
      .U16(loginOption)
      .Bytes({0, 1, 2, 3, 4, 5, 6, 7})
      .U16(1)
      .Narrow(std::string_view("iqn.t\0", 6))
      .Path();
}

INSTANTIATE_TEST_SUITE_P(
    Network, MessagingText,
    ::testing::Values(
        TextCase{"MacEthernetSixBytes", Mac({0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x77}, 1),
                 "MAC(00AABBCCDDEE,0x1)"},
        TextCase{"MacIfTypeZeroSixBytes", Mac({0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x77}, 0),
                 "MAC(00AABBCCDDEE,0x0)"},
        TextCase{"MacOtherIfTypeAll32Bytes", Mac({0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x77}, 6),
                 "MAC(00AABBCCDDEE77000000000000000000000000000000000000000000000000,0x6)"},
        TextCase{"Ipv4RemoteOnly", Ipv4({192, 168, 0, 1}), "IPv4(192.168.0.1)"},
        TextCase{"Ipv6RemoteInFullGroups",
                 Ipv6({0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
                 "IPv6(FE80:0000:0000:0000:0000:0000:0000:0001)"},
        TextCase{"Ipv6EveryByteInPlace",
                 Ipv6({0x20, 0x01, 0x0D, 0xB8, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x0F,
                       0xED, 0xCB, 0xA9}),
                 "IPv6(2001:0DB8:1234:5678:9ABC:DEF0:0FED:CBA9)"},
        TextCase{"VlanDecimal", Node(20).U16(100).Path(), "Vlan(100)"},
        TextCase{
            "DnsIpv4Servers",
            Node(31).U8(0).Bytes({10, 0, 0, 1}).Zeros(12).Bytes({10, 0, 0, 2}).Zeros(12).Path(),
            "Dns(10.0.0.1,10.0.0.2)"},
        TextCase{
            "DnsIpv6Server",
            Node(31).U8(1).Bytes({0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x35}).Path(),
            "Dns(FE80:0000:0000:0000:0000:0000:0000:0035)"},
        TextCase{"DnsWithoutServers", Node(31).U8(0).Path(), "Dns()"},
        // A slot cut short by the node's end is not a server.
        TextCase{"DnsPartialSlotIgnored",
                 Node(31).U8(0).Bytes({10, 0, 0, 1}).Zeros(12).Bytes({10, 0, 0}).Path(),
                 "Dns(10.0.0.1)"},
        TextCase{"UriToNodeEnd", Node(24).Narrow("http://boot/x.efi").Path(),
                 "Uri(http://boot/x.efi)"},
        TextCase{"UriStopsAtZero", Node(24).Narrow(std::string_view("http://a\0junk", 13)).Path(),
                 "Uri(http://a)"},
        TextCase{"UriEmpty", Node(24).Path(), "Uri()"},
        TextCase{"IscsiDefaults", Iscsi(0, 0x0000),
                 "iSCSI(iqn.t,0x1,0x0001020304050607,None,None,CHAP_BI,TCP)"},
        TextCase{"IscsiDigestsAndNoAuthentication", Iscsi(0, 0x080A),
                 "iSCSI(iqn.t,0x1,0x0001020304050607,CRC32C,CRC32C,None,TCP)"},
        TextCase{"IscsiHeaderDigestOnlyChapUni", Iscsi(1, 0x1002),
                 "iSCSI(iqn.t,0x1,0x0001020304050607,CRC32C,None,CHAP_UNI,reserved)"},
        // No authentication wins over one-way CHAP.
        TextCase{"IscsiNoneBeatsChapUni", Iscsi(0, 0x1808),
                 "iSCSI(iqn.t,0x1,0x0001020304050607,None,CRC32C,None,TCP)"},
        TextCase{"IscsiTargetNameToNodeEnd",
                 Node(19).U16(0).U16(0).Zeros(8).U16(0x2A).Narrow("iqn.2024-01.x:disk").Path(),
                 "iSCSI(iqn.2024-01.x:disk,0x2A,0x0000000000000000,None,None,CHAP_BI,TCP)"},
        TextCase{"IscsiWithoutTargetName", Node(19).U16(0).U16(0).Zeros(8).U16(0).Path(),
                 "iSCSI(,0x0,0x0000000000000000,None,None,CHAP_BI,TCP)"},
        TextCase{"Infiniband",
                 Node(9)
                     .U32(1)
                     .Guid("01234567-89AB-CDEF-0011-223344556677")
                     .U64(0x10)
                     .U64(0xFFFFFFFFFFFFFFFF)
                     .U64(0)
                     .Path(),
                 "Infiniband(0x1,01234567-89AB-CDEF-0011-223344556677,0x10,0xFFFFFFFFFFFFFFFF,"
                 "0x0)"}),
    CaseName);

std::vector<uint8_t> Uart(uint64_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits) {
  return Node(14).U32(0).U64(baud).U8(dataBits).U8(parity).U8(stopBits).Path();
}

// 32 SSID bytes: the text, then zeros.
std::vector<uint8_t> Wifi(std::string_view ssid) {
  return Node(28).Narrow(ssid).Zeros(32 - ssid.size()).Path();
}

INSTANTIATE_TEST_SUITE_P(
    Links, MessagingText,
    ::testing::Values(
        TextCase{"UartAllDefault", Uart(0, 0, 0, 0), "Uart(DEFAULT,DEFAULT,D,D)"},
        TextCase{"UartSet", Uart(115200, 8, 1, 2), "Uart(115200,8,N,1.5)"},
        TextCase{"UartUnknownParityAndStopBits", Uart(9600, 7, 9, 7), "Uart(9600,7,x,x)"},
        TextCase{"UartBaudAbove32Bits", Uart(0x100000000, 8, 2, 3), "Uart(4294967296,8,E,2)"},
        TextCase{"I2o", Node(6).U32(0x12345678).Path(), "I2O(0x12345678)"},
        TextCase{"Bluetooth", Node(27).Bytes({0x01, 0x02, 0x03, 0x0A, 0xBC, 0xEF}).Path(),
                 "Bluetooth(0102030ABCEF)"},
        TextCase{"BluetoothLe", Node(30).Bytes({0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}).U8(1).Path(),
                 "BluetoothLE(0A0B0C0D0E0F,0x01)"},
        TextCase{"WifiStopsAtZero", Wifi("lab"), "Wi-Fi(lab)"},
        // A full SSID has no terminator inside the node.
        TextCase{"WifiFull32Bytes", Wifi("abcdefghijklmnopqrstuvwxyz012345"),
                 "Wi-Fi(abcdefghijklmnopqrstuvwxyz012345)"}),
    CaseName);

// Every parity and stop-bits code, each to its letter or text.
TEST(UartText, SpellsEveryParityAndStopBitsCode) {
  const char* kParity[] = {"D", "N", "E", "O", "M", "S", "x"};
  for (uint8_t code = 0; code < 7; ++code) {
    ResetSimulation();
    EXPECT_EQ(TextOf(Uart(0, 0, code, 0)),
              std::string("Uart(DEFAULT,DEFAULT,") + kParity[code] + ",D)");
  }
  const char* kStopBits[] = {"D", "1", "1.5", "2", "x"};
  for (uint8_t code = 0; code < 5; ++code) {
    ResetSimulation();
    EXPECT_EQ(TextOf(Uart(0, 0, 0, code)),
              std::string("Uart(DEFAULT,DEFAULT,D,") + kStopBits[code] + ")");
  }
}

// An Ethernet MAC between two other nodes: the text shows six bytes and the
// walk goes on past the node's whole 37 bytes.
TEST(MacText, EthernetNodeInsideAPath) {
  ResetSimulation();
  std::vector<uint8_t> path = Node(5).U8(1).U8(0).Path();
  path.resize(path.size() - 4);
  std::vector<uint8_t> mac = Mac({0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x77}, 1);
  path.insert(path.end(), mac.begin(), mac.end() - 4);
  std::vector<uint8_t> vlan = Node(20).U16(5).Path();
  path.insert(path.end(), vlan.begin(), vlan.end());
  EXPECT_EQ(TextOf(path), "USB(0x1,0x0)/MAC(00AABBCCDDEE,0x1)/Vlan(5)");
}

}  // namespace
