/*
 * Formats BARs, bridge windows and root bridge apertures, each once as a text line and once as
 * JSON. The text functions share the size, address and range helpers and return an empty string
 * when there is nothing to show, so a caller can skip the line. The JSON functions write plain
 * numbers, and use null as the base of a BAR or window that got no address. Windows and apertures
 * are walked by index, which ties the key tables to the order of the report's arrays.
 */
#include "tools/fit/resource_report.h"

#include "tools/text/hex_text.h"

namespace {

using OrderedJson = nlohmann::ordered_json;

constexpr uint64_t kKiB = 1024;

constexpr const char* kWindowKeys[kWindowKinds] = {"memory", "prefetchable", "io"};
// Needs one key for each element of RootBridgeApertureUse, in the same order, because
// AperturesJson indexes it without a bounds check.
constexpr const char* kApertureKeys[] = {"memory32", "memory64", "io"};

std::string BarKindText(const BarReport& bar) {
  if (bar.kind == BarKind::Io) return "I/O";
  std::string text = bar.kind == BarKind::Memory64 ? "memory 64-bit" : "memory 32-bit";
  return bar.prefetchable ? text + " prefetchable" : text;
}

const char* BarKindKey(BarKind kind) {
  switch (kind) {
    case BarKind::Memory32:
      return "memory32";
    case BarKind::Memory64:
      return "memory64";
    case BarKind::Io:
      return "io";
  }
  return "";
}

// The end shown is inclusive: base 0xE0000000 with size 0x100000 gives "0xE0000000-0xE00FFFFF".
// The size must not be 0, or the end would come out one below the base; the callers handle empty
// windows and apertures themselves.
std::string RangeText(uint64_t base, uint64_t size) {
  return AddressText(base) + "-" + AddressText(base + size - 1);
}

std::string WindowText(const WindowReport& window, WindowKind kind) {
  // The inner call picks the one-argument overload that labels a window kind; it is not a
  // recursion.
  std::string text = std::string(WindowText(kind)) + " ";
  if (!window.assigned) {
    return text + "unassigned (" + ResourceSizeText(window.size) +
           (window.missing != 0 ? ", " + ResourceSizeText(window.missing) + " missing" : "") + ")";
  }
  text += RangeText(window.base, window.size) + " (" + ResourceSizeText(window.size);
  if (kind == WindowKind::Prefetchable) text += window.above4G ? ", 64-bit" : ", 32-bit";
  return text + ")";
}

}  // namespace

std::string ResourceSizeText(uint64_t bytes) {
  static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  size_t unit = 0;
  // Divides only while nothing is lost: 268435456 becomes "256 MiB", while 1572864 stops at "1536
  // KiB". Zero is excluded because it divides evenly forever and would end up as "0 TiB" instead
  // of "0 B".
  while (bytes != 0 && bytes % kKiB == 0 && unit + 1 < std::size(kUnits)) {
    bytes /= kKiB;
    ++unit;
  }
  return std::to_string(bytes) + " " + kUnits[unit];
}

std::string AddressText(uint64_t address) { return HexText(address, 4); }

std::string BarsLine(const BootNodeReport& node) {
  if (node.bars.empty()) return {};
  std::string line = "BARs:";
  for (size_t i = 0; i < node.bars.size(); ++i) {
    const BarReport& bar = node.bars[i];
    // A line reads like "BARs: 0: 16 KiB memory 64-bit at 0xE0000000, 2: 32 B I/O unassigned".
    line += (i ? ", " : " ") + std::to_string(bar.index) + ": " + ResourceSizeText(bar.size) + " " +
            BarKindText(bar) + (bar.assigned ? " at " + AddressText(bar.base) : " unassigned");
  }
  return line;
}

std::string WindowsLine(const BootNodeReport& node) {
  if (!node.isBridge) return {};
  std::string line;
  for (size_t k = 0; k < kWindowKinds; ++k) {
    const WindowReport& window = node.windows[k];
    if (window.size == 0) continue;
    // The heading is added with the first window that has a size, so a bridge with none yields an
    // empty string.
    line += (line.empty() ? "windows: " : ", ") + WindowText(window, static_cast<WindowKind>(k));
  }
  return line;
}

std::string AperturesLine(const RootBridgeApertureUse& apertures) {
  bool allocated = false;
  // One range that is not empty is enough to show the line; the other apertures then appear as
  // "none".
  for (const ApertureUse& use : apertures) allocated = allocated || !use.range.IsEmpty();
  if (!allocated) return {};
  std::string line = "apertures:";
  for (size_t k = 0; k < apertures.size(); ++k) {
    const ApertureUse& use = apertures[k];
    line += std::string(k ? "; " : " ") + kApertureTexts[k] + " ";
    if (use.range.IsEmpty()) {
      line += "none";
    } else {
      // The limit is the last address inside the range, hence the + 1: 0xC0000000 to 0xDFFFFFFF is
      // 512 MiB.
      uint64_t size = use.range.limit - use.range.base + 1;
      line += RangeText(use.range.base, size) + ", " + ResourceSizeText(use.used) + " of " +
              ResourceSizeText(size) + " used";
    }
    if (use.missing != 0) line += ", " + ResourceSizeText(use.missing) + " more needed";
  }
  return line;
}

OrderedJson BarsJson(const BootNodeReport& node) {
  OrderedJson bars = OrderedJson::array();
  for (const BarReport& bar : node.bars) {
    OrderedJson object = OrderedJson::object();
    object["index"] = bar.index;
    object["type"] = BarKindKey(bar.kind);
    object["prefetchable"] = bar.prefetchable;
    object["size"] = bar.size;
    // Null keeps an unassigned BAR apart from one whose base is really 0.
    object["base"] = bar.assigned ? OrderedJson(bar.base) : OrderedJson(nullptr);
    bars.push_back(std::move(object));
  }
  return bars;
}

// Unlike WindowsLine, this writes an entry for each window kind, even with size 0, and does not
// check that the node is a bridge.
OrderedJson WindowsJson(const BootNodeReport& node) {
  OrderedJson windows = OrderedJson::object();
  for (size_t k = 0; k < kWindowKinds; ++k) {
    const WindowReport& window = node.windows[k];
    OrderedJson object = OrderedJson::object();
    object["size"] = window.size;
    object["align"] = window.align;
    object["base"] = window.assigned ? OrderedJson(window.base) : OrderedJson(nullptr);
    if (k == static_cast<size_t>(WindowKind::Prefetchable)) object["above4G"] = window.above4G;
    object["missing"] = window.missing;
    windows[kWindowKeys[k]] = std::move(object);
  }
  return windows;
}

OrderedJson AperturesJson(const RootBridgeApertureUse& apertures) {
  OrderedJson object = OrderedJson::object();
  for (size_t k = 0; k < apertures.size(); ++k) {
    const ApertureUse& use = apertures[k];
    OrderedJson entry = OrderedJson::object();
    entry["base"] = use.range.base;
    entry["limit"] = use.range.limit;
    entry["used"] = use.used;
    entry["missing"] = use.missing;
    object[kApertureKeys[k]] = std::move(entry);
  }
  return object;
}
