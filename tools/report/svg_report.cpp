/*
 * Draws a boot report as one SVG string. The writer keeps a running height, y_, which each row
 * moves down before it draws, and appends finished elements to body_. Title and legend come first,
 * then for each root bridge its nodes depth first and its apertures below them. The outer svg
 * element is put together last, because the picture's height is known only once every row has been
 * placed.
 */
#include "tools/report/svg_report.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "sim/text/function_label.h"
#include "tools/fit/plug.h"
#include "tools/fit/plug_report.h"
#include "tools/fit/resource_report.h"
#include "tools/text/hex_text.h"
#include "tools/text/markup_text.h"

namespace {

constexpr int kWidth = 1400;
constexpr int kMargin = 16;
constexpr int kRowHeight = 22;
constexpr int kPortRowHeight = 58;  // three lines of labels and a bar beside the port
constexpr int kIndent = 18;
// Four port bars end at 600 + 4 * 180 + 3 * 14 = 1362, inside the 1400 of kWidth; widening a bar
// or a gap has to keep that sum below it.
constexpr int kBarsLeft = 600;
constexpr int kBarWidth = 180;
constexpr int kBarGap = 14;
constexpr int kBarHeight = 10;
constexpr int kApertureBarWidth = 300;
// The widest a character of the 12-pixel tree text is drawn (bold), so that
// a long name is cut short before the bars rather than under them.
constexpr double kTreeCharWidth = 8.0;

constexpr const char* kGreen = "#2e9d4a";
constexpr const char* kRed = "#d43c3c";
constexpr const char* kAmber = "#e8a33d";  // a miss by optional BARs only: the device still fits
constexpr const char* kReserveFill = "#dde3ea";
constexpr const char* kReserveEdge = "#7a8896";
constexpr const char* kUsedFill = "#4a78b5";
constexpr const char* kPluggedText = "#6b3fa0";

// A kind outside the switch gives an empty text, so the tree line then simply lacks it.
const char* KindText(PciKind kind) {
  switch (kind) {
    case PciKind::RootPort:
      return "root port";
    case PciKind::SwitchUpstream:
      return "switch upstream";
    case PciKind::SwitchDownstream:
      return "switch downstream";
    case PciKind::Endpoint:
      return "endpoint";
    case PciKind::ConventionalBridge:
      return "PCI bridge";
  }
  return "";
}

// The port's reserve per resource, as the boot gave it.
uint64_t ReserveOf(const BootNodeReport& node, size_t resource) {
  // Resource 0 is the bus count, both ends included: buses 05-08 give 8 - 5 + 1 = 4. A secondary
  // bus of 0 means no range, and without the test 0-0 would count as one bus.
  if (resource == 0) {
    return node.secondaryBus == 0 ? 0 : uint64_t{node.subordinateBus} - node.secondaryBus + 1;
  }
  // The resources after the buses are the node's windows, so the index shifts by one. An
  // unassigned window counts as no reserve, whatever size it carries.
  const WindowReport& window = node.windows[resource - 1];
  return window.assigned ? window.size : 0;
}

const char* NeedColour(const ResourceVerdict& verdict) {
  // A miss outranks optional BARs left out, so red wins where both hold. The bar and the verdict
  // below it take the same colour from here.
  if (!verdict.fits) return kRed;
  return verdict.optionalLeft != 0 ? kAmber : kGreen;
}

class SvgWriter {
 public:
  SvgWriter(const BootReport& report) : report_(report) {}

  // Good for one call per writer: y_ starts afresh, but body_ is not cleared, so a second call
  // would repeat the first picture's elements.
  std::string Render(const std::string& name) {
    y_ = kMargin + 20;
    Text(kMargin, y_, "hpcpad: " + name, "font-size=\"18\" font-weight=\"bold\"");
    y_ += 12;
    Legend();
    for (size_t rb = 0; rb < report_.rootBridges.size(); ++rb) {
      const std::vector<BootNodeReport>& nodes = report_.rootBridges[rb];
      // A root bridge without nodes is left out together with its apertures, but the others keep
      // their index, so the headings may go from 0 to 2.
      if (nodes.empty()) continue;
      y_ += 26;
      Text(kMargin, y_, "Root bridge " + std::to_string(rb),
           "font-size=\"15\" font-weight=\"bold\"");
      y_ += 6;
      for (const BootNodeReport& node : nodes) Node(node, 0);
      Apertures(report_.apertures[rb]);
    }
    y_ += kMargin;
    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << y_
        << "\" viewBox=\"0 0 " << kWidth << " " << y_ << "\" font-family=\"DejaVu Sans, Arial, "
        << "sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << body_.str() << "</svg>\n";
    return svg.str();
  }

 private:
  // Only the text goes through MarkupText. The attributes are written as they stand, so they must
  // be well-formed and must not hold names from the report.
  void Text(int x, int y, const std::string& text, const std::string& attributes = "") {
    body_ << "<text x=\"" << x << "\" y=\"" << y << "\"" << (attributes.empty() ? "" : " ")
          << attributes << ">" << MarkupText(text) << "</text>\n";
  }

  // SVG does not allow a negative width, hence the clamp to 0.
  void Rect(int x, int y, int width, int height, const char* fill, const char* stroke = nullptr) {
    body_ << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << std::max(width, 0)
          << "\" height=\"" << height << "\" fill=\"" << fill << "\"";
    if (stroke != nullptr) body_ << " stroke=\"" << stroke << "\"";
    body_ << "/>\n";
  }

  void Legend() {
    struct Entry {
      const char* fill;
      const char* stroke;
      const char* text;
    };
    constexpr Entry kEntries[] = {{kReserveFill, kReserveEdge, "reserve"},
                                  {kGreen, nullptr, "need that fits"},
                                  {kRed, nullptr, "need that misses"},
                                  {kAmber, nullptr, "optional, left out"},
                                  {kUsedFill, nullptr, "aperture used"}};
    // Entries start at 600, 750 and so on up to 1200, on the baseline Render has set; y_ is not
    // moved here.
    int x = kBarsLeft;
    for (const Entry& entry : kEntries) {
      Rect(x, y_ - 10, 14, kBarHeight, entry.fill, entry.stroke);
      Text(x + 18, y_, entry.text);
      x += 150;
    }
  }

  // The tree line cut short, with an ellipsis, where it would reach the bars.
  static std::string FitBeforeBars(const std::string& line, int x) {
    // At depth 0, x is 16 and (600 - 12 - 16) / 8 leaves room for 71. The count is in bytes, so a
    // name with multi-byte characters is cut sooner than its width needs.
    size_t most = static_cast<size_t>((kBarsLeft - 12 - x) / kTreeCharWidth);
    if (line.size() <= most) return line;
    // One place goes to the ellipsis. The cut then moves back while the first dropped byte is a
    // UTF-8 continuation byte, so that no character is split.
    size_t keep = most > 1 ? most - 1 : 0;
    while (keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80) --keep;
    return line.substr(0, keep) + "\u2026";
  }

  void Node(const BootNodeReport& node, int depth) {
    const PlugReport* plug = PlugAt(report_, node);
    bool port = node.hotPlugController;
    y_ += port ? kPortRowHeight : kRowHeight;
    int x = kMargin + depth * kIndent;
    std::string line =
        FunctionText(node.bus, node.device, node.function) + " " + KindText(node.kind);
    if (!node.name.empty()) line += " \"" + node.name + "\"";
    if (node.isBridge) {
      line += "  buses " + HexText(node.secondaryBus, 2, HexPrefix::None) + "-" +
              HexText(node.subordinateBus, 2, HexPrefix::None);
    }
    // A port's label is raised to the level of its bars, which take up the taller row.
    int textY = port ? y_ - 28 : y_;
    if (depth > 0) {
      body_ << "<line x1=\"" << x - 10 << "\" y1=\"" << textY - 4 << "\" x2=\"" << x - 2
            << "\" y2=\"" << textY - 4 << "\" stroke=\"#999\"/>\n";
    }
    // The plugged style comes before the port's bold: a hot-plug port within a plugged device is
    // drawn in italics, yet still gets its bars.
    Text(x, textY, FitBeforeBars(line, x),
         node.plugged ? std::string("fill=\"") + kPluggedText + "\" font-style=\"italic\""
         : port       ? "font-weight=\"bold\""
                      : "");
    if (port) PortBars(node, plug);
    for (const BootNodeReport& child : node.children) Node(child, depth + 1);
  }

  // Four bars: the reserve as a grey bar, the need over it, green when it
  // fits, red when it misses, and amber when it fits with optional BARs left
  // out; scaled to the larger of the two. Above each bar its resource and
  // amounts, below it the verdict of a plugged port.
  void PortBars(const BootNodeReport& node, const PlugReport* plug) {
    // With y_ at 200 the resource name stands at 156, the amounts at 168, the bar from 172 to 182
    // and the verdict at 194. These offsets and kPortRowHeight have to change together.
    int top = y_ - kPortRowHeight + 14;
    for (size_t r = 0; r < kPlugResources; ++r) {
      int x = kBarsLeft + static_cast<int>(r) * (kBarWidth + kBarGap);
      PlugResource resource = static_cast<PlugResource>(r);
      uint64_t reserve = ReserveOf(node, r);
      uint64_t need = plug != nullptr ? plug->resources[r].need : 0;
      // The 1 keeps the division defined when reserve and need are both 0. For a reserve of 8 and
      // a need of 12 the scale is 12, giving widths of 120 and 180.
      double scale = static_cast<double>(std::max<uint64_t>({reserve, need, 1}));
      int reserveWidth = static_cast<int>(static_cast<double>(reserve) / scale * kBarWidth);
      int needWidth = static_cast<int>(static_cast<double>(need) / scale * kBarWidth);
      // A need tiny beside the reserve would round to no width at all; two pixels keep it visible.
      if (need != 0) needWidth = std::max(needWidth, 2);
      std::string amounts;
      if (plug != nullptr) amounts = AmountText(resource, need) + " of ";
      amounts += AmountText(resource, reserve);
      if (plug != nullptr && plug->resources[r].optional) amounts += " (optional)";
      Text(x, top, kPlugResourceTexts[r], "font-size=\"10\" font-weight=\"bold\"");
      Text(x, top + 12, amounts, "font-size=\"10\"");
      // SVG paints in document order: the pale full-width frame first, the reserve over it, the
      // need on top.
      Rect(x, top + 16, kBarWidth, kBarHeight, "none", "#eeeeee");
      Rect(x, top + 16, reserveWidth, kBarHeight, kReserveFill, kReserveEdge);
      // With no plug report there is no need to judge, so the port shows its reserve alone.
      if (plug == nullptr) continue;
      const ResourceVerdict& verdict = plug->resources[r];
      // The need bar is 4 lower than the reserve bar and inset by 2, so the reserve's edge stays
      // visible around it.
      if (need != 0) Rect(x, top + 18, needWidth, kBarHeight - 4, NeedColour(verdict));
      Text(x, top + 38, ShortVerdict(resource, verdict),
           std::string("font-size=\"10\" fill=\"") + NeedColour(verdict) + "\"");
    }
  }

  // "fits", "fits, optional left out" or "misses by N"; the text report
  // says the rest.
  static std::string ShortVerdict(PlugResource resource, const ResourceVerdict& verdict) {
    // The order decides which remark shows: a miss hides the others, and optional BARs left out
    // hide the use of the memory window.
    if (!verdict.fits) return "misses by " + AmountText(resource, verdict.missesBy);
    if (verdict.optionalLeft != 0) return "fits, optional left out";
    return verdict.inMemoryWindow ? "fits in the memory window" : "fits";
  }

  void Apertures(const RootBridgeApertureUse& apertures) {
    // Names go by position in the aperture array, so each entry there needs its name at the same
    // index.
    static constexpr const char* kNames[] = {"32-bit memory aperture", "64-bit memory aperture",
                                             "I/O aperture"};
    y_ += 10;
    for (size_t k = 0; k < apertures.size(); ++k) {
      const ApertureUse& use = apertures[k];
      if (use.range.IsEmpty()) continue;
      y_ += kRowHeight;
      uint64_t size = use.range.limit - use.range.base + 1;
      Text(kMargin, y_,
           std::string(kNames[k]) + " " + AddressText(use.range.base) + "-" +
               AddressText(use.range.limit));
      int x = kBarsLeft;
      // The full bar stands for the aperture plus what it lacks, added as doubles so the sum
      // cannot wrap. A size of 96 MiB with 32 MiB missing gives 225 pixels of grey and 75 of red.
      double total = static_cast<double>(size) + static_cast<double>(use.missing);
      int usedWidth = static_cast<int>(static_cast<double>(use.used) / total * kApertureBarWidth);
      int sizeWidth = static_cast<int>(static_cast<double>(size) / total * kApertureBarWidth);
      Rect(x, y_ - 10, sizeWidth, kBarHeight, kReserveFill, kReserveEdge);
      Rect(x, y_ - 10, usedWidth, kBarHeight, kUsedFill);
      if (use.missing != 0) {
        // The red part takes the remainder rather than a rounded width of its own, so the two
        // always fill the bar exactly.
        Rect(x + sizeWidth, y_ - 10, kApertureBarWidth - sizeWidth, kBarHeight, kRed);
      }
      std::string label = ResourceSizeText(use.used) + " of " + ResourceSizeText(size) + " used";
      if (use.missing != 0) label += ", " + ResourceSizeText(use.missing) + " more needed";
      Text(x + kApertureBarWidth + 10, y_, label);
    }
  }

  // Held by reference, so the report must outlive the writer; SvgReport creates and uses the
  // writer within one expression.
  const BootReport& report_;
  std::ostringstream body_;
  int y_ = 0;
};

}  // namespace

std::string SvgReport(const std::string& platformName, const BootReport& report) {
  return SvgWriter(report).Render(platformName);
}
