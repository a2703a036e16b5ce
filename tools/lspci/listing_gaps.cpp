/*
 * Reports what a parsed lspci listing could not supply and how the simulated functions differ
 * because of it. One pass over the functions sorts their names into a list for each kind of gap
 * and counts lines; each list or count that is not empty then becomes one sentence. Every gap goes
 * to the facts, while the three that cost a port its hot-plug ability also go to the notices, with
 * the advice to run lspci again as root.
 */
#include "tools/lspci/listing_gaps.h"

#include <algorithm>

#include "include/byte_access.h"
#include "include/pci_registers.h"
#include "tools/lspci/lspci_hex.h"

namespace {

using namespace pci;

// Names shown before "and N more", so that a listing of thousands of
// functions gives a line a person reads.
constexpr size_t kNamesShown = 8;

// "00:07.0, 00:07.2 and 3 more".
std::string NameList(const std::vector<std::string>& names) {
  // The last separator is "and" only when no name is left out: two names give "A and B", three
  // give "A, B and C". With ten names, eight are joined by commas and " and 2 more" follows.
  std::string text;
  size_t shown = std::min(names.size(), kNamesShown);
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) text += i + 1 == shown && shown == names.size() ? " and " : ", ";
    text += names[i];
  }
  if (shown < names.size()) text += " and " + std::to_string(names.size() - shown) + " more";
  return text;
}

std::string Counted(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The domain is shown only when it is not 0, which keeps the names short on machines with a single
// domain.
std::string Name(const LspciFunction& function) {
  return AddressText(function.address, function.address.domain != 0);
}

// Root and downstream ports with a slot lead to a slot whose capabilities
// say whether it is hot-plug.
bool HasSlot(const LspciText& text) {
  return text.hasPciExpress && text.slotImplemented &&
         (text.portType == kPortTypeRootPort || text.portType == kPortTypeDownstream);
}

// A PCI-to-PCI bridge by its text: by its class, or without one by its bus
// numbers. Only bridges lead to slots.
bool IsBridgeText(const LspciText& text) {
  return text.hasClass ? text.classCode == kPciToPciClass : text.hasBusNumbers;
}

// Whether a dump holds a BAR register with an address in it: a BAR the
// hardware implements, whose size only the text gives.
bool HasDumpedBarAddress(const std::vector<uint8_t>& hex) {
  // Needs the whole standard header, since the layout byte tells how many BARs follow. Layouts
  // other than endpoint and bridge count as having none.
  if (hex.size() < kStandardHeaderBytes) return false;
  uint8_t layout = hex[kHeaderType] & kHeaderLayoutMask;
  uint32_t count = layout == kHeaderLayoutEndpoint ? kEndpointBarCount
                   : layout == kHeaderLayoutBridge ? kBridgeBarCount
                                                   : 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (ReadUint32(hex.data(), kBaseAddress0 + i * kBaseAddressBytes) != 0) return true;
  }
  return false;
}

// A bridge whose capability list lies past the 64 bytes of an lspci -x dump
// and that the text does not describe: its PCI Express capability is lost.
bool CapabilitiesNotDumped(const LspciFunction& function) {
  const std::vector<uint8_t>& hex = function.hex;
  // Only dumps of at least 64 but fewer than 256 bytes qualify: shorter ones lack the status and
  // header type read below, and longer ones contain the standard capability area.
  if (hex.size() >= kHexStandardBytes || hex.size() < kStandardHeaderBytes) return false;
  bool bridge = (hex[kHeaderType] & kHeaderLayoutMask) == kHeaderLayoutBridge;
  bool listed = (ReadUint16(hex.data(), kStatus) & kStatusCapabilitiesList) != 0;
  // Denied capabilities are excluded here because they have a sentence of their own.
  return bridge && listed && !function.text.hasPciExpress && !function.text.capabilitiesDenied;
}

}  // namespace

// synthesised runs parallel to dump.functions: entry i tells whether function i had its
// configuration space built from text, so it must have at least as many entries.
void DescribeListingGaps(const LspciDump& dump, const std::vector<bool>& synthesised,
                         std::vector<std::string>* facts, std::vector<std::string>* notices) {
  std::vector<std::string> denied, noSlotLines, undumped, unsized, counted, sizeless;
  size_t romLines = 0, sizelessLines = 0;
  for (size_t i = 0; i < dump.functions.size(); ++i) {
    const LspciFunction& function = dump.functions[i];
    const LspciText& text = function.text;
    romLines += text.expansionRomLines;
    if (text.unsizedRegionLines != 0) sizeless.push_back(Name(function));
    sizelessLines += text.unsizedRegionLines;
    if (text.regionsCounted) counted.push_back(Name(function));
    // One region parsed from the text is enough to keep a function off this list.
    if (text.regions.empty() && HasDumpedBarAddress(function.hex))
      unsized.push_back(Name(function));
    // The BAR and ROM checks above apply to every function. Those below concern only synthesised
    // ones, whose capabilities come from the text.
    if (!synthesised[i]) continue;
    // The chain puts a function into at most one of the three lists, so no port is reported twice
    // for its hot-plug state.
    if (CapabilitiesNotDumped(function)) {
      undumped.push_back(Name(function));
    } else if (text.capabilitiesDenied && IsBridgeText(text)) {
      denied.push_back(Name(function));
    } else if (HasSlot(text) && !text.hasSlotCapabilities) {
      // A port lands here when its slot is known but its slot capabilities are not; synthesis sets
      // the hot-plug bit only when the text reports it.
      noSlotLines.push_back(Name(function));
    }
  }
  const std::string rerun = "run lspci -vv as root (sudo lspci -vvnn -xxx) for them";
  if (!denied.empty()) {
    std::string text =
        "lspci could not read the capabilities of " + Counted(denied.size(), "bridge", "bridges") +
        " (" + NameList(denied) +
        "): \"<access denied>\", as lspci run without root writes; they are laid "
        "without a PCI Express capability, so none of them is a hot-plug port here; " +
        rerun;
    // The fact is a full sentence with a label; the notice is the same text without label and full
    // stop.
    facts->push_back("Capabilities: " + text + ".");
    notices->push_back(text);
  }
  if (!noSlotLines.empty()) {
    std::string text = "the listing gives no slot capabilities for " +
                       Counted(noSlotLines.size(), "port", "ports") + " with a slot (" +
                       NameList(noSlotLines) +
                       "), as lspci -v writes none: their hot-plug bit is unknown and laid as "
                       "off, so none of them is a hot-plug port here; " +
                       rerun;
    facts->push_back("Slot capabilities: " + text + ".");
    notices->push_back(text);
  }
  if (!undumped.empty()) {
    std::string text = "the capabilities of " + Counted(undumped.size(), "bridge", "bridges") +
                       " (" + NameList(undumped) +
                       ") lie past the 64 bytes of their hex, as lspci -x (or lspci without "
                       "root) dumps, and no text gives them: they are laid without a PCI Express "
                       "capability, so none of them is a hot-plug port here; " +
                       rerun;
    facts->push_back("Capabilities: " + text + ".");
    notices->push_back(text);
  }
  // BAR and ROM gaps do not affect hot-plug, so from here on only facts are written.
  if (!unsized.empty()) {
    facts->push_back("The BARs of " + Counted(unsized.size(), "function", "functions") + " (" +
                     NameList(unsized) +
                     ") are not laid: the hex gives their addresses but not their sizes, which "
                     "lspci -vv writes as Region lines.");
  }
  if (!counted.empty()) {
    facts->push_back("The BAR indexes of " + Counted(counted.size(), "function", "functions") +
                     " (" + NameList(counted) +
                     ") are counted in the order of their lines, as lspci -v names none "
                     "(lspci -vv writes Region N).");
  }
  // Lines and functions are counted apart, since one function can have several such lines. Three
  // lines in two functions read "3 BAR lines of 2 functions (...) give no size and are left out";
  // the verbs follow the number of lines.
  if (sizelessLines != 0) {
    bool one = sizelessLines == 1;
    facts->push_back(Counted(sizelessLines, "BAR line", "BAR lines") + " of " +
                     Counted(sizeless.size(), "function", "functions") + " (" + NameList(sizeless) +
                     ") " + (one ? "gives" : "give") + " no size and " + (one ? "is" : "are") +
                     " left out, as a BAR is laid by its size.");
  }
  if (romLines != 0) {
    facts->push_back(Counted(romLines, "Expansion ROM line is", "Expansion ROM lines are") +
                     " left out: the simulated functions have no expansion ROM.");
  }
}
