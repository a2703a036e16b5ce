// Writing platform files: the schema gives the keys in the documented order
// without their defaults, and the layout here makes the text read like a
// hand-written one.
#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>

#include "tools/platform/platform_file.h"
#include "tools/platform/platform_file_json.h"
#include "tools/platform/platform_file_schema.h"

namespace {

using platform_file::OrderedJson;

constexpr size_t kLineWidth = 100;  // of written platform files

bool IsScalarArray(const OrderedJson& value) {
  return value.is_array() && std::none_of(value.begin(), value.end(),
                                          [](const OrderedJson& e) { return e.is_structured(); });
}

std::string OneLine(const OrderedJson& value) {
  if (value.is_object()) {
    std::string text = "{";
    for (const auto& item : value.items()) {
      text += (text.size() > 1 ? ", " : "") + OrderedJson(item.key()).dump() + ": " +
              OneLine(item.value());
    }
    return text + "}";
  }
  if (value.is_array()) {
    std::string text = "[";
    for (size_t i = 0; i < value.size(); ++i) text += (i ? ", " : "") + OneLine(value[i]);
    return text + "]";
  }
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// An object of plain values (a PCI function without children, a padding
// record) that fits on one line.
bool FitsOnOneLine(const OrderedJson& value, size_t column) {
  if (!value.is_object()) return false;
  for (const auto& item : value.items()) {
    if (item.value().is_object() || (item.value().is_array() && !IsScalarArray(item.value()))) {
      return false;
    }
  }
  return column + OneLine(value).size() + 1 <= kLineWidth;
}

// Pretty-prints with objects one key a line and arrays of plain values and
// small flat objects on one line, which keeps 24- and 28-element setup arrays
// and the PCI tree readable.
// column is where the value starts on its line.
void WritePretty(const OrderedJson& value, int indent, size_t column, std::ostream& out) {
  const std::string inner(static_cast<size_t>(indent + 2), ' ');
  const std::string outer(static_cast<size_t>(indent), ' ');
  if (FitsOnOneLine(value, column)) {
    out << OneLine(value);
  } else if (value.is_object() && !value.empty()) {
    out << "{\n";
    size_t i = 0;
    for (const auto& item : value.items()) {
      std::string key = OrderedJson(item.key()).dump() + ": ";
      out << inner << key;
      WritePretty(item.value(), indent + 2, inner.size() + key.size(), out);
      out << (++i < value.size() ? ",\n" : "\n");
    }
    out << outer << "}";
  } else if (value.is_array() && !value.empty() && !IsScalarArray(value)) {
    out << "[\n";
    for (size_t i = 0; i < value.size(); ++i) {
      out << inner;
      WritePretty(value[i], indent + 2, inner.size(), out);
      out << (i + 1 < value.size() ? ",\n" : "\n");
    }
    out << outer << "]";
  } else {
    out << OneLine(value);
  }
}

}  // namespace

std::string FormatPlatformText(const PlatformSpec& platform) {
  std::ostringstream out;
  WritePretty(platform_file::WritePlatform(platform), 0, 0, out);
  out << "\n";
  return out.str();
}
