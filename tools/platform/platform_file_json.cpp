#include "tools/platform/platform_file_json.h"

#include <cctype>
#include <functional>
#include <set>

#include "tools/files/text_check.h"
#include "tools/text/guid_text.h"
#include "tools/text/hex_text.h"

namespace platform_file {

namespace {

constexpr size_t kShownTextLength = 40;

// Follows the parse event by event with the key path of the value being
// read, and stops it (by throwing) at the first object or array opened
// deeper than the limit and at the first key an object gives twice.
class ShapeCheck {
 public:
  explicit ShapeCheck(size_t maxDepth) : maxDepth_(maxDepth) {}

  bool operator()(int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        if (frames_.size() == maxDepth_) {
          Fail(CurrentPath(), "nested deeper than " + std::to_string(maxDepth_) +
                                  " objects and arrays, more than the format needs");
        }
        frames_.push_back(Frame{event == Json::parse_event_t::array_start, 0, {}, {}});
        break;
      case Json::parse_event_t::key: {
        Frame& frame = frames_.back();
        frame.key = parsed.get<std::string>();
        if (!frame.keys.insert(frame.key).second) Fail(CurrentPath(), "key given twice");
        break;
      }
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        frames_.pop_back();
        ElementDone();
        break;
      case Json::parse_event_t::value:
        ElementDone();
        break;
    }
    return true;
  }

 private:
  struct Frame {
    bool array;
    size_t index;
    std::string key;
    std::set<std::string> keys;
  };

  void ElementDone() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
  }

  // Keys as every other key path shows them: one given twice may hold a line
  // break too.
  std::string CurrentPath() const {
    std::string path;
    for (const Frame& frame : frames_) {
      path = frame.array ? Index(path, frame.index) : Child(path, ShownKey(frame.key));
    }
    return path;
  }

  size_t maxDepth_;
  std::vector<Frame> frames_;
};

}  // namespace

void Fail(const std::string& path, const std::string& message) {
  throw PlatformFileError{path, message};
}

Json ParseJsonText(const std::string& text, size_t maxDepth) {
  std::string fault = TextFault(text);
  if (!fault.empty()) Fail("", fault);
  ShapeCheck check(maxDepth);
  return Json::parse(text, std::ref(check));
}

std::string Child(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}

std::string Index(const std::string& path, size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

std::string Describe(const Json& value) {
  if (value.is_object()) return "an object";
  if (value.is_array()) return "an array of " + std::to_string(value.size()) + " elements";
  if (value.is_string()) {
    std::string text = value.get_ref<const std::string&>();
    if (text.size() > kShownTextLength) text = text.substr(0, kShownTextLength) + "...";
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  return value.dump();
}

std::string ShownKey(const std::string& key) {
  bool plain = key.size() <= kShownTextLength && !key.empty();
  for (unsigned char c : key) plain = plain && c > ' ' && c < 0x7F && c != '"';
  if (plain) return key;
  return Describe(Json(key));
}

uint64_t ReadUnsigned(const Json& value, const std::string& path, uint64_t max,
                      const char* expected) {
  std::string what = expected ? expected : "expected an integer 0.." + std::to_string(max);
  uint64_t result = 0;
  bool ok = false;
  if (value.is_number_unsigned()) {
    result = value.get<uint64_t>();
    ok = true;
  } else if (value.is_string()) {
    ok = ParseHexNumber(value.get_ref<const std::string&>(), &result);
  }
  if (!ok || result > max) Fail(path, what + ", got " + Describe(value));
  return result;
}

namespace {

struct SizeUnit {
  const char* name;
  int shift;
};
constexpr SizeUnit kSizeUnits[] = {{"B", 0}, {"KiB", 10}, {"MiB", 20}, {"GiB", 30}, {"TiB", 40}};
constexpr size_t kMaxSizeDigits = 12;

}  // namespace

uint64_t ReadByteSize(const Json& value, const std::string& path) {
  const char* expected = "expected a size such as 4096, \"0x1000\" or \"256 MiB\"";
  if (!value.is_string() || value.get_ref<const std::string&>().rfind("0x", 0) == 0 ||
      value.get_ref<const std::string&>().rfind("0X", 0) == 0) {
    return ReadUnsigned(value, path, UINT64_MAX, expected);
  }
  const std::string& text = value.get_ref<const std::string&>();
  size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  std::string unit = text.substr(digits);
  if (!unit.empty() && unit[0] == ' ') unit.erase(0, 1);
  if (digits == 0 || digits > kMaxSizeDigits) Fail(path, expected + (", got " + Describe(value)));
  for (const SizeUnit& known : kSizeUnits) {
    if (unit != known.name) continue;
    uint64_t count = std::stoull(text.substr(0, digits));
    if (count > (UINT64_MAX >> known.shift)) Fail(path, "the size does not fit in 64 bits");
    return count << known.shift;
  }
  Fail(path, expected + (", got " + Describe(value)));
}

bool ReadBool(const Json& value, const std::string& path) {
  if (!value.is_boolean()) Fail(path, "expected true or false, got " + Describe(value));
  return value.get<bool>();
}

uint8_t ReadSwitch(const Json& value, const std::string& path) {
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  return static_cast<uint8_t>(
      ReadUnsigned(value, path, 0xFF, "expected true, false or an integer 0..255"));
}

std::string ReadString(const Json& value, const std::string& path) {
  if (!value.is_string()) Fail(path, "expected a string, got " + Describe(value));
  return value.get<std::string>();
}

const Json& ExpectArray(const Json& value, const std::string& path) {
  if (!value.is_array()) Fail(path, "expected an array, got " + Describe(value));
  return value;
}

std::vector<uint8_t> ReadHexBytes(const Json& value, const std::string& path) {
  const char* expected = "expected hex bytes (pairs of hex digits, e.g. \"01 FF\"), got ";
  if (!value.is_string()) Fail(path, expected + Describe(value));
  const std::string& text = value.get_ref<const std::string&>();
  std::vector<uint8_t> bytes;
  if (::ReadHexBytes(text, " ", &bytes).kind != HexBytesFault::Kind::None) {
    Fail(path, expected + Describe(value));
  }
  return bytes;
}

EFI_GUID ReadGuid(const Json& value, const std::string& path) {
  EFI_GUID guid{};
  if (!value.is_string() || !ParseGuidText(value.get_ref<const std::string&>(), &guid)) {
    Fail(path, "expected a GUID like 74A81EAA-033C-4783-BE2B-848574A697B7, got " + Describe(value));
  }
  return guid;
}

}  // namespace platform_file
