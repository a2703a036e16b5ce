// Reading platform files. Every value is checked where it is read and a fault
// is reported with the key path that leads to it, so that a mistyped file is
// one clear line, never a crash or a silently ignored key.
#include "tools/platform_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/guid_text.h"
#include "tools/platform_file_layout.h"

namespace {

using Json = nlohmann::json;

// In bytes, 16 << 20 is 16777216. LoadPlatformFile shifts it back by 20 to print the limit as 16
// MiB, so a limit that is not a whole number of MiB would be shown rounded down.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;  // far beyond any real platform
// Bounds both a variable's size and the offset of a raw entry, so both values always fit in 32
// bits.
constexpr uint32_t kMaxVariableSize = 65536;
// A HOB's length is 16 bits and includes the 24-byte GUID-HOB header.
constexpr size_t kGuidHobHeaderBytes = 24;
// 65535 - 24 = 65511 bytes, the most data ReadExtraHobs accepts for one HOB.
constexpr size_t kMaxGuidHobData = 0xFFFF - kGuidHobHeaderBytes;
// Bus numbers run to 255, so no real hierarchy is deeper than this.
constexpr int kMaxPciDepth = 64;
constexpr uint8_t kMaxDevice = 31;
// Device 31 function 0 on the bus of root bridge 0 belongs to the chipset while chipset.present is
// true; ReadPciBus refuses a node there.
constexpr uint8_t kChipsetDevice = 31;
constexpr uint8_t kChipsetFunction = 0;
// Counts bytes, not characters, so cutting a string here can split a UTF-8 sequence; Describe
// allows for that when it dumps the text.
constexpr size_t kShownTextLength = 40;
constexpr size_t kMaxHexDigits = 16;

// Thrown by Fail and turned into an error line by ParsePlatformText. It does not derive from
// std::exception, so it needs its own catch clause there. An empty path means the fault is in the
// top-level value.
struct PlatformFileError {
  std::string path;
  std::string message;
};

// Being noreturn lets callers go on without an else, and lets ReadPciKind end in a call to Fail
// without returning a value.
[[noreturn]] void Fail(const std::string& path, const std::string& message) {
  throw PlatformFileError{path, message};
}

// The empty path is the top level, whose keys get no leading dot: "" and "pci" give "pci", then
// "pci" and "rootBridge0" give "pci.rootBridge0".
std::string Child(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}

// Index counts from 0, as in the file's arrays: "pci.rootBridge0" and 2 give "pci.rootBridge0[2]".
std::string Index(const std::string& path, size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

// A short description of a value for "got ..." (never dumps a container,
// whose nesting could be arbitrarily deep).
std::string Describe(const Json& value) {
  if (value.is_object()) return "an object";
  if (value.is_array()) return "an array of " + std::to_string(value.size()) + " elements";
  if (value.is_string()) {
    std::string text = value.get_ref<const std::string&>();
    if (text.size() > kShownTextLength) text = text.substr(0, kShownTextLength) + "...";
    // Dumping adds the quotes and escapes control characters, which keeps the error on one line.
    // The replace handler is needed because the cut above may leave half a UTF-8 sequence, on
    // which the default handler throws.
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  // From parsed text only numbers, true, false and null get here, and their dumps are short.
  return value.dump();
}

// An unknown key as its error line shows it: as written when it is short
// and printable, else quoted with JSON escapes (a key may hold a line break)
// and shortened like a shown value.
std::string ShownKey(const std::string& key) {
  // An empty key is quoted, since otherwise the path would end in a bare dot and show nothing.
  bool plain = key.size() <= kShownTextLength && !key.empty();
  // The unsigned char matters: bytes of 0x80 and above compare as large values and fail the test,
  // where a signed char would make them negative. A blank also makes the key quoted.
  for (unsigned char c : key) plain = plain && c > ' ' && c < 0x7F && c != '"';
  if (plain) return key;
  return Describe(Json(key));
}

std::string JoinKeys(std::initializer_list<const char*> keys) {
  std::string joined;
  for (const char* key : keys) {
    if (!joined.empty()) joined += ", ";
    joined += key;
  }
  return joined;
}

// Checks that value is an object whose keys are all among keys.
const Json& ExpectObject(const Json& value, const std::string& path,
                         std::initializer_list<const char*> keys) {
  // Callers run this before they read any value, so an unknown key is reported ahead of a bad
  // value in the same object. It returns value so that a caller can check and bind an element in
  // one step.
  if (!value.is_object()) Fail(path, "expected an object, got " + Describe(value));
  for (const auto& item : value.items()) {
    // Keys are compared whole and with case, so "setup" is unknown where "Setup" is expected.
    bool known =
        std::any_of(keys.begin(), keys.end(), [&](const char* key) { return item.key() == key; });
    if (!known)
      Fail(Child(path, ShownKey(item.key())),
           "unknown key (expected one of " + JoinKeys(keys) + ")");
  }
  return value;
}

// The pointer refers into object and lasts only as long as it does. A key given as null is found,
// not treated as missing, and then fails the type check of whatever reads it.
const Json* Find(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The fault names the missing key itself and not just its object, for example
// "pci.rootBridge0[0].kind: required key is missing".
const Json& Require(const Json& object, const std::string& path, const char* key) {
  const Json* value = Find(object, key);
  if (value == nullptr) Fail(Child(path, key), "required key is missing");
  return *value;
}

// "0x" followed by 1 to 16 hexadecimal digits.
bool ParseHexNumber(const std::string& text, uint64_t* value) {
  // Fewer than three characters means no digit after the prefix, so "0x" alone is refused.
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  // Sixteen digits fill 64 bits exactly. With more, the shift below would push the leading digits
  // out and a huge number would pass as a small one.
  if (text.size() - 2 > kMaxHexDigits) return false;
  uint64_t result = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    char c = text[i];
    uint64_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint64_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint64_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint64_t>(c - 'A' + 10);
    } else {
      return false;
    }
    // For "0x1F" result goes from 0 to 1, then to 1 * 16 + 15 = 31. *value is set only once every
    // digit has been accepted.
    result = (result << 4) | digit;
  }
  *value = result;
  return true;
}

// An integer 0..max, given as a JSON number or a "0x..." string.
uint64_t ReadUnsigned(const Json& value, const std::string& path, uint64_t max,
                      const char* expected = nullptr) {
  // The default wording carries the range, so a 300 read by ReadU8 gives "expected an integer
  // 0..255, got 300". ReadSwitch passes its own wording because it also takes booleans.
  std::string what = expected ? expected : "expected an integer 0.." + std::to_string(max);
  uint64_t result = 0;
  bool ok = false;
  // The parser stores only non-negative integers within 64 bits as unsigned. Negative numbers,
  // fractions such as 1.0 and integers too large for 64 bits have other types, so they fail below
  // instead of being converted.
  if (value.is_number_unsigned()) {
    result = value.get<uint64_t>();
    ok = true;
  } else if (value.is_string()) {
    // A string must have the 0x form; decimal digits in quotes, such as "12", are refused.
    ok = ParseHexNumber(value.get_ref<const std::string&>(), &result);
  }
  if (!ok || result > max) Fail(path, what + ", got " + Describe(value));
  return result;
}

uint8_t ReadU8(const Json& value, const std::string& path) {
  // The range check comes before the cast, so the cast loses no bits. The same holds for the wider
  // readers below.
  return static_cast<uint8_t>(ReadUnsigned(value, path, 0xFF));
}

uint16_t ReadU16(const Json& value, const std::string& path) {
  return static_cast<uint16_t>(ReadUnsigned(value, path, 0xFFFF));
}

uint32_t ReadU32(const Json& value, const std::string& path) {
  return static_cast<uint32_t>(ReadUnsigned(value, path, 0xFFFFFFFF));
}

// Stricter than ReadSwitch: 0 and 1 are not accepted for a boolean.
bool ReadBool(const Json& value, const std::string& path) {
  if (!value.is_boolean()) Fail(path, "expected true or false, got " + Describe(value));
  return value.get<bool>();
}

// A switch byte: true (1), false (0), or the byte itself.
uint8_t ReadSwitch(const Json& value, const std::string& path) {
  // Only booleans are mapped to 1 and 0. A number is kept as given, so a switch byte of 2 stays 2.
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  return static_cast<uint8_t>(
      ReadUnsigned(value, path, 0xFF, "expected true, false or an integer 0..255"));
}

std::string ReadString(const Json& value, const std::string& path) {
  if (!value.is_string()) Fail(path, "expected a string, got " + Describe(value));
  return value.get<std::string>();
}

// Sets no limit on the length, as its callers append to vectors. Arrays of fixed size go through
// ReadArray, which has one.
const Json& ExpectArray(const Json& value, const std::string& path) {
  if (!value.is_array()) Fail(path, "expected an array, got " + Describe(value));
  return value;
}

// Fills the first elements of *out from a JSON array of at most N elements;
// elements not given keep their values.
template <typename T, size_t N, typename ReadElement>
void ReadArray(const Json& value, const std::string& path, std::array<T, N>* out,
               ReadElement readElement) {
  if (!value.is_array()) {
    Fail(path,
         "expected an array of at most " + std::to_string(N) + " elements, got " + Describe(value));
  }
  // Checked before the first write, so the loop below cannot index past *out and an array that is
  // too long changes nothing.
  if (value.size() > N) {
    Fail(path, "expected at most " + std::to_string(N) + " elements, got " +
                   std::to_string(value.size()));
  }
  // readElement gets each element with its own indexed path and returns the whole new element.
  // Given [5, 6], elements 0 and 1 are replaced and the rest keep their defaults; an empty array
  // changes nothing.
  for (size_t i = 0; i < value.size(); ++i) (*out)[i] = readElement(value[i], Index(path, i));
}

// Returns -1 for anything that is not a hex digit, which ReadHexBytes also uses to mark a missing
// second digit.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes as pairs of hexadecimal digits; blanks may separate the pairs.
std::vector<uint8_t> ReadHexBytes(const Json& value, const std::string& path) {
  const char* expected = "expected hex bytes (pairs of hex digits, e.g. \"01 FF\"), got ";
  if (!value.is_string()) Fail(path, expected + Describe(value));
  const std::string& text = value.get_ref<const std::string&>();
  std::vector<uint8_t> bytes;
  size_t i = 0;
  while (i < text.size()) {
    // Only a space is skipped, and only between pairs: in "0 1" the space stands where the low
    // digit should be, so the text is refused.
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    int high = HexDigitValue(text[i]);
    // With an odd number of digits the last one has no partner. The bounds test turns that into -1
    // and so into a fault, without reading past the text.
    int low = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
    if (high < 0 || low < 0) Fail(path, expected + Describe(value));
    // "1F" gives 1 << 4 | 15 = 31, so "01 FF" becomes the two bytes 1 and 255. Text without any
    // digits gives no bytes and is no fault.
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    i += 2;
  }
  return bytes;
}

// The registry form XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX.
EFI_GUID ReadGuid(const Json& value, const std::string& path) {
  EFI_GUID guid{};
  // The type test must come first, because get_ref throws a library exception on a value that is
  // not a string, and that error would lack the key path.
  if (!value.is_string() || !ParseGuidText(value.get_ref<const std::string&>(), &guid)) {
    Fail(path, "expected a GUID like 74A81EAA-033C-4783-BE2B-848574A697B7, got " + Describe(value));
  }
  return guid;
}

// Calls read with the value of key when the object has it.
template <typename Read>
void IfPresent(const Json& object, const std::string& path, const char* key, Read read) {
  // A missing key leaves the target at the default it already has, which is how most keys are made
  // optional. read gets the path with the key added, so its faults point at the value itself.
  if (const Json* value = Find(object, key)) read(*value, Child(path, key));
}

// --- chipset

void SetRootPortFunction(ChipsetSpec* chipset, size_t index, uint8_t function) {
  // The quotient picks the register and the remainder the field within it. The old field is
  // cleared before the new value is put in, so the fields of the other ports in that register stay
  // as they are.
  uint32_t& reg = chipset->rootPortFunctionRegister[index / kPortsPerFunctionRegister];
  int shift = static_cast<int>(index % kPortsPerFunctionRegister) * kFunctionFieldBits;
  // function is not masked here, so the caller must pass a value that fits the field, or it would
  // spill into the next port's. ReadChipset bounds it by kMaxFunction.
  reg = (reg & ~(kFunctionFieldMask << shift)) | (uint32_t{function} << shift);
}

void ReadChipset(const Json& object, const std::string& path, ChipsetSpec* chipset) {
  ExpectObject(object, path, {"deviceId", "present", "rootPortFunctions", "functionRegisters"});
  IfPresent(object, path, "deviceId",
            [&](const Json& v, const std::string& p) { chipset->deviceId = ReadU16(v, p); });
  IfPresent(object, path, "present",
            [&](const Json& v, const std::string& p) { chipset->present = ReadBool(v, p); });
  // Both keys set the same registers, one port by port and the other as whole values. Together,
  // one would overwrite part of the other.
  if (Find(object, "rootPortFunctions") && Find(object, "functionRegisters")) {
    Fail(Child(path, "functionRegisters"),
         "give either rootPortFunctions or functionRegisters, not both");
  }
  IfPresent(object, path, "rootPortFunctions", [&](const Json& v, const std::string& p) {
    std::array<int, kPchRootPortCount> functions;
    // -1 marks a port the file does not give. It cannot clash with a real entry, since those are
    // read as unsigned.
    functions.fill(-1);
    ReadArray(v, p, &functions, [](const Json& element, const std::string& elementPath) {
      return static_cast<int>(ReadUnsigned(element, elementPath, kMaxFunction));
    });
    // Runs after the whole array has been checked. For [2, 0] only ports 0 and 1 are set; from
    // port 2 on the entries are still -1 and the register bits keep their defaults.
    for (size_t i = 0; i < kPchRootPortCount; ++i) {
      if (functions[i] >= 0) SetRootPortFunction(chipset, i, static_cast<uint8_t>(functions[i]));
    }
  });
  IfPresent(object, path, "functionRegisters", [&](const Json& v, const std::string& p) {
    ReadArray(v, p, &chipset->rootPortFunctionRegister, ReadU32);
  });
}

// --- variables

void ReadRawBytes(const Json& value, const std::string& path, uint32_t size,
                  std::vector<RawBytesSpec>* raw) {
  ExpectArray(value, path);
  for (size_t i = 0; i < value.size(); ++i) {
    std::string elementPath = Index(path, i);
    const Json& element = ExpectObject(value[i], elementPath, {"offset", "bytes"});
    RawBytesSpec bytes;
    bytes.offset = static_cast<uint32_t>(ReadUnsigned(
        Require(element, elementPath, "offset"), Child(elementPath, "offset"), kMaxVariableSize));
    bytes.bytes = ReadHexBytes(Require(element, elementPath, "bytes"), Child(elementPath, "bytes"));
    // The end may touch the size but not pass it: with a size of 16, two bytes at offset 14 end at
    // 16 and are accepted, while three end at 17 and are refused.
    if (uint64_t{bytes.offset} + bytes.bytes.size() > size) {
      Fail(elementPath, std::to_string(bytes.bytes.size()) + " bytes at offset " +
                            std::to_string(bytes.offset) + " run past the size of " +
                            std::to_string(size) + " bytes");
    }
    // Entries are kept in file order. Overlapping ones are not refused here.
    raw->push_back(std::move(bytes));
  }
}

// The keys every variable has: present (true when the object is given), size
// and raw, the last checked against the size.
template <typename Variable>
void ReadVariableFrame(const Json& object, const std::string& path, Variable* variable) {
  // Giving the object is enough to make the variable present. With "present": false the other keys
  // are still read and checked, so a variable can be switched off without deleting its values.
  variable->present = true;
  IfPresent(object, path, "present",
            [&](const Json& v, const std::string& p) { variable->present = ReadBool(v, p); });
  // Must stay ahead of raw, whose entries are checked against variable->size. Without this key
  // they are checked against the default size.
  IfPresent(object, path, "size", [&](const Json& v, const std::string& p) {
    variable->size = static_cast<uint32_t>(ReadUnsigned(v, p, kMaxVariableSize));
  });
  IfPresent(object, path, "raw", [&](const Json& v, const std::string& p) {
    ReadRawBytes(v, p, variable->size, &variable->raw);
  });
}

void ReadPchSetup(const Json& object, const std::string& path, PchSetupSpec* pch) {
  // The list and the reads below must agree: a key read but not listed is refused as unknown, and
  // one listed but not read would be accepted and ignored.
  ExpectObject(object, path,
               {"present", "size", "rootPortHotPlug", "portBusCount", "portMemSizeMb",
                "portIoSizeKb", "raw"});
  ReadVariableFrame(object, path, pch);
  // The element reader sets the range of each array: switches and bytes end at 255, and the sizes
  // in portMemSizeMb, read by ReadU16, at 65535.
  IfPresent(object, path, "rootPortHotPlug", [&](const Json& v, const std::string& p) {
    ReadArray(v, p, &pch->rootPortHotPlug, ReadSwitch);
  });
  IfPresent(object, path, "portBusCount", [&](const Json& v, const std::string& p) {
    ReadArray(v, p, &pch->portBusCount, ReadU8);
  });
  IfPresent(object, path, "portMemSizeMb", [&](const Json& v, const std::string& p) {
    ReadArray(v, p, &pch->portMemSizeMb, ReadU16);
  });
  IfPresent(object, path, "portIoSizeKb", [&](const Json& v, const std::string& p) {
    ReadArray(v, p, &pch->portIoSizeKb, ReadU8);
  });
}

void ReadSaSetup(const Json& object, const std::string& path, SaSetupSpec* sa) {
  ExpectObject(object, path,
               {"present", "size", "portBusCount", "portMemSizeMb", "portIoSizeKb",
                "pmem64BitEnable", "raw"});
  ReadVariableFrame(object, path, sa);
  IfPresent(object, path, "portBusCount", [&](const Json& v, const std::string& p) {
    ReadArray(v, p, &sa->portBusCount, ReadU8);
  });
  IfPresent(object, path, "portMemSizeMb", [&](const Json& v, const std::string& p) {
    ReadArray(v, p, &sa->portMemSizeMb, ReadU16);
  });
  IfPresent(object, path, "portIoSizeKb", [&](const Json& v, const std::string& p) {
    ReadArray(v, p, &sa->portIoSizeKb, ReadU8);
  });
  // A single switch for the whole variable, unlike the arrays above it, so it takes true, false or
  // a byte and not a list.
  IfPresent(object, path, "pmem64BitEnable",
            [&](const Json& v, const std::string& p) { sa->pmem64BitEnable = ReadSwitch(v, p); });
}

void ReadSetup(const Json& object, const std::string& path, SetupSpec* setup) {
  ExpectObject(object, path,
               {"present", "size", "controllerOverrideEnable", "integratedOverrideEnable",
                "controllerEnable", "integratedPortEnable", "paddingOverrideMaster", "raw"});
  ReadVariableFrame(object, path, setup);
  IfPresent(object, path, "controllerOverrideEnable", [&](const Json& v, const std::string& p) {
    setup->controllerOverrideEnable = ReadSwitch(v, p);
  });
  IfPresent(object, path, "integratedOverrideEnable", [&](const Json& v, const std::string& p) {
    setup->integratedOverrideEnable = ReadSwitch(v, p);
  });
  IfPresent(object, path, "controllerEnable", [&](const Json& v, const std::string& p) {
    ReadArray(v, p, &setup->controllerEnable, ReadSwitch);
  });
  IfPresent(object, path, "integratedPortEnable", [&](const Json& v, const std::string& p) {
    ReadArray(v, p, &setup->integratedPortEnable, ReadSwitch);
  });
  IfPresent(object, path, "paddingOverrideMaster", [&](const Json& v, const std::string& p) {
    setup->paddingOverrideMaster = ReadSwitch(v, p);
  });
}

// The three variables are independent of each other. One that is not given keeps what
// PlatformSpec{} says about it, including whether it is present.
void ReadVariables(const Json& object, const std::string& path, PlatformSpec* platform) {
  ExpectObject(object, path, {"PchSetup", "SaSetup", "Setup"});
  IfPresent(object, path, "PchSetup",
            [&](const Json& v, const std::string& p) { ReadPchSetup(v, p, &platform->pchSetup); });
  IfPresent(object, path, "SaSetup",
            [&](const Json& v, const std::string& p) { ReadSaSetup(v, p, &platform->saSetup); });
  IfPresent(object, path, "Setup",
            [&](const Json& v, const std::string& p) { ReadSetup(v, p, &platform->setup); });
}

// --- HOBs

void ReadPresent(const Json& object, const std::string& path, bool* present) {
  *present = true;
  // The flag comes in by pointer because the specs name it differently: present in some,
  // protocolPresent in others. An explicit key overrides the true set above.
  IfPresent(object, path, "present",
            [&](const Json& v, const std::string& p) { *present = ReadBool(v, p); });
}

void ReadIntegratedPortConfig(const Json& object, const std::string& path,
                              IntegratedPortConfigHobSpec* hob) {
  ExpectObject(object, path, {"present", "valid", "function", "enable"});
  ReadPresent(object, path, &hob->present);
  IfPresent(object, path, "valid",
            [&](const Json& v, const std::string& p) { hob->valid = ReadBool(v, p); });
  IfPresent(object, path, "function", [&](const Json& v, const std::string& p) {
    // Function numbers are bounded by kMaxFunction rather than by the byte that holds them, so a
    // larger number is a fault here and not a port that matches no function.
    ReadArray(v, p, &hob->function, [](const Json& element, const std::string& elementPath) {
      return static_cast<uint8_t>(ReadUnsigned(element, elementPath, kMaxFunction));
    });
  });
  IfPresent(object, path, "enable", [&](const Json& v, const std::string& p) {
    ReadArray(v, p, &hob->enable, ReadSwitch);
  });
}

void ReadIntegratedPortHotPlug(const Json& object, const std::string& path,
                               IntegratedPortHotPlugHobSpec* hob) {
  ExpectObject(object, path, {"present", "hotPlug"});
  ReadPresent(object, path, &hob->present);
  IfPresent(object, path, "hotPlug", [&](const Json& v, const std::string& p) {
    ReadArray(v, p, &hob->hotPlug, ReadSwitch);
  });
}

// An element reader for ReadArray, whose result replaces the whole entry. An empty object
// therefore gives a present controller with the defaults of HandOffControllerSpec for the rest.
HandOffControllerSpec ReadHandOffController(const Json& object, const std::string& path) {
  ExpectObject(object, path, {"present", "portKind", "rootPortNumber"});
  HandOffControllerSpec controller;
  // present is a switch byte and not a bool, so the file can also give it values other than 0 and
  // 1.
  controller.present = 1;
  IfPresent(object, path, "present",
            [&](const Json& v, const std::string& p) { controller.present = ReadSwitch(v, p); });
  IfPresent(object, path, "portKind",
            [&](const Json& v, const std::string& p) { controller.portKind = ReadU8(v, p); });
  IfPresent(object, path, "rootPortNumber",
            [&](const Json& v, const std::string& p) { controller.rootPortNumber = ReadU8(v, p); });
  return controller;
}

void ReadControllerHandOff(const Json& object, const std::string& path,
                           ControllerHandOffHobSpec* hob) {
  ExpectObject(object, path, {"present", "controllers"});
  ReadPresent(object, path, &hob->present);
  IfPresent(object, path, "controllers", [&](const Json& v, const std::string& p) {
    ReadArray(v, p, &hob->controllers, ReadHandOffController);
  });
}

void ReadExtraHobs(const Json& value, const std::string& path, std::vector<GuidHobSpec>* hobs) {
  ExpectArray(value, path);
  for (size_t i = 0; i < value.size(); ++i) {
    std::string elementPath = Index(path, i);
    const Json& element = ExpectObject(value[i], elementPath, {"guid", "data"});
    GuidHobSpec hob;
    // The GUID is required because it is what names the HOB. Data is optional, and a HOB without
    // it has an empty body.
    hob.name = ReadGuid(Require(element, elementPath, "guid"), Child(elementPath, "guid"));
    IfPresent(element, elementPath, "data",
              [&](const Json& v, const std::string& p) { hob.data = ReadHexBytes(v, p); });
    // The header and the data share one 16-bit length, so 65511 bytes pass and 65512 are refused.
    if (hob.data.size() > kMaxGuidHobData) {
      Fail(Child(elementPath, "data"), std::to_string(hob.data.size()) +
                                           " bytes do not fit in a HOB (at most " +
                                           std::to_string(kMaxGuidHobData) + ")");
    }
    hobs->push_back(std::move(hob));
  }
}

void ReadHobs(const Json& object, const std::string& path, PlatformSpec* platform) {
  ExpectObject(
      object, path,
      {"present", "integratedPortConfig", "integratedPortHotPlug", "controllerHandOff", "extra"});
  // Unlike the sections inside it, giving "hobs" does not set this flag. Without the key,
  // hobListPresent keeps its default.
  IfPresent(object, path, "present", [&](const Json& v, const std::string& p) {
    platform->hobListPresent = ReadBool(v, p);
  });
  IfPresent(object, path, "integratedPortConfig", [&](const Json& v, const std::string& p) {
    ReadIntegratedPortConfig(v, p, &platform->integratedPortConfigHob);
  });
  IfPresent(object, path, "integratedPortHotPlug", [&](const Json& v, const std::string& p) {
    ReadIntegratedPortHotPlug(v, p, &platform->integratedPortHotPlugHob);
  });
  IfPresent(object, path, "controllerHandOff", [&](const Json& v, const std::string& p) {
    ReadControllerHandOff(v, p, &platform->controllerHandOffHob);
  });
  IfPresent(object, path, "extra", [&](const Json& v, const std::string& p) {
    ReadExtraHobs(v, p, &platform->extraHobs);
  });
}

// --- protocols

PaddingRecordSpec ReadPaddingRecord(const Json& object, const std::string& path) {
  ExpectObject(object, path,
               {"busCount", "memAlignBits", "memSizeMb", "pmemSizeMb", "pmemAlignBits"});
  // Starts from the record's own defaults, and ReadArray then stores it over the whole entry. A
  // key left out of a given record thus takes the default of PaddingRecordSpec, not what that
  // entry held before.
  PaddingRecordSpec record;
  IfPresent(object, path, "busCount",
            [&](const Json& v, const std::string& p) { record.busCount = ReadU8(v, p); });
  IfPresent(object, path, "memAlignBits",
            [&](const Json& v, const std::string& p) { record.memAlignBits = ReadU8(v, p); });
  IfPresent(object, path, "memSizeMb",
            [&](const Json& v, const std::string& p) { record.memSizeMb = ReadU16(v, p); });
  IfPresent(object, path, "pmemSizeMb",
            [&](const Json& v, const std::string& p) { record.pmemSizeMb = ReadU16(v, p); });
  IfPresent(object, path, "pmemAlignBits",
            [&](const Json& v, const std::string& p) { record.pmemAlignBits = ReadU8(v, p); });
  return record;
}

void ReadSaPortPolicy(const Json& object, const std::string& path, SaPortPolicySpec* policy) {
  ExpectObject(object, path, {"present", "blockPresent", "hotPlug"});
  // "present" is about the protocol and "blockPresent" about the block, so a file can describe a
  // protocol that is there while its block is not.
  ReadPresent(object, path, &policy->protocolPresent);
  IfPresent(object, path, "blockPresent",
            [&](const Json& v, const std::string& p) { policy->blockPresent = ReadBool(v, p); });
  IfPresent(object, path, "hotPlug", [&](const Json& v, const std::string& p) {
    ReadArray(v, p, &policy->hotPlug, ReadSwitch);
  });
}

void ReadControllerPadding(const Json& object, const std::string& path,
                           ControllerPaddingSpec* padding) {
  ExpectObject(object, path, {"present", "records"});
  ReadPresent(object, path, &padding->present);
  IfPresent(object, path, "records", [&](const Json& v, const std::string& p) {
    ReadArray(v, p, &padding->records, ReadPaddingRecord);
  });
}

void ReadIntegratedPadding(const Json& object, const std::string& path,
                           IntegratedPaddingSpec* padding) {
  ExpectObject(object, path, {"present", "blockPresent", "records"});
  ReadPresent(object, path, &padding->protocolPresent);
  IfPresent(object, path, "blockPresent",
            [&](const Json& v, const std::string& p) { padding->blockPresent = ReadBool(v, p); });
  IfPresent(object, path, "records", [&](const Json& v, const std::string& p) {
    ReadArray(v, p, &padding->records, ReadPaddingRecord);
  });
}

void ReadProtocols(const Json& object, const std::string& path, PlatformSpec* platform) {
  ExpectObject(object, path, {"saPortPolicy", "controllerPadding", "integratedPadding"});
  IfPresent(object, path, "saPortPolicy", [&](const Json& v, const std::string& p) {
    ReadSaPortPolicy(v, p, &platform->saPortPolicy);
  });
  IfPresent(object, path, "controllerPadding", [&](const Json& v, const std::string& p) {
    ReadControllerPadding(v, p, &platform->controllerPadding);
  });
  IfPresent(object, path, "integratedPadding", [&](const Json& v, const std::string& p) {
    ReadIntegratedPadding(v, p, &platform->integratedPadding);
  });
}

// --- PCI tree

struct PciKindEntry {
  PciKind kind;
  const char* name;
};

// Serves both directions: ReadPciKind looks up by name and PciKindName by kind. A new kind needs a
// row here and its name in the message of ReadPciKind, which is written out by hand.
constexpr PciKindEntry kPciKindNames[] = {
    {PciKind::RootPort, "rootPort"},
    {PciKind::SwitchUpstream, "switchUpstream"},
    {PciKind::SwitchDownstream, "switchDownstream"},
    {PciKind::Endpoint, "endpoint"},
    {PciKind::ConventionalBridge, "conventionalBridge"},
};

PciKind ReadPciKind(const Json& value, const std::string& path) {
  if (value.is_string()) {
    for (const PciKindEntry& entry : kPciKindNames) {
      if (value.get_ref<const std::string&>() == entry.name) return entry.kind;
    }
  }
  // Reached both by an unknown name and by a value that is not a string.
  Fail(path,
       "expected one of rootPort, switchUpstream, switchDownstream, endpoint, "
       "conventionalBridge, got " +
           Describe(value));
}

// Declared ahead because the two call each other: a bus reads its nodes, and a node reads the bus
// below it.
void ReadPciBus(const Json& value, const std::string& path, int depth, bool chipsetOnBus,
                std::vector<PciNodeSpec>* nodes);

PciNodeSpec ReadPciNode(const Json& object, const std::string& path, int depth) {
  ExpectObject(object, path,
               {"kind", "device", "function", "hotPlug", "portNumber", "vendorId", "deviceId",
                "name", "children"});
  PciNodeSpec node;
  // Read before the children, whose check depends on it. Kind and device are the only required
  // keys of a node.
  node.kind = ReadPciKind(Require(object, path, "kind"), Child(path, "kind"));
  node.device = static_cast<uint8_t>(
      ReadUnsigned(Require(object, path, "device"), Child(path, "device"), kMaxDevice));
  IfPresent(object, path, "function", [&](const Json& v, const std::string& p) {
    node.function = static_cast<uint8_t>(ReadUnsigned(v, p, kMaxFunction));
  });
  IfPresent(object, path, "hotPlug",
            [&](const Json& v, const std::string& p) { node.hotPlugCapable = ReadBool(v, p); });
  IfPresent(object, path, "portNumber",
            [&](const Json& v, const std::string& p) { node.portNumber = ReadU8(v, p); });
  IfPresent(object, path, "vendorId",
            [&](const Json& v, const std::string& p) { node.vendorId = ReadU16(v, p); });
  IfPresent(object, path, "deviceId",
            [&](const Json& v, const std::string& p) { node.deviceId = ReadU16(v, p); });
  IfPresent(object, path, "name",
            [&](const Json& v, const std::string& p) { node.name = ReadString(v, p); });
  IfPresent(object, path, "children", [&](const Json& v, const std::string& p) {
    // The key itself is the fault, so even an empty children array is refused on an endpoint.
    if (node.kind == PciKind::Endpoint) Fail(p, "an endpoint has no bus below it");
    // The chipset's function sits on the top bus of root bridge 0 alone, so device 31 function 0
    // is free on any bus below a bridge.
    ReadPciBus(v, p, depth + 1, false, &node.children);
  });
  return node;
}

// The functions of one bus: each device and function at most once.
void ReadPciBus(const Json& value, const std::string& path, int depth, bool chipsetOnBus,
                std::vector<PciNodeSpec>* nodes) {
  // Root buses have depth 1, so 64 nested buses are accepted and the 65th is refused. The test
  // comes before any element is read, which bounds the recursion and so the stack it takes.
  if (depth > kMaxPciDepth) {
    Fail(path, "the hierarchy is deeper than " + std::to_string(kMaxPciDepth) + " levels");
  }
  ExpectArray(value, path);
  for (size_t i = 0; i < value.size(); ++i) {
    std::string elementPath = Index(path, i);
    // Reads the node's whole subtree first, so a fault among its children is reported before a
    // clash of its own device and function.
    PciNodeSpec node = ReadPciNode(value[i], elementPath, depth);
    if (chipsetOnBus && node.device == kChipsetDevice && node.function == kChipsetFunction) {
      Fail(elementPath,
           "device 31 function 0 is the chipset's function (set chipset.present to false "
           "to place another function there)");
    }
    // Each element that passes is appended, and nodes starts out empty, so position j in nodes is
    // also position j in the file's array. The message relies on this to name the earlier
    // function.
    for (size_t j = 0; j < nodes->size(); ++j) {
      const PciNodeSpec& other = (*nodes)[j];
      if (other.device == node.device && other.function == node.function) {
        Fail(elementPath, "device " + std::to_string(node.device) + " function " +
                              std::to_string(node.function) + " is already used by " +
                              Index(path, j));
      }
    }
    nodes->push_back(std::move(node));
  }
}

void ReadPci(const Json& object, const std::string& path, PlatformSpec* platform) {
  ExpectObject(object, path, {"rootBridge0", "rootBridge1"});
  // chipset.present must have its final value by now, as it decides whether device 31 function 0
  // is taken on this bus. Root bridge 1 has no such reservation.
  IfPresent(object, path, "rootBridge0", [&](const Json& v, const std::string& p) {
    ReadPciBus(v, p, 1, platform->chipset.present, &platform->rootBridges[0]);
  });
  IfPresent(object, path, "rootBridge1", [&](const Json& v, const std::string& p) {
    ReadPciBus(v, p, 1, false, &platform->rootBridges[1]);
  });
}

void ReadPlatform(const Json& root, PlatformSpec* platform) {
  // Fails with an empty path, so the error line goes straight from the source name to the message.
  if (!root.is_object()) Fail("", "expected an object at the top, got " + Describe(root));
  ExpectObject(root, "",
               {"name", "description", "chipset", "variables", "hobs", "protocols", "pci"});
  // Sections are read in a fixed order, whatever their order in the file: the
  // PCI tree is checked against the chipset's function.
  IfPresent(root, "", "name",
            [&](const Json& v, const std::string& p) { platform->name = ReadString(v, p); });
  // Checked to be a string and then dropped: the text is for people reading the file and does not
  // reach PlatformSpec.
  IfPresent(root, "", "description", ReadString);
  IfPresent(root, "", "chipset",
            [&](const Json& v, const std::string& p) { ReadChipset(v, p, &platform->chipset); });
  IfPresent(root, "", "variables",
            [&](const Json& v, const std::string& p) { ReadVariables(v, p, platform); });
  IfPresent(root, "", "hobs",
            [&](const Json& v, const std::string& p) { ReadHobs(v, p, platform); });
  IfPresent(root, "", "protocols",
            [&](const Json& v, const std::string& p) { ReadProtocols(v, p, platform); });
  IfPresent(root, "", "pci", [&](const Json& v, const std::string& p) { ReadPci(v, p, platform); });
}

// Finds the first key that an object gives twice (JSON allows it; the parser
// keeps the last, which would silently drop the first).
class DuplicateKeyFinder {
 public:
  // Called by the JSON parser at each step of the parse. frames_ mirrors the containers open at
  // that moment, so the path of a repeated key can be told while both copies are still seen.
  bool operator()(int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        frames_.push_back(Frame{false, 0, {}, {}});
        break;
      case Json::parse_event_t::array_start:
        frames_.push_back(Frame{true, 0, {}, {}});
        break;
      case Json::parse_event_t::key: {
        // A key event comes only inside an object, after its object_start, so there is a frame and
        // it belongs to that object.
        Frame& frame = frames_.back();
        frame.key = parsed.get<std::string>();
        // insert reports false in second when the key is already in the set. Later duplicates do
        // not replace the path, so the error names the first in file order.
        if (!frame.keys.insert(frame.key).second && duplicatePath_.empty()) {
          duplicatePath_ = CurrentPath();
        }
        break;
      }
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        // The closed container's frame goes first, so that ElementDone then counts the container
        // as an element of its parent.
        frames_.pop_back();
        ElementDone();
        break;
      case Json::parse_event_t::value:
        ElementDone();
        break;
    }
    // Returning false would make the parser discard the value; this class only watches.
    return true;
  }

  const std::string& duplicatePath() const { return duplicatePath_; }

 private:
  // index and key tell where the parse is within the container: index is used for an array and
  // counts the finished elements, key is the latest key of an object. keys holds every key the
  // object has given so far.
  struct Frame {
    bool array;
    size_t index;
    std::string key;
    std::set<std::string> keys;
  };

  void ElementDone() {
    // After the top-level value closes there is no frame left, hence the empty test. Objects need
    // no count, as their next key event moves them on.
    if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
  }

  std::string CurrentPath() const {
    std::string path;
    // Runs from the outermost container inwards. For a second "kind" in the second node of root
    // bridge 0, the frames add "pci", "rootBridge0", index 1 and "kind", giving
    // "pci.rootBridge0[1].kind".
    for (const Frame& frame : frames_) {
      path = frame.array ? Index(path, frame.index) : Child(path, frame.key);
    }
    return path;
  }

  std::vector<Frame> frames_;
  std::string duplicatePath_;
};

std::string WithoutExceptionPrefix(const std::string& message) {
  // nlohmann's messages begin "[json.exception.parse_error.101] ".
  size_t end = message.find("] ");
  // rfind with position 0 only tests whether the message begins with the prefix. The 2 skips "] ",
  // and a message of another form is returned unchanged.
  return message.rfind("[json.exception.", 0) == 0 && end != std::string::npos
             ? message.substr(end + 2)
             : message;
}

}  // namespace

const char* PciKindName(PciKind kind) {
  for (const PciKindEntry& entry : kPciKindNames) {
    if (entry.kind == kind) return entry.name;
  }
  // Reached only by a value that has no row in the table.
  return "endpoint";
}

// Returns true with *platform filled, or false with one line in *error. After a false, *platform
// is not to be used: it may be unchanged, or hold the sections read before the fault.
bool ParsePlatformText(const std::string& text, const std::string& sourceName,
                       PlatformSpec* platform, std::string* error) {
  try {
    DuplicateKeyFinder duplicates;
    // std::ref is needed because the parser takes its callback by value. Without it a copy would
    // gather the duplicates and the finder above would stay empty.
    Json root = Json::parse(text, std::ref(duplicates));
    if (!duplicates.duplicatePath().empty()) {
      *error = sourceName + ": " + duplicates.duplicatePath() + ": key given twice";
      // Returns before *platform is touched, as do faults in the JSON syntax.
      return false;
    }
    *platform = PlatformSpec{};
    // Needs the fresh PlatformSpec{} set above: keys not given keep what is there, and lists such
    // as raw entries and PCI nodes are appended to.
    ReadPlatform(root, platform);
    return true;
  } catch (const PlatformFileError& e) {
    *error = sourceName + ": " + (e.path.empty() ? "" : e.path + ": ") + e.message;
  } catch (const Json::parse_error& e) {
    *error = sourceName + ": not valid JSON: " + WithoutExceptionPrefix(e.what());
  } catch (const std::exception& e) {
    *error = sourceName + ": cannot be read: " + WithoutExceptionPrefix(e.what());
  } catch (...) {
    *error = sourceName + ": cannot be read";
  }
  return false;
}

bool LoadPlatformFile(const std::string& path, PlatformSpec* platform, std::string* error) {
  try {
    std::error_code code;
    // Tested first because on some systems a directory can be opened like a file and fails only
    // when read. The overload with an error code does not throw; if the test itself fails, the
    // later steps report the problem.
    if (std::filesystem::is_directory(path, code)) {
      *error = path + ": is a directory, not a platform file";
      return false;
    }
    std::uintmax_t size = std::filesystem::file_size(path, code);
    // A failed size query, as for a file that does not exist, is passed over here so that the open
    // below can report the reason. A file of exactly 16 MiB is still accepted.
    if (!code && size > kMaxFileBytes) {
      *error = path + ": larger than " + std::to_string(kMaxFileBytes >> 20) +
               " MiB, not a platform file";
      return false;
    }
    // Binary mode hands the parser the bytes as they are, without line-end conversion.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      *error = path + ": cannot be opened (" + std::strerror(errno) + ")";
      return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
      *error = path + ": cannot be read (" + std::strerror(errno) + ")";
      return false;
    }
    // The path serves as the source name, so faults in the content begin with it just like the
    // errors above. An empty file also ends here, as text that is not valid JSON.
    return ParsePlatformText(text.str(), path, platform, error);
  } catch (const std::exception& e) {
    *error = path + ": cannot be read (" + e.what() + ")";
  } catch (...) {
    *error = path + ": cannot be read";
  }
  return false;
}
