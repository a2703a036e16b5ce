// Texts of the network messaging nodes: MAC, IPv4, IPv6, VLAN, DNS, URI,
// iSCSI and InfiniBand.
#include "devpath/node_formatters.h"
#include "devpath/node_text_pieces.h"
#include "include/byte_access.h"

namespace {

constexpr UINTN kMacAddress = 4;  // 32 bytes
constexpr UINTN kMacIfType = 36;  // UINT8
constexpr UINTN kMacAddressBytes = 32;
// Ethernet (IfType 0 or 1) uses only the first six bytes of the address.
constexpr UINT8 kMacLargestEthernetIfType = 1;
constexpr UINTN kEthernetAddressBytes = 6;
static_assert(kMacMinimumLength == kMacIfType + sizeof(UINT8));

constexpr UINTN kIpv4RemoteAddress = 8;   // 4 bytes
constexpr UINTN kIpv6RemoteAddress = 20;  // 16 bytes
constexpr UINTN kIpv4AddressBytes = 4;
constexpr UINTN kIpv6AddressBytes = 16;
static_assert(kIpv4MinimumLength == kIpv4RemoteAddress + kIpv4AddressBytes);
static_assert(kIpv6MinimumLength == kIpv6RemoteAddress + kIpv6AddressBytes);

constexpr UINTN kVlanId = 4;  // UINT16
static_assert(kVlanMinimumLength == kVlanId + sizeof(UINT16));

constexpr UINTN kDnsIsIpv6 = 4;     // UINT8
constexpr UINTN kDnsAddresses = 5;  // one 16-byte slot per server
constexpr UINTN kDnsSlotBytes = 16;
static_assert(kDnsMinimumLength == kDnsIsIpv6 + sizeof(UINT8));
static_assert(kDnsMinimumLength == kDnsAddresses);

constexpr UINTN kUriText = 4;  // 8-bit characters to the end of the node
static_assert(kUriMinimumLength == kUriText);

constexpr UINTN kIscsiNetworkProtocol = 4;  // UINT16
constexpr UINTN kIscsiLoginOption = 6;      // UINT16
constexpr UINTN kIscsiLun = 8;              // 8 bytes
constexpr UINTN kIscsiPortalGroupTag = 16;  // UINT16
constexpr UINTN kIscsiTargetName = 18;      // 8-bit characters to the end of the node
constexpr UINTN kIscsiLunBytes = 8;
constexpr UINT16 kIscsiHeaderDigestCrc32c = 1u << 1;
constexpr UINT16 kIscsiDataDigestCrc32c = 1u << 3;
constexpr UINT16 kIscsiAuthenticationNone = 1u << 11;
constexpr UINT16 kIscsiAuthenticationChapUni = 1u << 12;
constexpr UINT16 kIscsiProtocolTcp = 0;
static_assert(kIscsiMinimumLength == kIscsiPortalGroupTag + sizeof(UINT16));
static_assert(kIscsiMinimumLength == kIscsiTargetName);

constexpr UINTN kInfinibandResourceFlags = 4;  // UINT32
constexpr UINTN kInfinibandPortGid = 8;        // 16 bytes, shown as a GUID
constexpr UINTN kInfinibandServiceId = 24;     // UINT64
constexpr UINTN kInfinibandTargetPortId = 32;  // UINT64
constexpr UINTN kInfinibandDeviceId = 40;      // UINT64
static_assert(kInfinibandMinimumLength == kInfinibandDeviceId + sizeof(UINT64));

void AppendIpv4Address(TextBuffer* buffer, const UINT8* address) {
  AppendText(buffer, "%d.%d.%d.%d", ReadUint8(address, 0), ReadUint8(address, 1),
             ReadUint8(address, 2), ReadUint8(address, 3));
}

}  // namespace

// Eight groups of four digits separated by ":", never shortened.
void Ipv6AddressText(TextBuffer* buffer, const UINT8* address) {
  for (UINTN i = 0; i < kIpv6AddressBytes; i += 2) {
    AppendText(buffer, i == 0 ? "%02x%02x" : ":%02x%02x", ReadUint8(address, i),
               ReadUint8(address, i + 1));
  }
}

void MacText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const UINT8 ifType = ReadUint8(node, kMacIfType);
  const UINTN addressBytes =
      ifType <= kMacLargestEthernetIfType ? kEthernetAddressBytes : kMacAddressBytes;
  AppendText(buffer, "MAC(");
  AppendHexBytes(buffer, node, kMacAddress, addressBytes);
  AppendText(buffer, ",0x%x)", ifType);
}

// Only the remote address is shown: the local address, ports, protocol and
// origin are not.
void Ipv4Text(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "IPv4(");
  AppendIpv4Address(buffer, NodeBytes(node) + kIpv4RemoteAddress);
  AppendText(buffer, ")");
}

void Ipv6Text(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "IPv6(");
  Ipv6AddressText(buffer, NodeBytes(node) + kIpv6RemoteAddress);
  AppendText(buffer, ")");
}

void VlanText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "Vlan(%d)", ReadUint16(node, kVlanId));
}

// Every whole 16-byte slot the node holds, IPv4 servers in the first four
// bytes of their slot.
void DnsText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const UINTN length = DevicePathNodeLength(node);
  const UINTN servers = length > kDnsAddresses ? (length - kDnsAddresses) / kDnsSlotBytes : 0;
  const bool isIpv6 = ReadUint8(node, kDnsIsIpv6) != 0;
  const UINT8* slot = NodeBytes(node) + kDnsAddresses;

  AppendText(buffer, "Dns(");
  for (UINTN i = 0; i < servers; ++i, slot += kDnsSlotBytes) {
    if (i != 0) AppendText(buffer, ",");
    if (isIpv6) {
      Ipv6AddressText(buffer, slot);
    } else {
      AppendIpv4Address(buffer, slot);
    }
  }
  AppendText(buffer, ")");
}

// The text ends at its first zero byte or at the node's end.
void UriText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const NodeText uri = NarrowTextInNode(node, kUriText);
  AppendText(buffer, "Uri(%.*a)", uri.Characters, uri.Text);
}

void IscsiText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const UINT16 loginOption = ReadUint16(node, kIscsiLoginOption);
  const NodeText targetName = NarrowTextInNode(node, kIscsiTargetName);

  AppendText(buffer, "iSCSI(%.*a,0x%x,0x", targetName.Characters, targetName.Text,
             ReadUint16(node, kIscsiPortalGroupTag));
  AppendHexBytes(buffer, node, kIscsiLun, kIscsiLunBytes);
  AppendText(buffer, ",%a,", (loginOption & kIscsiHeaderDigestCrc32c) != 0 ? "CRC32C" : "None");
  AppendText(buffer, "%a,", (loginOption & kIscsiDataDigestCrc32c) != 0 ? "CRC32C" : "None");
  const CHAR8* authentication = (loginOption & kIscsiAuthenticationNone) != 0      ? "None"
                                : (loginOption & kIscsiAuthenticationChapUni) != 0 ? "CHAP_UNI"
                                                                                   : "CHAP_BI";
  AppendText(buffer, "%a,", authentication);
  AppendText(buffer, "%a)",
             ReadUint16(node, kIscsiNetworkProtocol) == kIscsiProtocolTcp ? "TCP" : "reserved");
}

// The engine reads a GUID byte by byte, so the port GID is shown in place.
void InfinibandText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  AppendText(buffer, "Infiniband(0x%x,%g,0x%lx,0x%lx,0x%lx)",
             ReadUint32(node, kInfinibandResourceFlags), NodeBytes(node) + kInfinibandPortGid,
             ReadUint64(node, kInfinibandServiceId), ReadUint64(node, kInfinibandTargetPortId),
             ReadUint64(node, kInfinibandDeviceId));
}
