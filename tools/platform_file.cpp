// Reading and writing platform files. Every value is checked where it is read
// and a fault is reported with the key path that leads to it, so that a
// mistyped file is one clear line, never a crash or a silently ignored key.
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

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

constexpr std::uintmax_t kMaxFileBytes = 16u << 20;  // far beyond any real platform
constexpr uint32_t kMaxVariableSize = 65536;
// A HOB's length is 16 bits and includes the 24-byte GUID-HOB header.
constexpr size_t kGuidHobHeaderBytes = 24;
constexpr size_t kMaxGuidHobData = 0xFFFF - kGuidHobHeaderBytes;
// Bus numbers run to 255, so no real hierarchy is deeper than this.
constexpr int kMaxPciDepth = 64;
constexpr uint8_t kMaxDevice = 31;
constexpr uint8_t kMaxFunction = 7;
constexpr uint8_t kChipsetDevice = 31;
constexpr uint8_t kChipsetFunction = 0;
constexpr size_t kShownTextLength = 40;
constexpr size_t kMaxHexDigits = 16;
constexpr int kPortsPerFunctionRegister = 4;
constexpr int kFunctionFieldBits = 4;
constexpr uint32_t kFunctionFieldMask = 0xF;
constexpr uint16_t kDefaultVendorId = 0x8086;
constexpr size_t kLineWidth = 100;  // of written platform files

// ---------------------------------------------------------------------------
// Reading

struct PlatformFileError {
  std::string path;
  std::string message;
};

[[noreturn]] void Fail(const std::string& path, const std::string& message) {
  throw PlatformFileError{path, message};
}

std::string Child(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}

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
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  return value.dump();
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
  if (!value.is_object()) Fail(path, "expected an object, got " + Describe(value));
  for (const auto& item : value.items()) {
    bool known =
        std::any_of(keys.begin(), keys.end(), [&](const char* key) { return item.key() == key; });
    if (!known)
      Fail(Child(path, item.key()), "unknown key (expected one of " + JoinKeys(keys) + ")");
  }
  return value;
}

const Json* Find(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const Json& Require(const Json& object, const std::string& path, const char* key) {
  const Json* value = Find(object, key);
  if (value == nullptr) Fail(Child(path, key), "required key is missing");
  return *value;
}

// "0x" followed by 1 to 16 hexadecimal digits.
bool ParseHexNumber(const std::string& text, uint64_t* value) {
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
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
    result = (result << 4) | digit;
  }
  *value = result;
  return true;
}

// An integer 0..max, given as a JSON number or a "0x..." string.
uint64_t ReadUnsigned(const Json& value, const std::string& path, uint64_t max,
                      const char* expected = nullptr) {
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

uint8_t ReadU8(const Json& value, const std::string& path) {
  return static_cast<uint8_t>(ReadUnsigned(value, path, 0xFF));
}

uint16_t ReadU16(const Json& value, const std::string& path) {
  return static_cast<uint16_t>(ReadUnsigned(value, path, 0xFFFF));
}

uint32_t ReadU32(const Json& value, const std::string& path) {
  return static_cast<uint32_t>(ReadUnsigned(value, path, 0xFFFFFFFF));
}

bool ReadBool(const Json& value, const std::string& path) {
  if (!value.is_boolean()) Fail(path, "expected true or false, got " + Describe(value));
  return value.get<bool>();
}

// A switch byte: true (1), false (0), or the byte itself.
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

// Fills the first elements of *out from a JSON array of at most N elements;
// elements not given keep their values.
template <typename T, size_t N, typename ReadElement>
void ReadArray(const Json& value, const std::string& path, std::array<T, N>* out,
               ReadElement readElement) {
  if (!value.is_array()) {
    Fail(path,
         "expected an array of at most " + std::to_string(N) + " elements, got " + Describe(value));
  }
  if (value.size() > N) {
    Fail(path, "expected at most " + std::to_string(N) + " elements, got " +
                   std::to_string(value.size()));
  }
  for (size_t i = 0; i < value.size(); ++i) (*out)[i] = readElement(value[i], Index(path, i));
}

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
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    int high = HexDigitValue(text[i]);
    int low = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
    if (high < 0 || low < 0) Fail(path, expected + Describe(value));
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    i += 2;
  }
  return bytes;
}

// The registry form XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX.
EFI_GUID ReadGuid(const Json& value, const std::string& path) {
  const char* expected = "expected a GUID like 74A81EAA-033C-4783-BE2B-848574A697B7, got ";
  if (!value.is_string()) Fail(path, expected + Describe(value));
  const std::string& text = value.get_ref<const std::string&>();
  constexpr size_t kGuidTextLength = 36;
  constexpr size_t kDashes[] = {8, 13, 18, 23};
  bool ok = text.size() == kGuidTextLength;
  std::vector<uint8_t> digits;  // the 32 nibbles in text order
  for (size_t i = 0; ok && i < text.size(); ++i) {
    bool dashPlace = std::find(std::begin(kDashes), std::end(kDashes), i) != std::end(kDashes);
    if (dashPlace) {
      ok = text[i] == '-';
    } else {
      int digit = HexDigitValue(text[i]);
      ok = digit >= 0;
      digits.push_back(static_cast<uint8_t>(digit));
    }
  }
  if (!ok) Fail(path, expected + Describe(value));
  auto field = [&](size_t first, size_t count) {
    uint64_t result = 0;
    for (size_t i = 0; i < count; ++i) result = result << 4 | digits[first + i];
    return result;
  };
  EFI_GUID guid{};
  guid.Data1 = static_cast<uint32_t>(field(0, 8));
  guid.Data2 = static_cast<uint16_t>(field(8, 4));
  guid.Data3 = static_cast<uint16_t>(field(12, 4));
  for (size_t i = 0; i < 8; ++i) guid.Data4[i] = static_cast<uint8_t>(field(16 + 2 * i, 2));
  return guid;
}

// Calls read with the value of key when the object has it.
template <typename Read>
void IfPresent(const Json& object, const std::string& path, const char* key, Read read) {
  if (const Json* value = Find(object, key)) read(*value, Child(path, key));
}

// --- chipset

void SetRootPortFunction(ChipsetSpec* chipset, size_t index, uint8_t function) {
  uint32_t& reg = chipset->rootPortFunctionRegister[index / kPortsPerFunctionRegister];
  int shift = static_cast<int>(index % kPortsPerFunctionRegister) * kFunctionFieldBits;
  reg = (reg & ~(kFunctionFieldMask << shift)) | (uint32_t{function} << shift);
}

void ReadChipset(const Json& object, const std::string& path, ChipsetSpec* chipset) {
  ExpectObject(object, path, {"deviceId", "present", "rootPortFunctions", "functionRegisters"});
  IfPresent(object, path, "deviceId",
            [&](const Json& v, const std::string& p) { chipset->deviceId = ReadU16(v, p); });
  IfPresent(object, path, "present",
            [&](const Json& v, const std::string& p) { chipset->present = ReadBool(v, p); });
  if (Find(object, "rootPortFunctions") && Find(object, "functionRegisters")) {
    Fail(Child(path, "functionRegisters"),
         "give either rootPortFunctions or functionRegisters, not both");
  }
  IfPresent(object, path, "rootPortFunctions", [&](const Json& v, const std::string& p) {
    constexpr size_t kPorts = 24;
    std::array<int, kPorts> functions;
    functions.fill(-1);
    ReadArray(v, p, &functions, [](const Json& element, const std::string& elementPath) {
      return static_cast<int>(ReadUnsigned(element, elementPath, kMaxFunction));
    });
    for (size_t i = 0; i < kPorts; ++i) {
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
    if (uint64_t{bytes.offset} + bytes.bytes.size() > size) {
      Fail(elementPath, std::to_string(bytes.bytes.size()) + " bytes at offset " +
                            std::to_string(bytes.offset) + " run past the size of " +
                            std::to_string(size) + " bytes");
    }
    raw->push_back(std::move(bytes));
  }
}

// The keys every variable has: present (true when the object is given), size
// and raw, the last checked against the size.
template <typename Variable>
void ReadVariableFrame(const Json& object, const std::string& path, Variable* variable) {
  variable->present = true;
  IfPresent(object, path, "present",
            [&](const Json& v, const std::string& p) { variable->present = ReadBool(v, p); });
  IfPresent(object, path, "size", [&](const Json& v, const std::string& p) {
    variable->size = static_cast<uint32_t>(ReadUnsigned(v, p, kMaxVariableSize));
  });
  IfPresent(object, path, "raw", [&](const Json& v, const std::string& p) {
    ReadRawBytes(v, p, variable->size, &variable->raw);
  });
}

void ReadPchSetup(const Json& object, const std::string& path, PchSetupSpec* pch) {
  ExpectObject(object, path,
               {"present", "size", "rootPortHotPlug", "portBusCount", "portMemSizeMb",
                "portIoSizeKb", "raw"});
  ReadVariableFrame(object, path, pch);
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

HandOffControllerSpec ReadHandOffController(const Json& object, const std::string& path) {
  ExpectObject(object, path, {"present", "portKind", "rootPortNumber"});
  HandOffControllerSpec controller;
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
    hob.name = ReadGuid(Require(element, elementPath, "guid"), Child(elementPath, "guid"));
    IfPresent(element, elementPath, "data",
              [&](const Json& v, const std::string& p) { hob.data = ReadHexBytes(v, p); });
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
  Fail(path,
       "expected one of rootPort, switchUpstream, switchDownstream, endpoint, "
       "conventionalBridge, got " +
           Describe(value));
}

void ReadPciBus(const Json& value, const std::string& path, int depth, bool chipsetOnBus,
                std::vector<PciNodeSpec>* nodes);

PciNodeSpec ReadPciNode(const Json& object, const std::string& path, int depth) {
  ExpectObject(object, path,
               {"kind", "device", "function", "hotPlug", "portNumber", "vendorId", "deviceId",
                "name", "children"});
  PciNodeSpec node;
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
    if (node.kind == PciKind::Endpoint) Fail(p, "an endpoint has no bus below it");
    ReadPciBus(v, p, depth + 1, false, &node.children);
  });
  return node;
}

// The functions of one bus: each device and function at most once.
void ReadPciBus(const Json& value, const std::string& path, int depth, bool chipsetOnBus,
                std::vector<PciNodeSpec>* nodes) {
  if (depth > kMaxPciDepth) {
    Fail(path, "the hierarchy is deeper than " + std::to_string(kMaxPciDepth) + " levels");
  }
  ExpectArray(value, path);
  for (size_t i = 0; i < value.size(); ++i) {
    std::string elementPath = Index(path, i);
    PciNodeSpec node = ReadPciNode(value[i], elementPath, depth);
    if (chipsetOnBus && node.device == kChipsetDevice && node.function == kChipsetFunction) {
      Fail(elementPath,
           "device 31 function 0 is the chipset's function (set chipset.present to false "
           "to place another function there)");
    }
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
  IfPresent(object, path, "rootBridge0", [&](const Json& v, const std::string& p) {
    ReadPciBus(v, p, 1, platform->chipset.present, &platform->rootBridges[0]);
  });
  IfPresent(object, path, "rootBridge1", [&](const Json& v, const std::string& p) {
    ReadPciBus(v, p, 1, false, &platform->rootBridges[1]);
  });
}

void ReadPlatform(const Json& root, PlatformSpec* platform) {
  if (!root.is_object()) Fail("", "expected an object at the top, got " + Describe(root));
  ExpectObject(root, "",
               {"name", "description", "chipset", "variables", "hobs", "protocols", "pci"});
  // Sections are read in a fixed order, whatever their order in the file: the
  // PCI tree is checked against the chipset's function.
  IfPresent(root, "", "name",
            [&](const Json& v, const std::string& p) { platform->name = ReadString(v, p); });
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
  bool operator()(int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        frames_.push_back(Frame{false, 0, {}, {}});
        break;
      case Json::parse_event_t::array_start:
        frames_.push_back(Frame{true, 0, {}, {}});
        break;
      case Json::parse_event_t::key: {
        Frame& frame = frames_.back();
        frame.key = parsed.get<std::string>();
        if (!frame.keys.insert(frame.key).second && duplicatePath_.empty()) {
          duplicatePath_ = CurrentPath();
        }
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

  const std::string& duplicatePath() const { return duplicatePath_; }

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

  std::string CurrentPath() const {
    std::string path;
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
  return message.rfind("[json.exception.", 0) == 0 && end != std::string::npos
             ? message.substr(end + 2)
             : message;
}

// ---------------------------------------------------------------------------
// Writing

std::string Hex(uint64_t value, int digits) {
  std::ostringstream text;
  text << "0x" << std::uppercase << std::hex;
  text.width(digits);
  text.fill('0');
  text << value;
  return text.str();
}

std::string GuidText(const EFI_GUID& guid) {
  std::string text = Hex(guid.Data1, 8).substr(2) + "-" + Hex(guid.Data2, 4).substr(2) + "-" +
                     Hex(guid.Data3, 4).substr(2) + "-";
  for (size_t i = 0; i < 8; ++i) {
    if (i == 2) text += "-";
    text += Hex(guid.Data4[i], 2).substr(2);
  }
  return text;
}

std::string HexBytesText(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (uint8_t byte : bytes) text += Hex(byte, 2).substr(2);
  return text;
}

// The array without its trailing elements equal to their defaults; empty when
// every element is a default.
template <typename T, size_t N>
OrderedJson TrimmedArray(const std::array<T, N>& values, const std::array<T, N>& defaults) {
  size_t length = N;
  while (length > 0 && values[length - 1] == defaults[length - 1]) --length;
  OrderedJson array = OrderedJson::array();
  for (size_t i = 0; i < length; ++i) array.push_back(values[i]);
  return array;
}

template <typename T, size_t N>
void PutArray(OrderedJson* object, const char* key, const std::array<T, N>& values,
              const std::array<T, N>& defaults = {}) {
  OrderedJson array = TrimmedArray(values, defaults);
  if (!array.empty()) (*object)[key] = std::move(array);
}

template <typename T>
void PutIfChanged(OrderedJson* object, const char* key, const T& value, const T& defaultValue) {
  if (!(value == defaultValue)) (*object)[key] = value;
}

// A section whose presence its being given implies: omitted when absent and
// default, {"present": false, ...} when absent with values, else its values.
void PutSection(OrderedJson* parent, const char* key, bool present, OrderedJson values) {
  if (!present && values.empty()) return;
  OrderedJson section = OrderedJson::object();
  if (!present) section["present"] = false;
  for (auto& item : values.items()) section[item.key()] = item.value();
  (*parent)[key] = std::move(section);
}

OrderedJson RawJson(const std::vector<RawBytesSpec>& raw) {
  OrderedJson array = OrderedJson::array();
  for (const RawBytesSpec& bytes : raw) {
    array.push_back(OrderedJson{{"offset", bytes.offset}, {"bytes", HexBytesText(bytes.bytes)}});
  }
  return array;
}

template <typename Variable>
void PutVariableFrame(OrderedJson* object, const Variable& variable, uint32_t defaultSize) {
  PutIfChanged(object, "size", variable.size, defaultSize);
}

OrderedJson ChipsetJson(const ChipsetSpec& chipset) {
  const ChipsetSpec defaults;
  OrderedJson object = OrderedJson::object();
  if (chipset.deviceId != defaults.deviceId) object["deviceId"] = Hex(chipset.deviceId, 4);
  if (!chipset.present) object["present"] = false;
  // The registers as 24 function numbers when they hold nothing else.
  bool plainFunctions = true;
  std::array<uint8_t, 24> functions{};
  std::array<uint8_t, 24> defaultFunctions{};
  for (size_t i = 0; i < functions.size(); ++i) {
    size_t reg = i / kPortsPerFunctionRegister;
    int shift = static_cast<int>(i % kPortsPerFunctionRegister) * kFunctionFieldBits;
    functions[i] =
        static_cast<uint8_t>(chipset.rootPortFunctionRegister[reg] >> shift & kFunctionFieldMask);
    defaultFunctions[i] =
        static_cast<uint8_t>(defaults.rootPortFunctionRegister[reg] >> shift & kFunctionFieldMask);
    if (functions[i] > kMaxFunction) plainFunctions = false;
  }
  for (uint32_t reg : chipset.rootPortFunctionRegister) {
    if (reg >> (kPortsPerFunctionRegister * kFunctionFieldBits) != 0) plainFunctions = false;
  }
  if (plainFunctions) {
    PutArray(&object, "rootPortFunctions", functions, defaultFunctions);
  } else {
    OrderedJson registers = OrderedJson::array();
    for (uint32_t reg : chipset.rootPortFunctionRegister) registers.push_back(Hex(reg, 8));
    object["functionRegisters"] = std::move(registers);
  }
  return object;
}

OrderedJson VariablesJson(const PlatformSpec& platform) {
  OrderedJson variables = OrderedJson::object();
  {
    const PchSetupSpec& pch = platform.pchSetup;
    OrderedJson values = OrderedJson::object();
    PutVariableFrame(&values, pch, PchSetupSpec{}.size);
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
  if (!platform.hobListPresent) hobs["present"] = false;
  {
    const IntegratedPortConfigHobSpec& hob = platform.integratedPortConfigHob;
    OrderedJson values = OrderedJson::object();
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
    auto isDefault = [](const HandOffControllerSpec& c) {
      return c.present == 0 && c.portKind == 0 && c.rootPortNumber == 0;
    };
    while (length > 0 && isDefault(hob.controllers[length - 1])) --length;
    if (length > 0) {
      OrderedJson controllers = OrderedJson::array();
      for (size_t i = 0; i < length; ++i) {
        const HandOffControllerSpec& c = hob.controllers[i];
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
  if (!platform.extraHobs.empty()) {
    OrderedJson extra = OrderedJson::array();
    for (const GuidHobSpec& hob : platform.extraHobs) {
      extra.push_back(OrderedJson{{"guid", GuidText(hob.name)}, {"data", HexBytesText(hob.data)}});
    }
    hobs["extra"] = std::move(extra);
  }
  return hobs;
}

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
  size_t length = N;
  while (length > 0 && isDefault(records[length - 1])) --length;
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
  object["kind"] = PciKindName(node.kind);
  object["device"] = node.device;
  PutIfChanged(&object, "function", node.function, defaults.function);
  if (node.hotPlugCapable) object["hotPlug"] = true;
  PutIfChanged(&object, "portNumber", node.portNumber, defaults.portNumber);
  if (node.vendorId != kDefaultVendorId) object["vendorId"] = Hex(node.vendorId, 4);
  if (node.deviceId != defaults.deviceId) object["deviceId"] = Hex(node.deviceId, 4);
  if (!node.name.empty()) object["name"] = node.name;
  if (!node.children.empty()) {
    OrderedJson children = OrderedJson::array();
    for (const PciNodeSpec& child : node.children) children.push_back(PciNodeJson(child));
    object["children"] = std::move(children);
  }
  return object;
}

OrderedJson PciJson(const PlatformSpec& platform) {
  OrderedJson pci = OrderedJson::object();
  for (size_t bridge = 0; bridge < platform.rootBridges.size(); ++bridge) {
    if (platform.rootBridges[bridge].empty()) continue;
    OrderedJson nodes = OrderedJson::array();
    for (const PciNodeSpec& node : platform.rootBridges[bridge]) nodes.push_back(PciNodeJson(node));
    pci["rootBridge" + std::to_string(bridge)] = std::move(nodes);
  }
  return pci;
}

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

const char* PciKindName(PciKind kind) {
  for (const PciKindEntry& entry : kPciKindNames) {
    if (entry.kind == kind) return entry.name;
  }
  return "endpoint";
}

bool ParsePlatformText(const std::string& text, const std::string& sourceName,
                       PlatformSpec* platform, std::string* error) {
  try {
    DuplicateKeyFinder duplicates;
    Json root = Json::parse(text, std::ref(duplicates));
    if (!duplicates.duplicatePath().empty()) {
      *error = sourceName + ": " + duplicates.duplicatePath() + ": key given twice";
      return false;
    }
    *platform = PlatformSpec{};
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
    if (std::filesystem::is_directory(path, code)) {
      *error = path + ": is a directory, not a platform file";
      return false;
    }
    std::uintmax_t size = std::filesystem::file_size(path, code);
    if (!code && size > kMaxFileBytes) {
      *error = path + ": larger than " + std::to_string(kMaxFileBytes >> 20) +
               " MiB, not a platform file";
      return false;
    }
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
    return ParsePlatformText(text.str(), path, platform, error);
  } catch (const std::exception& e) {
    *error = path + ": cannot be read (" + e.what() + ")";
  } catch (...) {
    *error = path + ": cannot be read";
  }
  return false;
}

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
