/*
 * Builds one self-contained HTML page from a booted report: the board's picture, a list of its
 * ports and an explanation for each. CollectBridges fixes the ports and their ids once, and the
 * picture's rows, the buttons and the articles all refer to those ids, which is how the script
 * connects them. HtmlPage works on a finished boot; AdvisedHtmlPage first boots the platforms and
 * plugs the devices, then calls it. The helpers partly return plain text and partly finished
 * markup, so it matters which results are passed through MarkupText.
 */
#include "tools/explain/html_page.h"

#include <sstream>
#include <vector>

#include "sim/text/function_label.h"
#include "tools/explain/port_explanation.h"
#include "tools/fit/plug_report.h"
#include "tools/report/svg_report.h"
#include "tools/text/hex_text.h"
#include "tools/text/markup_text.h"
#include "tools/text/shown_text.h"

namespace {

// The page's style: one column that reflows at any zoom, the list and the
// chosen port beside the picture only when there is room; printed, every
// explanation shows and the list goes.
constexpr const char* kStyle = R"(
:root { font-family: "DejaVu Sans", Arial, sans-serif; font-size: 100%; color: #111; }
body { margin: 1rem; line-height: 1.4; }
h1 { font-size: 1.4rem; margin: 0 0 0.5rem; }
h2 { font-size: 1.15rem; margin: 1rem 0 0.5rem; }
h3 { font-size: 1.05rem; margin: 0 0 0.5rem; overflow-wrap: anywhere; }
.board { overflow-x: auto; border: 1px solid #ccc; margin: 0 0 1rem; padding: 0; }
.board svg { display: block; }
.board svg text[data-port] { cursor: pointer; }
.board svg text[data-selected] { fill: #0b57d0; text-decoration: underline; }
.layout { display: flex; flex-wrap: wrap; gap: 1rem; align-items: flex-start; }
.ports { flex: 1 1 18rem; min-width: 0; }
.chosen { flex: 3 1 28rem; min-width: 0; }
.ports ul { list-style: none; margin: 0; padding: 0; }
.ports li { margin: 0 0 0.3rem; }
.ports button { font: inherit; text-align: left; width: 100%; padding: 0.3rem 0.5rem;
  border: 1px solid #888; border-radius: 4px; background: #f6f6f6; color: inherit;
  overflow-wrap: anywhere; cursor: pointer; }
.ports button[aria-pressed="true"] { background: #dce8fb; border-color: #0b57d0; }
.ports button:focus-visible, .explanation:focus-visible { outline: 3px solid #0b57d0;
  outline-offset: 2px; }
.explanation { border: 1px solid #ccc; border-radius: 4px; padding: 0.75rem; }
.explanation dl { display: grid; grid-template-columns: max-content 1fr; gap: 0.2rem 0.75rem;
  margin: 0 0 0.75rem; }
.explanation dt { font-weight: bold; }
.explanation dd { margin: 0; overflow-wrap: anywhere; }
.explanation ol { margin: 0; padding-left: 1.8rem; }
.explanation li { margin: 0 0 0.25rem; overflow-wrap: anywhere; }
.fits { color: #1a7f37; }
.misses { color: #b3261e; }
@media print {
  .ports, .hint { display: none; }
  .board { overflow: visible; border: none; }
  .board svg { width: 100%; height: auto; }
  .explanation[hidden] { display: block; }
  .explanation { break-inside: avoid; margin: 0 0 0.75rem; }
}
)";

// Selecting a port, by its button or by its row in the picture, shows its
// explanation and hides the others; the buttons are the keyboard's way in.
constexpr const char* kScript = R"(
(function () {
  var buttons = Array.prototype.slice.call(document.querySelectorAll('.ports button'));
  function select(id, focus) {
    buttons.forEach(function (button) {
      var chosen = button.getAttribute('aria-controls') === id;
      button.setAttribute('aria-pressed', chosen ? 'true' : 'false');
      document.getElementById(button.getAttribute('aria-controls')).hidden = !chosen;
    });
    Array.prototype.forEach.call(document.querySelectorAll('.board svg text[data-port]'),
      function (row) {
        if (row.getAttribute('data-explanation') === id) row.setAttribute('data-selected', '');
        else row.removeAttribute('data-selected');
      });
    var shown = document.getElementById(id);
    if (focus && shown) shown.focus();
  }
  buttons.forEach(function (button) {
    button.addEventListener('click', function () {
      select(button.getAttribute('aria-controls'), true);
    });
  });
  Array.prototype.forEach.call(document.querySelectorAll('.board svg text[data-port]'),
    function (row) {
      row.addEventListener('click', function () {
        select(row.getAttribute('data-explanation'), true);
      });
    });
  // A link to the page may name the port to show: board.html#port-0-53-01-0.
  var named = window.location.hash.slice(1);
  if (named && document.getElementById(named)) select(named, false);
  else if (buttons.length > 0) select(buttons[0].getAttribute('aria-controls'), false);
})();
)";

// Every bridge in the order the picture draws its rows, with the explanation
// id it gets.
struct PagePort {
  // Points into the report's tree, so the report must outlive the list and its nodes must not
  // move.
  const BootNodeReport* node;
  std::string id;
};

// Adds a bridge before going into its children. MarkedPicture searches forward only and depends on
// this order being that of the drawn rows.
void CollectBridges(const std::vector<BootNodeReport>& nodes, std::vector<PagePort>* ports) {
  for (const BootNodeReport& node : nodes) {
    // A bridge that came with a plugged device is not a port of the board and gets no entry,
    // though its children are still visited.
    if (node.isBridge && !node.plugged) {
      // An id from the port's address, so that a link can name it.
      ports->push_back({&node, "port-" + std::to_string(node.rootBridge) + "-" +
                                   HexText(node.bus, 2, HexPrefix::None) + "-" +
                                   HexText(node.device, 2, HexPrefix::None) + "-" +
                                   std::to_string(node.function)});
    }
    // Also reached for nodes that were not added, so no part of the tree is cut off.
    CollectBridges(node.children, ports);
  }
}

// Plain text, such as the address followed by the quoted name; it must go through MarkupText
// before it enters the page.
std::string PortName(const BootNodeReport& node) {
  std::string name = PortText(node.rootBridge, node.bus, node.device, node.function);
  if (!node.name.empty()) name += " " + QuotedText(node.name);
  return name;
}

// Tells three cases apart: a port the driver was not asked about, a request that failed, and a
// reserve. The amounts are read only in the last case. The result is plain text, which
// WriteExplanation escapes.
std::string ReserveText(const BootNodeReport& node) {
  if (!node.hotPlugController) return "none (not asked)";
  const ReserveReport& r = node.reserve;
  if (r.status != 0) return "none (the request failed)";
  return std::to_string(r.busNumbers) + " buses, memory " +
         AmountText(PlugResource::Memory, r.memBytes) + ", prefetchable " +
         AmountText(PlugResource::Prefetchable, r.pmemBytes) + " (" +
         std::to_string(r.pmemGranularity) + "-bit), I/O " +
         AmountText(PlugResource::Io, r.ioBytes);
}

// Returns markup with its variable parts already escaped, so the caller inserts it as it is;
// escaping it again would show the entities. A null plug means that no device was plugged into the
// port.
std::string NeedText(const PlugReport* plug) {
  if (plug == nullptr) return "nothing plugged";
  std::string text = MarkupText(plug->deviceName) + ": ";
  // The index serves as the resource number, for kPlugResourceTexts and plug->resources alike, so
  // these must keep the order of PlugResource.
  for (size_t r = 0; r < kPlugResources; ++r) {
    PlugResource resource = static_cast<PlugResource>(r);
    if (r != 0) text += "; ";
    text += std::string(kPlugResourceTexts[r]) + " " +
            MarkupText(AmountText(resource, plug->resources[r].need)) + " of " +
            MarkupText(AmountText(resource, plug->resources[r].reserve)) + ", " +
            MarkupText(VerdictText(resource, plug->resources[r]));
  }
  return text;
}

// Returns markup as NeedText does; its spans take their colour from the style sheet.
std::string VerdictHtml(const PlugReport* plug) {
  if (plug == nullptr) return "no device plugged";
  return plug->Fits() ? "<span class=\"fits\">fits</span>"
                      : "<span class=\"misses\">does not fit</span>";
}

// The picture with each bridge's row marked with its port and explanation,
// taking the rows in drawing order by the function text they start with.
std::string MarkedPicture(const std::string& svg, const std::vector<PagePort>& ports) {
  std::string out = svg;
  size_t declaration = out.find("?>");
  // An XML declaration may open an SVG file but has no place inside an HTML body, so everything
  // before the next tag is removed. A picture without one is left alone.
  if (out.compare(0, 5, "<?xml") == 0 && declaration != std::string::npos) {
    out.erase(0, out.find('<', declaration));
  }
  // Where the search for the next row begins; it only moves forward.
  size_t at = 0;
  for (const PagePort& port : ports) {
    const BootNodeReport& node = *port.node;
    // The leading > ties the match to the start of a text element's content, and the trailing
    // space to the end of the address, so an address inside a longer label is not taken for a row.
    std::string start = ">" + FunctionText(node.bus, node.device, node.function) + " ";
    size_t row = out.find(start, at);
    // A port whose row is not found stays unmarked and leaves the search position alone, so the
    // ports after it can still be found. Its button works without the row.
    if (row == std::string::npos) continue;
    // The nearest <text before the match is the tag that opens this row.
    size_t tag = out.rfind("<text", row);
    if (tag == std::string::npos) continue;
    std::string mark = " data-port=\"" +
                       PortText(node.rootBridge, node.bus, node.device, node.function) +
                       "\" data-explanation=\"" + port.id + "\"";
    // 5 is the length of "<text", so the attributes land right behind the tag name.
    out.insert(tag + 5, mark);
    // The insertion lies before the row's text and pushes it back by the length of the mark: a row
    // found at 200 with a mark of 60 characters is now at 260.
    at = row + mark.size();
  }
  return out;
}

void WriteExplanation(const BootReport& report, const DecisionLog& log, const PagePort& port,
                      std::ostream& out) {
  const BootNodeReport& node = *port.node;
  // Null when no device was plugged here; NeedText and VerdictHtml both accept that.
  const PlugReport* plug = PlugAt(report, node);
  PortExplanation explanation = ExplainPort(report, log, node);
  // The article starts hidden and is shown by the script, or by the print style, which shows them
  // all. The tabindex of -1 lets the script move the focus here without adding a stop for the Tab
  // key.
  out << "<article class=\"explanation\" id=\"" << port.id << "\" tabindex=\"-1\" aria-label=\""
      << MarkupText(PortName(node)) << "\" data-port=\""
      << PortText(node.rootBridge, node.bus, node.device, node.function) << "\" data-hot-plug=\""
      << (node.hotPlugController ? "yes" : "no") << "\" hidden>\n"
      << "<h3>" << MarkupText(PortName(node)) << "</h3>\n<dl>\n"
      << "<dt>Reserve</dt><dd>" << MarkupText(ReserveText(node)) << "</dd>\n"
      << "<dt>Need when plugged</dt><dd>" << NeedText(plug) << "</dd>\n"
      << "<dt>Verdict</dt><dd>" << VerdictHtml(plug) << "</dd>\n</dl>\n"
      << "<p>" << (explanation.asked ? "Why it gets this reserve:" : "Why it gets no reserve:")
      << "</p>\n<ol>\n";
  // The steps keep the order ExplainPort gave them, as the numbered list presents them as a
  // sequence.
  for (const ExplanationStep& step : explanation.steps) {
    out << "<li data-kind=\"" << step.kind << "\">" << MarkupText(step.text) << "</li>\n";
  }
  out << "</ol>\n</article>\n";
}

}  // namespace

std::string HtmlPage(const std::string& platformName, const BootReport& report,
                     const DecisionLog& log) {
  std::vector<PagePort> ports;
  // Done before anything is written, because the picture comes before the list in the page and
  // already needs the ids.
  for (const std::vector<BootNodeReport>& nodes : report.rootBridges) CollectBridges(nodes, &ports);

  std::ostringstream out;
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      << "<title>hpcpad: " << MarkupText(platformName) << "</title>\n"
      << "<style>" << kStyle << "</style>\n</head>\n<body>\n"
      << "<h1>hpcpad: " << MarkupText(platformName) << "</h1>\n"
      << "<p class=\"hint\">Choose a port from the list, or click its row in the picture, to "
         "see its reserve, the need of a device plugged there, the verdict, and why the driver "
         "answered as it did.</p>\n"
      << "<figure class=\"board\" aria-label=\"The board\">\n"
      << MarkedPicture(SvgReport(platformName, report), ports) << "</figure>\n"
      << "<div class=\"layout\">\n<nav class=\"ports\" aria-label=\"Ports\">\n<h2>Ports</h2>\n"
      << "<ul>\n";
  for (const PagePort& port : ports) {
    const BootNodeReport& node = *port.node;
    const PlugReport* plug = PlugAt(report, node);
    // Empty for a port without a device, so its button shows only the name and does not claim a
    // verdict.
    std::string verdict = plug == nullptr ? "" : plug->Fits() ? ": fits" : ": does not fit";
    // aria-controls holds the id of the article; the script reads it to find what to show. The
    // buttons start unpressed, and the script presses the first one or the one the address names.
    out << "<li><button type=\"button\" aria-controls=\"" << port.id << "\" aria-pressed=\"false\">"
        << MarkupText(PortName(node)) << (node.hotPlugController ? "" : " (no reserve)")
        << MarkupText(verdict) << "</button></li>\n";
  }
  out << "</ul>\n</nav>\n<section class=\"chosen\" aria-live=\"polite\">\n<h2>Port</h2>\n";
  for (const PagePort& port : ports) WriteExplanation(report, log, port, out);
  // The script stands after the buttons, the picture and the articles, because it looks them up as
  // soon as it runs.
  out << "</section>\n</div>\n<script>" << kScript << "</script>\n</body>\n</html>\n";
  return out.str();
}

// Makes the page for the advised platform with the devices plugged in. Returns false with the
// reason in *error when a step fails, and *page is then left as it was. The plugs are taken by
// value, so the caller's list does not change.
bool AdvisedHtmlPage(const PlatformSpec& original, const PlatformSpec& advised,
                     std::vector<PlugArgument> plugs, std::string* page, std::string* error) {
  // This boot of the original platform serves only to find the ports: an address in a plug text is
  // read with the original board's numbering, not that of the advised one.
  BootReport base = BootPlatform(original, {});
  if (!ResolvePlugPorts(plugs, base, error)) return false;
  DecisionLog log;
  // Fills the log along with the report. HtmlPage needs the two from the same boot, since the
  // steps explain that boot's reserves.
  BootReport check = BootExplained(advised, {}, &log);
  if (!check.error.empty()) {
    *error = "the boot could not run: " + check.error;
    return false;
  }
  // Plugs into the advised boot's report before the page is made, so that the needs and verdicts
  // are there to be shown.
  if (!PlugDevices(plugs, check, error)) return false;
  *page = HtmlPage(advised.name, check, log);
  return true;
}
