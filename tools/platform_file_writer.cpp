// Writing platform files: the keys in the documented order, defaults left
// out, so that a written platform reads like a hand-written one.
#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/guid_text.h"
#include "tools/platform_file.h"
#include "tools/platform_file_layout.h"

namespace {

using OrderedJson = nlohmann::ordered_json;

constexpr size_t kLineWidth = 100;  // of written platform files

// The "0x" goes out before the width is set, so the zero padding counts the digits alone:
// Hex(0xA0, 4) gives "0x00A0". The digit count is a minimum, and a larger value prints in full.
std::string Hex(uint64_t value, int digits) {
  std::ostringstream text;
  text << "0x" << std::uppercase << std::hex;
  text.width(digits);
  text.fill('0');
  text << value;
  return text.str();
}

// Two digits a byte with each "0x" cut off, so the bytes 0A FF become "0AFF" and an empty vector
// an empty string.
std::string HexBytesText(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (uint8_t byte : bytes) text += Hex(byte, 2).substr(2);
  return text;
}

// The array without its trailing elements equal to their defaults; empty when
// every element is a default.
template <typename T, size_t N>
OrderedJson TrimmedArray(const std::array<T, N>& values, const std::array<T, N>& defaults) {
  // Only the tail may go, because an element's position is its index: {0, 1, 0, 0} against zeros
  // becomes [0, 1], keeping the leading zero.
  size_t length = N;
  while (length > 0 && values[length - 1] == defaults[length - 1]) --length;
  OrderedJson array = OrderedJson::array();
  for (size_t i = 0; i < length; ++i) array.push_back(values[i]);
  return array;
}

// With no defaults given, the comparison is against zeros. An array that trims to nothing gets no
// key, which also lets PutSection see that a section has no values.
template <typename T, size_t N>
void PutArray(OrderedJson* object, const char* key, const std::array<T, N>& values,
              const std::array<T, N>& defaults = {}) {
  OrderedJson array = TrimmedArray(values, defaults);
  if (!array.empty()) (*object)[key] = std::move(array);
}

// T is deduced from both value and defaultValue, so the two must have the same type. That is why
// callers pass uint8_t{0}, as a plain 0 would be an int and fail to compile.
template <typename T>
void PutIfChanged(OrderedJson* object, const char* key, const T& value, const T& defaultValue) {
  if (!(value == defaultValue)) (*object)[key] = value;
}

// A section whose presence its being given implies: omitted when absent and
// default, {"present": false, ...} when absent with values, else its values.
void PutSection(OrderedJson* parent, const char* key, bool present, OrderedJson values) {
  // An absent section without values needs no key. A present one without values goes on and is
  // written as {}, since the key alone marks it as present.
  if (!present && values.empty()) return;
  OrderedJson section = OrderedJson::object();
  // Set before the values are copied, because ordered_json keeps insertion order and "present" is
  // to lead the section.
  if (!present) section["present"] = false;
  for (auto& item : values.items()) section[item.key()] = item.value();
  (*parent)[key] = std::move(section);
}

OrderedJson RawJson(const std::vector<RawBytesSpec>& raw) {
  OrderedJson array = OrderedJson::array();
  for (const RawBytesSpec& bytes : raw) {
    // nlohmann turns a braced list of pairs that start with strings into an object, so this
    // appends {"offset": number, "bytes": "hex digits"}.
    array.push_back(OrderedJson{{"offset", bytes.offset}, {"bytes", HexBytesText(bytes.bytes)}});
  }
  return array;
}

// Called before the other values are put, so that "size" comes first among them. The default size
// is read from a default-constructed spec, which keeps this code in step when that default
// changes.
template <typename Variable>
void PutVariableFrame(OrderedJson* object, const Variable& variable, uint32_t defaultSize) {
  PutIfChanged(object, "size", variable.size, defaultSize);
}

// Writes the root port functions in one of two forms. The short list of function numbers is used
// only if it loses no register bits; otherwise the registers are written whole.
OrderedJson ChipsetJson(const ChipsetSpec& chipset) {
  const ChipsetSpec defaults;
  OrderedJson object = OrderedJson::object();
  if (chipset.deviceId != defaults.deviceId) object["deviceId"] = Hex(chipset.deviceId, 4);
  if (!chipset.present) object["present"] = false;
  // The registers as 24 function numbers when they hold nothing else.
  bool plainFunctions = true;
  std::array<uint8_t, kPchRootPortCount> functions{};
  std::array<uint8_t, kPchRootPortCount> defaultFunctions{};
  for (size_t i = 0; i < functions.size(); ++i) {
    size_t reg = i / kPortsPerFunctionRegister;
    // Port 5, for example, is in register 5 / 4 = 1, field 5 % 4 = 1, and so at a shift of 4 bits.
    int shift = static_cast<int>(i % kPortsPerFunctionRegister) * kFunctionFieldBits;
    // The shift binds tighter than the mask, so this takes one 4-bit field: a register of 0x3210
    // gives functions 0, 1, 2 and 3 for its four ports.
    functions[i] =
        static_cast<uint8_t>(chipset.rootPortFunctionRegister[reg] >> shift & kFunctionFieldMask);
    defaultFunctions[i] =
        static_cast<uint8_t>(defaults.rootPortFunctionRegister[reg] >> shift & kFunctionFieldMask);
    // A field above 7 has its top bit set, which a function number cannot express, so one such
    // field forces the register form for all ports.
    if (functions[i] > kMaxFunction) plainFunctions = false;
  }
  for (uint32_t reg : chipset.rootPortFunctionRegister) {
    // The four fields fill the low 16 bits. Anything above them would be lost in a list of
    // functions: 0x00013210 must be written as a register.
    if (reg >> (kPortsPerFunctionRegister * kFunctionFieldBits) != 0) plainFunctions = false;
  }
  if (plainFunctions) {
    // Trimmed against the functions of a default chipset, not against zeros, so a missing tail
    // stands for the default mapping. When all functions match, no key is written.
    PutArray(&object, "rootPortFunctions", functions, defaultFunctions);
  } else {
    // This form is not compared with the defaults and not trimmed: all registers are written, with
    // eight digits each.
    OrderedJson registers = OrderedJson::array();
    for (uint32_t reg : chipset.rootPortFunctionRegister) registers.push_back(Hex(reg, 8));
    object["functionRegisters"] = std::move(registers);
  }
  return object;
}

// Builds one section per setup variable in the same way: the values that differ from their
// defaults, then any raw bytes, then PutSection, which decides from the present flag and the
// collected values whether the section appears.
OrderedJson VariablesJson(const PlatformSpec& platform) {
  OrderedJson variables = OrderedJson::object();
  {
    const PchSetupSpec& pch = platform.pchSetup;
    OrderedJson values = OrderedJson::object();
    PutVariableFrame(&values, pch, PchSetupSpec{}.size);
    // No defaults are passed for these arrays, so they are trimmed against zeros whatever a
    // default-constructed spec holds.
    PutArray(&values, "rootPortHotPlug", pch.rootPortHotPlug);
    PutArray(&values, "portBusCount", pch.portBusCount);
    PutArray(&values, "portMemSizeMb", pch.portMemSizeMb);
    PutArray(&values, "portIoSizeKb", pch.portIoSizeKb);
    if (!pch.raw.empty()) values["raw"] = RawJson(pch.raw);
    PutSection(&variables, "PchSetup", pch.present, std::move(values));
  }
  {
    const SaSetupSpec& sa = platform.saSetup;
    OrderedJson values = OrderedJson::object();
    PutVariableFrame(&values, sa, SaSetupSpec{}.size);
    PutArray(&values, "portBusCount", sa.portBusCount);
    PutArray(&values, "portMemSizeMb", sa.portMemSizeMb);
    PutArray(&values, "portIoSizeKb", sa.portIoSizeKb);
    PutIfChanged(&values, "pmem64BitEnable", sa.pmem64BitEnable, uint8_t{0});
    if (!sa.raw.empty()) values["raw"] = RawJson(sa.raw);
    PutSection(&variables, "SaSetup", sa.present, std::move(values));
  }
  {
    const SetupSpec& setup = platform.setup;
    OrderedJson values = OrderedJson::object();
    PutVariableFrame(&values, setup, SetupSpec{}.size);
    PutIfChanged(&values, "controllerOverrideEnable", setup.controllerOverrideEnable, uint8_t{0});
    PutIfChanged(&values, "integratedOverrideEnable", setup.integratedOverrideEnable, uint8_t{0});
    PutArray(&values, "controllerEnable", setup.controllerEnable);
    PutArray(&values, "integratedPortEnable", setup.integratedPortEnable);
    PutIfChanged(&values, "paddingOverrideMaster", setup.paddingOverrideMaster, uint8_t{0});
    if (!setup.raw.empty()) values["raw"] = RawJson(setup.raw);
    PutSection(&variables, "Setup", setup.present, std::move(values));
  }
  return variables;
}

OrderedJson HobsJson(const PlatformSpec& platform) {
  OrderedJson hobs = OrderedJson::object();
  // This flag stands for the HOB list as a whole. The HOBs below are still written after it, so
  // their values survive in a platform whose list is absent.
  if (!platform.hobListPresent) hobs["present"] = false;
  {
    const IntegratedPortConfigHobSpec& hob = platform.integratedPortConfigHob;
    OrderedJson values = OrderedJson::object();
    // Both flags are kept apart: present says whether the HOB exists, valid is a value inside it.
    // A valid of true therefore keeps the section of an absent HOB, with "present": false.
    if (hob.valid) values["valid"] = true;
    PutArray(&values, "function", hob.function);
    PutArray(&values, "enable", hob.enable);
    PutSection(&hobs, "integratedPortConfig", hob.present, std::move(values));
  }
  {
    const IntegratedPortHotPlugHobSpec& hob = platform.integratedPortHotPlugHob;
    OrderedJson values = OrderedJson::object();
    PutArray(&values, "hotPlug", hob.hotPlug);
    PutSection(&hobs, "integratedPortHotPlug", hob.present, std::move(values));
  }
  {
    const ControllerHandOffHobSpec& hob = platform.controllerHandOffHob;
    OrderedJson values = OrderedJson::object();
    size_t length = hob.controllers.size();
    // A controller marked present is not a default even if its other fields are zero, so it is
    // never trimmed.
    auto isDefault = [](const HandOffControllerSpec& c) {
      return c.present == 0 && c.portKind == 0 && c.rootPortNumber == 0;
    };
    while (length > 0 && isDefault(hob.controllers[length - 1])) --length;
    if (length > 0) {
      OrderedJson controllers = OrderedJson::array();
      for (size_t i = 0; i < length; ++i) {
        const HandOffControllerSpec& c = hob.controllers[i];
        // An absent entry before a used one must stay to hold its index. Entries {0, 0, 0} and {1,
        // 2, 5} are written as one with "present": 0, "portKind": 0 and "rootPortNumber": 0, then
        // one with only "portKind": 2 and "rootPortNumber": 5.
        OrderedJson entry = OrderedJson::object();
        // A given entry is present unless it says otherwise.
        if (c.present != 1) entry["present"] = c.present;
        entry["portKind"] = c.portKind;
        entry["rootPortNumber"] = c.rootPortNumber;
        controllers.push_back(std::move(entry));
      }
      values["controllers"] = std::move(controllers);
    }
    PutSection(&hobs, "controllerHandOff", hob.present, std::move(values));
  }
  // These HOBs have no fields to compare with defaults, so each is written whole, in the order of
  // the list.
  if (!platform.extraHobs.empty()) {
    OrderedJson extra = OrderedJson::array();
    for (const GuidHobSpec& hob : platform.extraHobs) {
      extra.push_back(OrderedJson{{"guid", GuidText(hob.name)}, {"data", HexBytesText(hob.data)}});
    }
    hobs["extra"] = std::move(extra);
  }
  return hobs;
}

// All five fields are written even when zero, so a record kept only for its position shows as a
// full record of zeros.
OrderedJson PaddingRecordJson(const PaddingRecordSpec& record) {
  OrderedJson object = OrderedJson::object();
  object["busCount"] = record.busCount;
  object["memAlignBits"] = record.memAlignBits;
  object["memSizeMb"] = record.memSizeMb;
  object["pmemSizeMb"] = record.pmemSizeMb;
  object["pmemAlignBits"] = record.pmemAlignBits;
  return object;
}

template <size_t N>
void PutPaddingRecords(OrderedJson* object, const std::array<PaddingRecordSpec, N>& records) {
  auto isDefault = [](const PaddingRecordSpec& r) {
    return r.busCount == 0 && r.memAlignBits == 0 && r.memSizeMb == 0 && r.pmemSizeMb == 0 &&
           r.pmemAlignBits == 0;
  };
  // As in TrimmedArray, only trailing zero records go; one between used records stays, so that
  // later ones keep their index.
  size_t length = N;
  while (length > 0 && isDefault(records[length - 1])) --length;
  // Leaving the key out keeps the caller's values empty, and PutSection can then drop an absent
  // section.
  if (length == 0) return;
  OrderedJson array = OrderedJson::array();
  for (size_t i = 0; i < length; ++i) array.push_back(PaddingRecordJson(records[i]));
  (*object)["records"] = std::move(array);
}

OrderedJson ProtocolsJson(const PlatformSpec& platform) {
  OrderedJson protocols = OrderedJson::object();
  {
    const SaPortPolicySpec& policy = platform.saPortPolicy;
    OrderedJson values = OrderedJson::object();
    // A missing block counts as a value, so an absent protocol with an absent block is still
    // written, with both "present" and "blockPresent" false.
    if (!policy.blockPresent) values["blockPresent"] = false;
    PutArray(&values, "hotPlug", policy.hotPlug);
    PutSection(&protocols, "saPortPolicy", policy.protocolPresent, std::move(values));
  }
  {
    const ControllerPaddingSpec& padding = platform.controllerPadding;
    OrderedJson values = OrderedJson::object();
    PutPaddingRecords(&values, padding.records);
    PutSection(&protocols, "controllerPadding", padding.present, std::move(values));
  }
  {
    const IntegratedPaddingSpec& padding = platform.integratedPadding;
    OrderedJson values = OrderedJson::object();
    if (!padding.blockPresent) values["blockPresent"] = false;
    PutPaddingRecords(&values, padding.records);
    PutSection(&protocols, "integratedPadding", padding.protocolPresent, std::move(values));
  }
  return protocols;
}

OrderedJson PciNodeJson(const PciNodeSpec& node) {
  const PciNodeSpec defaults;
  OrderedJson object = OrderedJson::object();
  // Kind and device are written even when they equal the defaults; the remaining keys appear only
  // when they say something.
  object["kind"] = PciKindName(node.kind);
  object["device"] = node.device;
  PutIfChanged(&object, "function", node.function, defaults.function);
  if (node.hotPlugCapable) object["hotPlug"] = true;
  PutIfChanged(&object, "portNumber", node.portNumber, defaults.portNumber);
  if (node.vendorId != defaults.vendorId) object["vendorId"] = Hex(node.vendorId, 4);
  if (node.deviceId != defaults.deviceId) object["deviceId"] = Hex(node.deviceId, 4);
  if (!node.name.empty()) object["name"] = node.name;
  if (!node.children.empty()) {
    OrderedJson children = OrderedJson::array();
    // One recursive call per level; the children keep their order from the spec.
    for (const PciNodeSpec& child : node.children) children.push_back(PciNodeJson(child));
    object["children"] = std::move(children);
  }
  return object;
}

OrderedJson PciJson(const PlatformSpec& platform) {
  OrderedJson pci = OrderedJson::object();
  for (size_t bridge = 0; bridge < platform.rootBridges.size(); ++bridge) {
    // A bridge without functions is skipped, but the others keep their numbers: with only bridges
    // 0 and 2 filled, the keys are rootBridge0 and rootBridge2.
    if (platform.rootBridges[bridge].empty()) continue;
    OrderedJson nodes = OrderedJson::array();
    for (const PciNodeSpec& node : platform.rootBridges[bridge]) nodes.push_back(PciNodeJson(node));
    pci["rootBridge" + std::to_string(bridge)] = std::move(nodes);
  }
  return pci;
}

// An empty array counts as one too, since none_of holds for an empty range; WritePretty relies on
// this to print it as [].
bool IsScalarArray(const OrderedJson& value) {
  return value.is_array() && std::none_of(value.begin(), value.end(),
                                          [](const OrderedJson& e) { return e.is_structured(); });
}

std::string OneLine(const OrderedJson& value) {
  if (value.is_object()) {
    std::string text = "{";
    for (const auto& item : value.items()) {
      // A size above 1 means that a member already follows the brace, so a comma is due. Dumping
      // the key as a JSON string adds its quotes and escapes.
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
  // An indent of -1 gives compact output. With the replace handler, invalid UTF-8 in a name
  // becomes the replacement character, where the default handler would throw.
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// An object of plain values (a PCI function without children, a padding
// record) that fits on one line.
bool FitsOnOneLine(const OrderedJson& value, size_t column) {
  // Arrays of plain values are not decided here: WritePretty puts them on one line whatever their
  // width.
  if (!value.is_object()) return false;
  for (const auto& item : value.items()) {
    if (item.value().is_object() || (item.value().is_array() && !IsScalarArray(item.value()))) {
      return false;
    }
  }
  // The extra 1 leaves room for a comma after the value: at column 8, an object of 91 characters
  // makes exactly 100 and still fits.
  return column + OneLine(value).size() + 1 <= kLineWidth;
}

// Pretty-prints with objects one key a line and arrays of plain values and
// small flat objects on one line, which keeps 24- and 28-element setup arrays
// and the PCI tree readable.
// column is where the value starts on its line.
void WritePretty(const OrderedJson& value, int indent, size_t column, std::ostream& out) {
  const std::string inner(static_cast<size_t>(indent + 2), ' ');
  const std::string outer(static_cast<size_t>(indent), ' ');
  // Tried first, so that a small object stays on one line wherever it occurs; only objects that
  // fail this test are spread out.
  if (FitsOnOneLine(value, column)) {
    out << OneLine(value);
  } else if (value.is_object() && !value.empty()) {
    out << "{\n";
    size_t i = 0;
    for (const auto& item : value.items()) {
      std::string key = OrderedJson(item.key()).dump() + ": ";
      out << inner << key;
      // The value starts after the indentation and its key, and the width check needs that column:
      // at indent 0, the key "pci" with its quotes, colon and space puts it at 2 + 7 = 9.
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
    // Scalars, empty containers and arrays of plain values end here, the last even if they run
    // past the line width.
    out << OneLine(value);
  }
}

}  // namespace

// Each builder returns an object holding only what must be said, and an empty one gets no key at
// the top level. The order of the assignments is the order of the keys in the file, because
// ordered_json keeps insertion order. WritePretty then lays the finished tree out as text,
// starting at column 0, and a newline ends it.
std::string FormatPlatformText(const PlatformSpec& platform) {
  OrderedJson root = OrderedJson::object();
  if (!platform.name.empty()) root["name"] = platform.name;
  OrderedJson chipset = ChipsetJson(platform.chipset);
  if (!chipset.empty()) root["chipset"] = std::move(chipset);
  OrderedJson variables = VariablesJson(platform);
  if (!variables.empty()) root["variables"] = std::move(variables);
  OrderedJson hobs = HobsJson(platform);
  if (!hobs.empty()) root["hobs"] = std::move(hobs);
  OrderedJson protocols = ProtocolsJson(platform);
  if (!protocols.empty()) root["protocols"] = std::move(protocols);
  OrderedJson pci = PciJson(platform);
  if (!pci.empty()) root["pci"] = std::move(pci);
  std::ostringstream out;
  WritePretty(root, 0, 0, out);
  out << "\n";
  return out.str();
}
