// The text lspci prints about a function: its header line (address, class,
// identity) and the decoded lines of -v, -vv and -vvv that the importer
// needs. Decoded lines are matched through one table of line decoders keyed
// by the line's leading word, so that a new kind of line (a BAR's `Region`)
// is one more row and one more field here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// domain:bus:device.function as lspci names a function.
struct LspciAddress {
  uint32_t domain = 0;
  uint8_t bus = 0;
  uint8_t device = 0;
  uint8_t function = 0;
};

bool operator==(const LspciAddress& a, const LspciAddress& b);
bool operator<(const LspciAddress& a, const LspciAddress& b);

// "0000:00:1c.4" with the domain, "00:1c.4" without.
std::string AddressText(const LspciAddress& address, bool withDomain);

// One bridge window as lspci decodes it: "Memory behind bridge:
// 81900000-8fafffff [size=226M] [32-bit]", or "[disabled]".
struct LspciWindow {
  bool given = false;    // the line was there
  bool enabled = false;  // base <= limit
  uint64_t base = 0;
  uint64_t limit = 0;
  bool wide = false;  // [32-bit] I/O or [64-bit] prefetchable addressing
};

// One BAR as lspci decodes it: "Region 2: Memory at 4000000000 (64-bit,
// prefetchable) [size=256M]" or "Region 4: I/O ports at 5000 [size=64]";
// only lines that give the size are kept.
struct LspciRegion {
  uint8_t index = 0;
  bool io = false;
  bool is64 = false;
  bool prefetchable = false;
  uint64_t size = 0;
};

// What the decoded lines say; each group is valid only when its `has` flag
// is set.
struct LspciText {
  // Header line.
  std::string description;  // after the class, without (rev ..) and (prog-if ..)
  bool hasClass = false;
  uint16_t classCode = 0;  // base class and sub-class, as "[0604]" or "Class 0604"
  bool hasProgrammingInterface = false;
  uint8_t programmingInterface = 0;
  bool hasIds = false;       // both IDs, as -n or -nn give them
  bool hasDeviceId = false;  // the Device ID, from the IDs or from "Device 7a0d" in the name
  uint16_t vendorId = 0;
  uint16_t deviceId = 0;
  bool hasRevision = false;
  uint8_t revision = 0;

  // Bus: primary=00, secondary=07, subordinate=7c
  bool hasBusNumbers = false;
  uint8_t primaryBus = 0;
  uint8_t secondaryBus = 0;
  uint8_t subordinateBus = 0;

  LspciWindow ioWindow;
  LspciWindow memoryWindow;
  LspciWindow prefetchableWindow;

  // Capabilities: [40] Express (v2) Root Port (Slot+), MSI 00
  bool hasPciExpress = false;
  uint16_t pciExpressOffset = 0;
  uint8_t pciExpressVersion = 1;
  uint8_t portType = 0;  // Device/Port Type
  bool slotImplemented = false;

  // SltCap: ... HotPlug+ ..., or from old versions Slot: ... HotPlug+ ...
  bool hasSlotCapabilities = false;
  bool hotPlugCapable = false;

  // LnkCap: Port #5, ..., or from old versions Link: Supported ..., Port 5
  bool hasLinkCapabilities = false;
  uint8_t portNumber = 0;

  // Capabilities: <access denied> (lspci run without root)
  bool capabilitiesDenied = false;

  // Region N: ... [size=...], or, from -v, the same without "Region N: ",
  // whose index is then counted from the BARs before it.
  std::vector<LspciRegion> regions;
  bool regionsCounted = false;    // some index was counted, not read
  size_t unsizedRegionLines = 0;  // BAR lines without a [size=...] to read
  size_t expansionRomLines = 0;   // "Expansion ROM at ...": no BAR the simulation lays
};

// Reads a function header line: an address (with or without a domain, or a
// -PP path whose last element is the function), a blank, a class and a
// colon. Returns false when the line is not one. path receives the
// addresses before the function's own in a -PP path, outermost first.
bool ParseFunctionHeader(const std::string& line, LspciAddress* address,
                         std::vector<LspciAddress>* path, LspciText* text);

// Decodes one line of a function's text into text when it is a kind the
// importer reads; other lines leave text as it was. Indentation is ignored,
// so lines whose tabs a mail client dropped still decode.
void DecodeFunctionLine(const std::string& line, LspciText* text);
