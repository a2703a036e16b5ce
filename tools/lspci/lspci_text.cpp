// Reading lspci's header lines and the decoded lines the importer needs.
// lspci's wording differs between versions and verbosity (-v has no
// capability versions, old versions wrote "Surpise"); each decoder takes the
// forms that occur and leaves the rest alone.
#include "tools/lspci/lspci_text.h"

#include <cstdio>
#include <cstring>
#include <regex>
#include <tuple>

#include "include/pci_registers.h"
#include "tools/text/hex_text.h"

namespace {

bool ReadChar(const std::string& text, size_t* at, char expected) {
  if (*at >= text.size() || text[*at] != expected) return false;
  ++*at;
  return true;
}

// [domain:]bus:device.function, the domain of 4 to 8 digits.
bool ReadAddress(const std::string& text, size_t* at, bool allowDomain, LspciAddress* address) {
  size_t start = *at;
  size_t colon = text.find(':', start);
  if (colon == std::string::npos) return false;
  LspciAddress result;
  size_t firstField = colon - start;
  if (allowDomain && firstField >= 4 && firstField <= 8) {
    uint64_t domain = 0;
    if (!ReadHexDigits(text, at, firstField, &domain) || !ReadChar(text, at, ':')) return false;
    result.domain = static_cast<uint32_t>(domain);  // at most 8 digits
  }
  uint64_t bus = 0, device = 0, function = 0;
  if (!ReadHexDigits(text, at, 2, &bus) || !ReadChar(text, at, ':') ||
      !ReadHexDigits(text, at, 2, &device) || !ReadChar(text, at, '.') ||
      !ReadHexDigits(text, at, 1, &function)) {
    *at = start;
    return false;
  }
  if (device > pci::kMaxDevice || function > pci::kMaxFunction) {
    *at = start;
    return false;
  }
  result.bus = static_cast<uint8_t>(bus);
  result.device = static_cast<uint8_t>(device);
  result.function = static_cast<uint8_t>(function);
  *address = result;
  return true;
}

struct ClassName {
  const char* name;
  uint16_t code;
};

// lspci's names of the classes (without -nn) that boards carry; bridges
// first, since whether a function is one decides the tree.
constexpr ClassName kClassNames[] = {
    {"Host bridge", 0x0600},
    {"ISA bridge", 0x0601},
    {"EISA bridge", 0x0602},
    {"PCI bridge", 0x0604},
    {"PCMCIA bridge", 0x0605},
    {"CardBus bridge", 0x0607},
    {"Semi-transparent PCI-to-PCI bridge", 0x0609},
    {"Bridge", 0x0680},
    {"Non-VGA unclassified device", 0x0000},
    {"SCSI storage controller", 0x0100},
    {"IDE interface", 0x0101},
    {"RAID bus controller", 0x0104},
    {"SATA controller", 0x0106},
    {"Non-Volatile memory controller", 0x0108},
    {"Mass storage controller", 0x0180},
    {"Ethernet controller", 0x0200},
    {"Network controller", 0x0280},
    {"VGA compatible controller", 0x0300},
    {"3D controller", 0x0302},
    {"Display controller", 0x0380},
    {"Multimedia audio controller", 0x0401},
    {"Audio device", 0x0403},
    {"Multimedia controller", 0x0480},
    {"RAM memory", 0x0500},
    {"Memory controller", 0x0580},
    {"Communication controller", 0x0780},
    {"PIC", 0x0800},
    {"SD Host controller", 0x0805},
    {"System peripheral", 0x0880},
    {"FireWire (IEEE 1394)", 0x0C00},
    {"USB controller", 0x0C03},
    {"SMBus", 0x0C05},
    {"Serial bus controller", 0x0C80},
    {"Encryption controller", 0x1080},
    {"Signal processing controller", 0x1180},
    {"Unassigned class", 0xFF00},
};

bool SameIgnoringCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// "PCI bridge [0604]", "Class 0604", "0604" or a bare class name.
void ReadClassPart(const std::string& part, LspciText* text) {
  static const std::regex kBracketed(R"(^(.*) \[([0-9a-fA-F]{4})\]$)");
  static const std::regex kNumeric(R"(^(?:Class )?([0-9a-fA-F]{4})$)");
  std::smatch match;
  if (std::regex_match(part, match, kBracketed)) {
    text->hasClass = true;
    text->classCode = static_cast<uint16_t>(std::stoul(match[2].str(), nullptr, 16));
    return;
  }
  if (std::regex_match(part, match, kNumeric)) {
    text->hasClass = true;
    text->classCode = static_cast<uint16_t>(std::stoul(match[1].str(), nullptr, 16));
    return;
  }
  for (const ClassName& name : kClassNames) {
    if (SameIgnoringCase(part, name.name)) {
      text->hasClass = true;
      text->classCode = name.code;
      return;
    }
  }
}

// "Intel Corporation Device [8086:06bc] (rev f0) (prog-if 00 [Normal
// decode])", "Device 10b5:8532 (rev bc)" or "8086:5182 (rev 01)".
void ReadDescriptionPart(const std::string& part, LspciText* text) {
  static const std::regex kRevision(R"( \(rev ([0-9a-fA-F]{2})\))");
  static const std::regex kProgrammingInterface(R"( \(prog-if ([0-9a-fA-F]{2})(?: \[[^\]]*\])?\))");
  static const std::regex kBracketedIds(R"(\[([0-9a-fA-F]{4}):([0-9a-fA-F]{4})\])");
  static const std::regex kPlainIds(R"((?:^|Device )([0-9a-fA-F]{4}):([0-9a-fA-F]{4})(?: |$))");
  // lspci names a device its ID list does not know "Device 7a0d".
  static const std::regex kNamedDeviceId(R"((?:^| )Device ([0-9a-fA-F]{4})(?: |$))");
  std::string rest = part;
  std::smatch match;
  if (std::regex_search(rest, match, kProgrammingInterface)) {
    text->hasProgrammingInterface = true;
    text->programmingInterface = static_cast<uint8_t>(std::stoul(match[1].str(), nullptr, 16));
    rest = match.prefix().str() + match.suffix().str();
  }
  if (std::regex_search(rest, match, kRevision)) {
    text->hasRevision = true;
    text->revision = static_cast<uint8_t>(std::stoul(match[1].str(), nullptr, 16));
    rest = match.prefix().str() + match.suffix().str();
  }
  // The last bracketed pair is the function's own; vendor names may carry
  // brackets of their own ("[AMD/ATI]").
  std::smatch last;
  for (auto it = std::sregex_iterator(rest.begin(), rest.end(), kBracketedIds);
       it != std::sregex_iterator(); ++it) {
    last = *it;
  }
  if (!last.empty()) {
    text->hasIds = true;
    text->vendorId = static_cast<uint16_t>(std::stoul(last[1].str(), nullptr, 16));
    text->deviceId = static_cast<uint16_t>(std::stoul(last[2].str(), nullptr, 16));
  } else if (std::regex_search(rest, match, kPlainIds)) {
    text->hasIds = true;
    text->vendorId = static_cast<uint16_t>(std::stoul(match[1].str(), nullptr, 16));
    text->deviceId = static_cast<uint16_t>(std::stoul(match[2].str(), nullptr, 16));
  } else if (std::regex_search(rest, match, kNamedDeviceId)) {
    text->hasDeviceId = true;
    text->deviceId = static_cast<uint16_t>(std::stoul(match[1].str(), nullptr, 16));
  }
  text->hasDeviceId |= text->hasIds;
  while (!rest.empty() && rest.back() == ' ') rest.pop_back();
  text->description = rest;
}

std::string Trimmed(const std::string& line) {
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  size_t last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

// --- decoded lines

// Numbers are read to eight digits at most: sscanf stores a longer one cut
// to the low bits of its unsigned, which would pass for a bus number.
void DecodeBusNumbers(const std::string& rest, LspciText* text) {
  unsigned primary = 0, secondary = 0, subordinate = 0;
  if (std::sscanf(rest.c_str(), " primary=%8x, secondary=%8x, subordinate=%8x", &primary,
                  &secondary, &subordinate) == 3 &&
      primary <= 0xFF && secondary <= 0xFF && subordinate <= 0xFF) {
    text->hasBusNumbers = true;
    text->primaryBus = static_cast<uint8_t>(primary);
    text->secondaryBus = static_cast<uint8_t>(secondary);
    text->subordinateBus = static_cast<uint8_t>(subordinate);
  }
}

// "5000-8fff [size=16K] [16-bit]", "[disabled] [64-bit]",
// "f000-0fff [disabled] [16-bit]" or, from old versions, "0000f000-00000fff".
LspciWindow DecodeWindow(const std::string& rest, const char* wideTag, uint64_t narrowLimit) {
  static const std::regex kRange(R"(^\s*([0-9a-fA-F]+)-([0-9a-fA-F]+))");
  LspciWindow window;
  window.given = true;
  std::smatch match;
  bool disabled = rest.find("[disabled]") != std::string::npos;
  if (std::regex_search(rest, match, kRange) && match[1].length() <= 16 &&
      match[2].length() <= 16) {
    window.base = std::stoull(match[1].str(), nullptr, 16);
    window.limit = std::stoull(match[2].str(), nullptr, 16);
    window.enabled = !disabled && window.base <= window.limit;
  }
  window.wide =
      rest.find(wideTag) != std::string::npos || (window.enabled && window.limit > narrowLimit);
  return window;
}

void DecodeIoWindow(const std::string& rest, LspciText* text) {
  text->ioWindow = DecodeWindow(rest, "[32-bit]", 0xFFFF);
}

void DecodeMemoryWindow(const std::string& rest, LspciText* text) {
  text->memoryWindow = DecodeWindow(rest, "[64-bit]", 0xFFFFFFFF);
  text->memoryWindow.wide = false;  // the memory window has no upper half
}

void DecodePrefetchableWindow(const std::string& rest, LspciText* text) {
  text->prefetchableWindow = DecodeWindow(rest, "[64-bit]", 0xFFFFFFFF);
}

struct PortTypeName {
  const char* name;
  uint8_t type;
};

// Longer names first: "Root Port" must not take "Root Complex ...".
constexpr PortTypeName kPortTypeNames[] = {
    {"Root Complex Integrated Endpoint", 9},
    {"Root Complex Event Collector", 10},
    {"PCI-Express to PCI/PCI-X Bridge", 7},
    {"PCI/PCI-X to PCI-Express Bridge", 8},
    {"Legacy Endpoint", 1},
    {"Endpoint", 0},
    {"Root Port", 4},
    {"Upstream Port", 5},
    {"Downstream Port", 6},
};

// "[40] Express (v2) Root Port (Slot+), MSI 00"; other capabilities are
// left to the hex, and so is an offset of more than three digits, which no
// configuration space has.
void DecodeCapability(const std::string& rest, LspciText* text) {
  static const std::regex kExpress(R"(^\s*\[([0-9a-fA-F]{1,3})\] Express (?:\(v(\d)\) )?(.*)$)");
  if (rest.find("<access denied>") != std::string::npos) text->capabilitiesDenied = true;
  std::smatch match;
  if (!std::regex_match(rest, match, kExpress)) return;
  unsigned long offset = std::stoul(match[1].str(), nullptr, 16);
  std::string kind = match[3].str();
  for (const PortTypeName& name : kPortTypeNames) {
    if (kind.rfind(name.name, 0) != 0) continue;
    text->hasPciExpress = true;
    text->pciExpressOffset = static_cast<uint16_t>(offset);
    text->pciExpressVersion = match[2].matched ? static_cast<uint8_t>(match[2].str()[0] - '0') : 1;
    text->portType = name.type;
    text->slotImplemented = kind.find("(Slot+)") != std::string::npos;
    return;
  }
}

void DecodeSlotCapabilities(const std::string& rest, LspciText* text) {
  text->hasSlotCapabilities = true;
  text->hotPlugCapable = rest.find("HotPlug+") != std::string::npos;
}

// Old versions wrote four "Slot:" lines; the capabilities are the one with
// the hot-plug bit ("Slot: AtnBtn- PwrCtrl- MRL- AtnInd- PwrInd- HotPlug+
// Surpise+"), the others give the slot number and the controls.
void DecodeOldSlotLine(const std::string& rest, LspciText* text) {
  bool capabilities =
      rest.find("HotPlug+") != std::string::npos || rest.find("HotPlug-") != std::string::npos;
  if (capabilities && rest.find("Enabled") == std::string::npos) {
    DecodeSlotCapabilities(rest, text);
  }
}

void SetPortNumber(unsigned port, LspciText* text) {
  if (port > 0xFF) return;
  text->hasLinkCapabilities = true;
  text->portNumber = static_cast<uint8_t>(port);
}

void DecodeLinkCapabilities(const std::string& rest, LspciText* text) {
  unsigned port = 0;
  if (std::sscanf(rest.c_str(), " Port #%8u", &port) == 1) SetPortNumber(port, text);
}

// Old versions: "Link: Supported Speed 2.5Gb/s, Width x1, ASPM L0s, Port 1";
// their other "Link:" lines give the link's state.
void DecodeOldLinkLine(const std::string& rest, LspciText* text) {
  static const std::regex kPort(R"(^\s*Supported .*, Port (\d{1,8})\s*$)");
  std::smatch match;
  if (std::regex_match(rest, match, kPort)) {
    SetPortNumber(static_cast<unsigned>(std::stoul(match[1].str())), text);
  }
}

// "Memory at ac200000 (64-bit, non-prefetchable) [size=16K]" or "I/O ports
// at 5000 [size=64]"; sizes in bytes or with K, M, G or T. A size whose unit
// carries it past 64 bits is no BAR's: the line is left alone.
bool ReadRegion(const std::string& body, LspciRegion* region) {
  static const std::regex kRegion(
      R"(^(Memory|I/O ports) at [^ ]+(?: \(([^)]*)\))?.*\[size=(\d{1,12})([KMGT]?)\])");
  std::smatch match;
  if (!std::regex_search(body, match, kRegion)) return false;
  static constexpr const char kUnits[] = "KMGT";
  int shift = 0;
  if (match[4].length() == 1) {
    shift = 10 * (1 + static_cast<int>(std::strchr(kUnits, match[4].str()[0]) - kUnits));
  }
  uint64_t count = std::stoull(match[3].str());
  if (count > (UINT64_MAX >> shift)) return false;
  region->io = match[1] == "I/O ports";
  std::string flags = match[2];
  region->is64 = flags.find("64-bit") != std::string::npos;
  region->prefetchable = flags.find("non-prefetchable") == std::string::npos &&
                         flags.find("prefetchable") != std::string::npos;
  region->size = count << shift;
  return true;
}

void AddRegion(const LspciRegion& region, LspciText* text) {
  for (const LspciRegion& known : text->regions) {
    if (known.index == region.index) return;
  }
  text->regions.push_back(region);
}

// "0: Memory at ..." after "Region " (-vv).
void DecodeRegion(const std::string& rest, LspciText* text) {
  LspciRegion region;
  if (rest.size() < 3 || rest[0] < '0' || rest[0] > '9' || rest.compare(1, 2, ": ") != 0) return;
  if (!ReadRegion(rest.substr(3), &region)) {
    ++text->unsizedRegionLines;
    return;
  }
  region.index = static_cast<uint8_t>(rest[0] - '0');
  AddRegion(region, text);
}

// -v writes the same lines without "Region N: ", in the order of the BARs
// and leaving out those not implemented: the index is counted on from the
// BAR before, a 64-bit one taking two registers.
void DecodeCountedRegion(const std::string& body, LspciText* text) {
  LspciRegion region;
  if (!ReadRegion(body, &region)) {
    ++text->unsizedRegionLines;
    return;
  }
  if (!text->regions.empty()) {
    const LspciRegion& last = text->regions.back();
    region.index = static_cast<uint8_t>(last.index + (last.is64 ? 2 : 1));
  }
  text->regionsCounted = true;
  AddRegion(region, text);
}

void DecodeMemoryRegion(const std::string& rest, LspciText* text) {
  DecodeCountedRegion("Memory at" + rest, text);
}

void DecodeIoRegion(const std::string& rest, LspciText* text) {
  DecodeCountedRegion("I/O ports at" + rest, text);
}

void DecodeExpansionRom(const std::string&, LspciText* text) { ++text->expansionRomLines; }

struct LineDecoder {
  const char* lead;  // the line's start, through its colon where it has one
  void (*decode)(const std::string& rest, LspciText* text);
};

constexpr LineDecoder kLineDecoders[] = {
    {"Bus:", DecodeBusNumbers},
    {"I/O behind bridge:", DecodeIoWindow},
    {"Memory behind bridge:", DecodeMemoryWindow},
    {"Prefetchable memory behind bridge:", DecodePrefetchableWindow},
    {"Capabilities:", DecodeCapability},
    {"SltCap:", DecodeSlotCapabilities},
    {"Slot:", DecodeOldSlotLine},
    {"LnkCap:", DecodeLinkCapabilities},
    {"Link:", DecodeOldLinkLine},
    {"Region ", DecodeRegion},
    {"Memory at", DecodeMemoryRegion},
    {"I/O ports at", DecodeIoRegion},
    {"Expansion ROM at", DecodeExpansionRom},
};

}  // namespace

bool operator==(const LspciAddress& a, const LspciAddress& b) {
  return std::tie(a.domain, a.bus, a.device, a.function) ==
         std::tie(b.domain, b.bus, b.device, b.function);
}

bool operator<(const LspciAddress& a, const LspciAddress& b) {
  return std::tie(a.domain, a.bus, a.device, a.function) <
         std::tie(b.domain, b.bus, b.device, b.function);
}

std::string AddressText(const LspciAddress& address, bool withDomain) {
  auto digits = [](uint64_t value, int width) {
    return HexText(value, width, HexPrefix::None, HexCase::Lower);
  };
  std::string text =
      digits(address.bus, 2) + ":" + digits(address.device, 2) + "." + digits(address.function, 1);
  return withDomain ? digits(address.domain, 4) + ":" + text : text;
}

bool ParseFunctionHeader(const std::string& line, LspciAddress* address,
                         std::vector<LspciAddress>* path, LspciText* text) {
  size_t at = 0;
  LspciAddress current;
  if (!ReadAddress(line, &at, true, &current)) return false;
  std::vector<LspciAddress> above;
  while (at < line.size() && line[at] == '/') {
    ++at;
    above.push_back(current);
    LspciAddress next;
    if (!ReadAddress(line, &at, false, &next)) return false;
    next.domain = current.domain;
    current = next;
  }
  if (at >= line.size() || line[at] != ' ') return false;
  size_t classEnd = line.find(": ", at + 1);
  if (classEnd == std::string::npos) {
    // "Class 0604: " always has its blank; a bare "name:" ends the line.
    if (line.back() != ':') return false;
    classEnd = line.size() - 1;
  }
  LspciText decoded;
  ReadClassPart(line.substr(at + 1, classEnd - at - 1), &decoded);
  ReadDescriptionPart(classEnd + 2 <= line.size() ? Trimmed(line.substr(classEnd + 1)) : "",
                      &decoded);
  *address = current;
  *path = std::move(above);
  *text = std::move(decoded);
  return true;
}

void DecodeFunctionLine(const std::string& line, LspciText* text) {
  std::string trimmed = Trimmed(line);
  for (const LineDecoder& decoder : kLineDecoders) {
    size_t length = std::strlen(decoder.lead);
    if (trimmed.compare(0, length, decoder.lead) == 0) {
      decoder.decode(trimmed.substr(length), text);
      return;
    }
  }
}
