/*
 * Renders the verdicts in BootReport::plugs, as indented text lines and as JSON. Both writers loop
 * over the resource indexes, casting each to PlugResource where they need the kind, so the label
 * and key tables must follow that enum's order. The text goes through AmountText and VerdictText,
 * which choose units and explain a miss, while the JSON keeps raw numbers for programs to read.
 * PlugAt links a node of the report back to its plug.
 */
#include "tools/fit/plug_report.h"

#include <ostream>

#include "sim/text/function_label.h"
#include "tools/fit/plug.h"
#include "tools/fit/resource_report.h"
#include "tools/text/shown_text.h"

namespace {

using OrderedJson = nlohmann::ordered_json;

// Indexed by PlugResource in PlugsJson; a changed order would file a verdict under the wrong key
// without any error.
constexpr const char* kResourceKeys[kPlugResources] = {"buses", "memory", "prefetchable", "io"};

std::string PortLine(const PlugReport& plug) {
  std::string line = PortText(plug.rootBridge, plug.bus, plug.device, plug.function);
  if (!plug.portName.empty()) line += " " + QuotedText(plug.portName);
  return line + " <- " + EscapeControls(plug.deviceName) + ": " +
         (plug.Fits() ? "fits" : "does not fit");
}

}  // namespace

// Bus numbers are counted and the other resources are measured in bytes: 3 becomes "3" for buses,
// but 1048576 becomes "1 MiB" for memory.
std::string AmountText(PlugResource resource, uint64_t amount) {
  if (resource == PlugResource::Buses) return std::to_string(amount);
  return ResourceSizeText(amount);
}

// Builds the sentence in steps: a fit returns at once with its notes, and a miss collects the
// reasons first and then says whether the window could still grow. With memory that misses by
// 2097152 bytes in the memory window, the text starts "misses by 2 MiB in the memory window".
std::string VerdictText(PlugResource resource, const ResourceVerdict& verdict) {
  std::string where = verdict.inMemoryWindow ? " in the memory window" : "";
  std::string optional =
      verdict.optionalLeft == 0
          ? ""
          : "; optional, " + AmountText(resource, verdict.optionalLeft) + " left unassigned";
  if (verdict.fits) return "fits" + where + optional;
  std::string text = "misses by " + AmountText(resource, verdict.missesBy) + where;
  if (verdict.baseMisaligned) {
    text += " (the window's base is not aligned enough for the largest BAR)";
  }
  if (verdict.fromPrefetchable != 0) {
    text += " (with " + AmountText(resource, verdict.fromPrefetchable) +
            " of prefetchable memory in it)";
  }
  // A shortage of buses ends here, because the remaining advice is about re-sizing address
  // windows.
  if (resource == PlugResource::Buses) return text;
  if (verdict.atRootPort) {
    return text + "; an operating system may re-size this port's window: " +
           ResourceSizeText(verdict.apertureFree) + " of the aperture are free";
  }
  return text +
         "; an operating system cannot re-size this port's window without enumerating "
         "the switch above it again";
}

void WritePlugSection(const BootReport& report, std::ostream& out) {
  // Without plugs not even the heading is written, so reports of ordinary boots stay unchanged.
  if (report.plugs.empty()) return;
  out << "\nPlugged devices: " << report.plugs.size() << "\n";
  for (const PlugReport& plug : report.plugs) {
    out << "  " << PortLine(plug) << "\n";
    for (size_t r = 0; r < kPlugResources; ++r) {
      PlugResource resource = static_cast<PlugResource>(r);
      const ResourceVerdict& verdict = plug.resources[r];
      out << "    " << kPlugResourceTexts[r] << ": need " << AmountText(resource, verdict.need)
          << (verdict.optional ? " (optional)" : "") << ", reserve "
          << AmountText(resource, verdict.reserve) << ": " << VerdictText(resource, verdict)
          << "\n";
    }
  }
}

OrderedJson PlugsJson(const BootReport& report) {
  OrderedJson plugs = OrderedJson::array();
  for (const PlugReport& plug : report.plugs) {
    OrderedJson object = OrderedJson::object();
    object["port"] = PortText(plug.rootBridge, plug.bus, plug.device, plug.function);
    object["portName"] = plug.portName;
    object["device"] = plug.deviceName;
    object["fits"] = plug.Fits();
    for (size_t r = 0; r < kPlugResources; ++r) {
      const ResourceVerdict& verdict = plug.resources[r];
      OrderedJson entry = OrderedJson::object();
      entry["need"] = verdict.need;
      entry["reserve"] = verdict.reserve;
      entry["fits"] = verdict.fits;
      entry["missesBy"] = verdict.missesBy;
      entry["optional"] = verdict.optional;
      entry["optionalLeft"] = verdict.optionalLeft;
      entry["inMemoryWindow"] = verdict.inMemoryWindow;
      // These three keys exist only for a miss in a resource other than buses, so a reader of the
      // JSON must expect them to be absent.
      if (!verdict.fits && r != static_cast<size_t>(PlugResource::Buses)) {
        entry["baseMisaligned"] = verdict.baseMisaligned;
        entry["atRootPort"] = verdict.atRootPort;
        entry["apertureFree"] = verdict.apertureFree;
      }
      object[kResourceKeys[r]] = std::move(entry);
    }
    plugs.push_back(std::move(object));
  }
  return plugs;
}

// Matches on the full address, root bridge included, since both root bridges may use the same bus
// number. The result points into report.plugs and lasts only as long as that vector is left alone.
const PlugReport* PlugAt(const BootReport& report, const BootNodeReport& node) {
  for (const PlugReport& plug : report.plugs) {
    if (plug.rootBridge == node.rootBridge && plug.bus == node.bus && plug.device == node.device &&
        plug.function == node.function) {
      return &plug;
    }
  }
  return nullptr;
}
