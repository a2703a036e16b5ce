// Reading device files. A function may include another device file in its
// place, so that a chain of docks is written once per dock; an include that
// leads back to a file being read is a cycle and refused.
#include "tools/fit/device_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <sstream>

#include "include/pci_registers.h"
#include "sim/platform/bar_layout.h"
#include "tools/files/file_failure.h"
#include "tools/files/file_input.h"
#include "tools/files/text_check.h"
#include "tools/lspci/board_import.h"
#include "tools/lspci/lspci_parse.h"
#include "tools/platform/platform_file_json.h"
#include "tools/platform/platform_file_layout.h"
#include "tools/platform/platform_file_schema.h"
#include "tools/text/hex_text.h"
#include "tools/text/shown_text.h"

namespace {

using Json = nlohmann::json;

constexpr size_t kMaxFileBytes = size_t{4} << 20;
constexpr int kMaxIncludeDepth = 16;  // device files included in one another
// Objects and arrays nested in one device file, the most its keys need: the
// file's object and its functions array; three for each bridge level, of
// which kMaxPciDepth levels of functions have one fewer (a function's object
// or an include's, then children, or below and its array); the deepest
// function's object, and a BAR's array and object in it.
constexpr size_t kMaxJsonDepth = 2 + 3 * (size_t{kMaxPciDepth} - 1) + 1 + 2;
// Functions and includes read for one device, an included file's counted
// each time it is included: far more functions than the buses below a port
// hold, and a bound on files that include others many times over, whose
// functions would otherwise multiply at every level.
constexpr size_t kMaxEntriesRead = 65536;

struct DeviceFileError {
  std::string path;
  std::string message;
};

[[noreturn]] void Fail(const std::string& path, const std::string& message) {
  throw DeviceFileError{path, message};
}

// Key paths as platform files give them.
using platform_file::Child;
using platform_file::Index;

std::string Describe(const Json& value) {
  if (value.is_object()) return "an object";
  if (value.is_array()) return "an array";
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  return text.size() > 40 ? text.substr(0, 40) + "..." : text;
}

void ExpectObject(const Json& value, const std::string& path,
                  std::initializer_list<const char*> keys) {
  if (!value.is_object()) Fail(path, "expected an object, got " + Describe(value));
  for (const auto& item : value.items()) {
    bool known =
        std::any_of(keys.begin(), keys.end(), [&](const char* key) { return item.key() == key; });
    if (!known) {
      std::string list;
      for (const char* key : keys) list += (list.empty() ? "" : ", ") + std::string(key);
      Fail(Child(path, Describe(Json(item.key()))), "unknown key (expected one of " + list + ")");
    }
  }
}

const Json* Find(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// An integer 0..max, as a JSON number or "0x..." text.
uint64_t ReadUnsigned(const Json& value, const std::string& path, uint64_t max) {
  uint64_t result = 0;
  bool ok = value.is_number_unsigned();
  if (ok) {
    result = value.get<uint64_t>();
  } else if (value.is_string()) {
    ok = ParseHexNumber(value.get_ref<const std::string&>(), &result);
  }
  if (!ok || result > max) {
    Fail(path, "expected an integer 0.." + std::to_string(max) + ", got " + Describe(value));
  }
  return result;
}

bool ReadBool(const Json& value, const std::string& path) {
  if (!value.is_boolean()) Fail(path, "expected true or false, got " + Describe(value));
  return value.get<bool>();
}

std::string ReadString(const Json& value, const std::string& path) {
  if (!value.is_string()) Fail(path, "expected a string, got " + Describe(value));
  return value.get<std::string>();
}

// The BARs of a function, read as a platform file's function has them.
void ReadBars(const Json& value, const std::string& path, PciKind kind,
              std::vector<BarSpec>* bars) {
  try {
    platform_file::ReadFunctionBars(value, path, kind, bars);
  } catch (const platform_file::PlatformFileError& e) {
    Fail(e.path, e.message);
  }
}

struct KindName {
  PciKind kind;
  const char* name;
};
constexpr KindName kKinds[] = {{PciKind::SwitchUpstream, "switchUpstream"},
                               {PciKind::SwitchDownstream, "switchDownstream"},
                               {PciKind::Endpoint, "endpoint"},
                               {PciKind::ConventionalBridge, "conventionalBridge"}};

class DeviceReader {
 public:
  // Reads the device file whose bytes text holds; an include reads its own.
  void ReadFile(const std::string& file, const std::string& text, DeviceSpec* device) {
    Json root = Parse(file, text);
    ExpectObject(root, "", {"name", "description", "functions"});
    if (const Json* name = Find(root, "name")) device->name = ReadString(*name, "name");
    if (const Json* description = Find(root, "description"))
      ReadString(*description, "description");
    const Json* functions = Find(root, "functions");
    if (functions == nullptr) Fail("functions", "required key is missing");
    ReadBus(*functions, "functions", 0, &device->functions);
    files_.pop_back();
  }

 private:
  Json Parse(const std::string& file, const std::string& text) {
    std::error_code code;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(file, code);
    std::string key = code ? file : canonical.string();
    if (std::find(files_.begin(), files_.end(), key) != files_.end()) {
      FailIn(file, "", "includes itself (a cycle of device files)");
    }
    if (files_.size() >= kMaxIncludeDepth) {
      FailIn(file, "",
             "device files are included more than " + std::to_string(kMaxIncludeDepth) + " deep");
    }
    files_.push_back(key);
    names_.push_back(file);
    try {
      return platform_file::ParseJsonText(text, kMaxJsonDepth);
    } catch (const platform_file::PlatformFileError& e) {
      FailIn(file, e.path, e.message);
    } catch (const Json::parse_error&) {
      FailIn(file, "", "not valid JSON");
    }
  }

  // Errors name the file being read, which for an include is not the one
  // given on the command line: its name comes from the file including it,
  // so it is shown quoted when it could break the line.
  [[noreturn]] void FailIn(const std::string& file, const std::string& path,
                           const std::string& message) {
    throw DeviceFileError{"",
                          ShownArgument(file) + ": " + (path.empty() ? "" : path + ": ") + message};
  }

  void ReadBus(const Json& value, const std::string& path, int depth,
               std::vector<PciNodeSpec>* nodes) {
    // The bus below the port holds the first level of functions, as a
    // platform file's root bus does, and the same bound holds.
    if (depth + 1 > kMaxPciDepth) {
      Fail(path, "the hierarchy is deeper than " + std::to_string(kMaxPciDepth) + " levels");
    }
    if (!value.is_array()) Fail(path, "expected an array of functions, got " + Describe(value));
    for (size_t i = 0; i < value.size(); ++i) {
      std::string elementPath = Index(path, i);
      if (++entriesRead_ > kMaxEntriesRead) {
        Fail(elementPath, "more than " + std::to_string(kMaxEntriesRead) +
                              " functions and includes read for one device");
      }
      if (value[i].is_object() && Find(value[i], "include") != nullptr) {
        ReadInclude(value[i], elementPath, depth, nodes);
      } else {
        nodes->push_back(ReadNode(value[i], elementPath, depth));
      }
    }
    for (size_t i = 0; i < nodes->size(); ++i) {
      for (size_t j = 0; j < i; ++j) {
        if ((*nodes)[i].device == (*nodes)[j].device &&
            (*nodes)[i].function == (*nodes)[j].function) {
          Fail(path, "device " + std::to_string((*nodes)[i].device) + " function " +
                         std::to_string((*nodes)[i].function) + " is given twice on one bus");
        }
      }
    }
  }

  // {"include": FILE, "below": {"function name": [functions]}}: the
  // functions of FILE here, with more functions added below the named ones.
  void ReadInclude(const Json& value, const std::string& path, int depth,
                   std::vector<PciNodeSpec>* nodes) {
    ExpectObject(value, path, {"include", "below"});
    std::string file = ReadString(*Find(value, "include"), Child(path, "include"));
    std::filesystem::path resolved = std::filesystem::path(names_.back()).parent_path() / file;
    DeviceSpec included;
    std::string here = names_.back();
    try {
      // Through the bounded reader: an include may name a device or a FIFO
      // (/dev/zero), which has no size to check first.
      std::string text, reason;
      // The reader's line names the file, as FailIn's do.
      if (!ReadInputFile(resolved.string(), kMaxFileBytes, &text, &reason)) {
        throw DeviceFileError{"", reason};
      }
      ReadFile(resolved.string(), text, &included);
    } catch (const DeviceFileError& e) {
      if (!e.path.empty()) FailIn(resolved.string(), e.path, e.message);
      throw;
    }
    names_.pop_back();
    if (const Json* below = Find(value, "below")) {
      if (!below->is_object()) Fail(Child(path, "below"), "expected an object of function names");
      for (const auto& item : below->items()) {
        std::string belowPath = Child(Child(path, "below"), ShownArgument(item.key()));
        PciNodeSpec* target = FindNamed(included.functions, item.key());
        if (target == nullptr) {
          Fail(belowPath, "no function of " + ShownArgument(file) + " has this name");
        }
        if (target->kind == PciKind::Endpoint) Fail(belowPath, "an endpoint has no bus below it");
        ReadBus(item.value(), belowPath, depth + 1, &target->children);
      }
    }
    for (PciNodeSpec& node : included.functions) nodes->push_back(std::move(node));
  }

  static PciNodeSpec* FindNamed(std::vector<PciNodeSpec>& nodes, const std::string& name) {
    for (PciNodeSpec& node : nodes) {
      if (node.name == name) return &node;
      if (PciNodeSpec* found = FindNamed(node.children, name)) return found;
    }
    return nullptr;
  }

  PciNodeSpec ReadNode(const Json& value, const std::string& path, int depth) {
    ExpectObject(value, path,
                 {"kind", "device", "function", "hotPlug", "vendorId", "deviceId", "name", "bars",
                  "prefetchable64", "children"});
    PciNodeSpec node;
    const Json* kind = Find(value, "kind");
    if (kind == nullptr) Fail(Child(path, "kind"), "required key is missing");
    bool known = false;
    for (const KindName& entry : kKinds) {
      if (kind->is_string() && kind->get_ref<const std::string&>() == entry.name) {
        node.kind = entry.kind;
        known = true;
      }
    }
    if (!known) {
      Fail(Child(path, "kind"),
           "expected switchUpstream, switchDownstream, endpoint or conventionalBridge, got " +
               Describe(*kind));
    }
    if (const Json* v = Find(value, "device")) {
      node.device = static_cast<uint8_t>(ReadUnsigned(*v, Child(path, "device"), pci::kMaxDevice));
    }
    if (const Json* v = Find(value, "function")) {
      node.function =
          static_cast<uint8_t>(ReadUnsigned(*v, Child(path, "function"), pci::kMaxFunction));
    }
    if (const Json* v = Find(value, "hotPlug"))
      node.hotPlugCapable = ReadBool(*v, Child(path, "hotPlug"));
    if (const Json* v = Find(value, "vendorId")) {
      node.vendorId = static_cast<uint16_t>(ReadUnsigned(*v, Child(path, "vendorId"), 0xFFFF));
    }
    if (const Json* v = Find(value, "deviceId")) {
      node.deviceId = static_cast<uint16_t>(ReadUnsigned(*v, Child(path, "deviceId"), 0xFFFF));
    }
    if (const Json* v = Find(value, "name")) node.name = ReadString(*v, Child(path, "name"));
    if (const Json* v = Find(value, "prefetchable64")) {
      node.prefetchable64 = ReadBool(*v, Child(path, "prefetchable64"));
    }
    if (const Json* v = Find(value, "bars"))
      ReadBars(*v, Child(path, "bars"), node.kind, &node.bars);
    if (const Json* v = Find(value, "children")) {
      if (node.kind == PciKind::Endpoint)
        Fail(Child(path, "children"), "an endpoint has no bus below it");
      ReadBus(*v, Child(path, "children"), depth + 1, &node.children);
    }
    return node;
  }

  std::vector<std::string> files_;  // canonical paths of the files being read
  std::vector<std::string> names_;  // the same as given, for errors and includes
  size_t entriesRead_ = 0;
};

// Whether the bytes hold JSON: the first character that is not blank is a
// brace. Anything else is read as lspci output; blank bytes go to the JSON
// reader, which says why they are no device.
bool LooksLikeJson(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n\f\v");
  return first == std::string::npos || text[first] == '{';
}

// A device from lspci output of its subtree: the functions on its first bus
// and everything below them, with their BARs from the Region lines, read by
// the board importer.
bool LoadLspciDevice(const std::string& path, const std::string& text, DeviceSpec* device,
                     std::string* error) {
  std::istringstream in(text);
  LspciDump dump;
  LspciError lspciError;
  PlatformSpec board;
  std::vector<std::string> notices;
  if (!ReadLspciOutput(in, &dump, &lspciError) ||
      !ImportBoard(dump, ImportOptions{}, &board, &notices, &lspciError)) {
    *error = path + ": line " + std::to_string(lspciError.line) + ": " + lspciError.message;
    return false;
  }
  if (!board.rootBridges[1].empty()) {
    *error = path +
             ": the dump holds more than one bus without a bridge above it; give the "
             "device's subtree only (lspci -vv -s BUS: for the bus below the port)";
    return false;
  }
  for (const PciNodeSpec& node : board.rootBridges[0]) {
    if (node.kind == PciKind::RootPort) {
      *error = path + ": " + node.name.substr(0, node.name.find(' ')) +
               " is a root port; give the device below the port only";
      return false;
    }
  }
  device->functions = std::move(board.rootBridges[0]);
  device->name = std::filesystem::path(path).filename().string();
  return true;
}

}  // namespace

bool LoadDeviceFile(const std::string& path, DeviceSpec* device, std::string* error) {
  *device = DeviceSpec{};
  // Read once, whole and bounded, and told apart by its bytes: a pipe or a
  // FIFO gives its bytes only once, and a stream of blanks has no end to
  // look past.
  std::string text;
  if (!ReadInputFile(path, kMaxFileBytes, &text, error)) return false;
  if (std::string fault = TextFault(text); !fault.empty()) {
    *error = path + ": " + fault;
    return false;
  }
  if (!LooksLikeJson(text)) {
    try {
      return LoadLspciDevice(path, text, device, error);
    } catch (const std::exception& e) {
      *error = CannotRead(path, e.what());
      return false;
    }
  }
  DeviceReader reader;
  try {
    reader.ReadFile(path, text, device);
    if (device->functions.empty()) {
      *error = path + ": functions: a device has at least one function";
      return false;
    }
    if (device->name.empty()) device->name = std::filesystem::path(path).stem().string();
    return true;
  } catch (const DeviceFileError& e) {
    *error = e.path.empty() ? e.message : path + ": " + e.path + ": " + e.message;
  } catch (const std::exception& e) {
    *error = CannotRead(path, e.what());
  }
  return false;
}
