// The machinery of the platform-file schema. A section of a platform file is
// a table of field rows; each row holds its key, the form of its value (a
// codec) and where in the platform the value goes. One reader, one writer and
// the key tables of docs/platform-format.md all walk the same rows, so a key
// is written down once. The rows themselves are in platform_file_schema.cpp.
//
// A codec is a type with
//   using Value = ...;   the C++ type it fills
//   static void Read(const Json&, const std::string& path, Value*, Reading&);
//   static std::optional<OrderedJson> Write(const Value& value,
//                                           const Value& reference, bool always);
//     the value as the file gives it, or nothing when it equals reference
//     (what the value is when the file leaves it out) and always is false;
//   static std::string Type(TypeForm);   its name in the format document;
//   static void Tables(std::vector<KeyTable>*);   the key tables below it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sim/platform/platform.h"
#include "tools/platform/platform_file_json.h"
#include "tools/text/guid_text.h"
#include "tools/text/hex_text.h"

namespace platform_file {

// What a reader carries down the sections.
struct Reading {
  int depth = 0;  // of the PCI bus being read; the root buses are 1
};

// How the format document names a value's form.
enum class TypeForm {
  kOne,    // "integer 0..255"
  kMany,   // "integers 0..255", after "up to 4"
  kShort,  // "0..255", inside the inline form of an object
};

// The key table of one section as the format document shows it.
struct KeyTable {
  std::string title;
  std::vector<std::pair<std::string, std::string>> keys;  // key and type, in table order
};

// A number a key path names, typed as its row gives it: where it lies below
// the record the path starts from, its width, its range and its unit.
struct NumberAt {
  std::string type;       // as the format document gives it
  const char* unit = "";  // what one step of it is ("MiB", "buses"), "" for a count or a switch
  uint64_t max = 0;
  size_t width = 0;  // bytes of the integer; 0 for a boolean
  std::function<void*(void*)> locate = [](void* record) { return record; };
};

template <typename Record>
struct FieldRow {
  const char* key;
  std::string (*type)(TypeForm form);
  void (*read)(const Json& value, const std::string& path, Record* record, Reading& reading);
  std::optional<OrderedJson> (*write)(const Record& record, const Record& reference, bool always);
  void (*tables)(std::vector<KeyTable>* tables);
  // Set on the presence row only: what giving the section's object implies.
  void (*given)(Record* record) = nullptr;
  bool required = false;           // an error when missing; always written
  const char* excludes = nullptr;  // a key that may not be given together with this one
  // The type of the value at rest below this key ("[0].present"), "" when
  // none is there; null for a value that holds no keys a path can name.
  std::string (*typeAt)(const std::string& rest) = nullptr;
  // The number at rest below this key (rest empty: the key's own value);
  // false when no number is there. Null for a value that holds none.
  bool (*numberAt)(const std::string& rest, NumberAt* out) = nullptr;
  const char* unit = nullptr;  // of the number (or the numbers of an array) at this key
};

enum class Writing {
  kChangedFields,  // only the fields that differ from an empty object's
  kEveryField,     // a record whose amounts read best together (presence still only when off)
};

template <typename R>
struct Section {
  using Record = R;
  const char* title;  // heading of its key table; null when its inline form shows its keys
  const FieldRow<Record>* rows;
  size_t rowCount;
  const char* plural;  // what the document calls several ("padding records"), or null
  Writing writing;

  const FieldRow<Record>* begin() const { return rows; }
  const FieldRow<Record>* end() const { return rows + rowCount; }
};

template <typename Record, size_t N>
constexpr Section<Record> MakeSection(const char* title, const FieldRow<Record> (&rows)[N],
                                      const char* plural = nullptr,
                                      Writing writing = Writing::kChangedFields) {
  return Section<Record>{title, rows, N, plural, writing};
}

// --- walking a section

template <typename Record>
std::string KeyList(const Section<Record>& section) {
  std::string list;
  for (const FieldRow<Record>& row : section) {
    list += (list.empty() ? "" : ", ") + std::string(row.key);
  }
  return list;
}

// The record as an empty object of the section reads: defaults, and present.
template <typename Record>
Record GivenDefaults(const Section<Record>& section) {
  Record record{};
  for (const FieldRow<Record>& row : section) {
    if (row.given) row.given(&record);
  }
  return record;
}

// Reads the object value into *record: unknown keys first, then every key
// in table order, whatever the file's order, so that later keys can be
// checked against earlier ones. Fields not given keep their values.
template <typename Record>
void ReadObject(const Section<Record>& section, const Json& value, const std::string& path,
                Record* record, Reading& reading) {
  if (!value.is_object()) Fail(path, "expected an object, got " + Describe(value));
  for (const auto& item : value.items()) {
    bool known = false;
    for (const FieldRow<Record>& row : section) known = known || item.key() == row.key;
    if (!known) {
      Fail(Child(path, ShownKey(item.key())),
           "unknown key (expected one of " + KeyList(section) + ")");
    }
  }
  for (const FieldRow<Record>& row : section) {
    if (row.given) row.given(record);
  }
  for (const FieldRow<Record>& row : section) {
    if (row.excludes && value.contains(row.key) && value.contains(row.excludes)) {
      Fail(Child(path, row.excludes),
           std::string("give either ") + row.key + " or " + row.excludes + ", not both");
    }
    auto found = value.find(row.key);
    if (found == value.end()) {
      if (row.required) Fail(Child(path, row.key), "required key is missing");
      continue;
    }
    row.read(*found, Child(path, row.key), record, reading);
  }
}

// The record as an object of the section, in table order, leaving out what
// an empty object would give anyway.
template <typename Record>
OrderedJson WriteObject(const Section<Record>& section, const Record& record) {
  const Record reference = GivenDefaults(section);
  OrderedJson object = OrderedJson::object();
  for (const FieldRow<Record>& row : section) {
    bool always = row.required || (section.writing == Writing::kEveryField && !row.given);
    if (std::optional<OrderedJson> value = row.write(record, reference, always)) {
      object[row.key] = std::move(*value);
    }
  }
  return object;
}

// The section's keys written inline, `{"offset": 0..65536, "bytes": hex}`.
template <typename Record>
std::string InlineForm(const Section<Record>& section) {
  std::string form;
  for (const FieldRow<Record>& row : section) {
    form += (form.empty() ? "{\"" : ", \"") + std::string(row.key) +
            "\": " + row.type(TypeForm::kShort);
  }
  return form + "}";
}

// Adds the key table of the section, once, and those of the sections below.
template <typename Record>
void AddKeyTables(const Section<Record>& section, std::vector<KeyTable>* tables) {
  if (section.title != nullptr) {
    for (const KeyTable& table : *tables) {
      if (table.title == section.title) return;
    }
    KeyTable table{section.title, {}};
    for (const FieldRow<Record>& row : section) {
      table.keys.emplace_back(row.key, row.type(TypeForm::kOne));
    }
    tables->push_back(std::move(table));
  }
  for (const FieldRow<Record>& row : section) row.tables(tables);
}

// The index at the start of rest ("[3]..."): false unless rest starts with
// one; *next is where the rest after it begins.
inline bool PathIndex(const std::string& rest, size_t* index, size_t* next) {
  constexpr size_t kMaxDigits = 9;
  size_t close = rest.find(']');
  if (rest.empty() || rest[0] != '[' || close == std::string::npos || close == 1 ||
      close > kMaxDigits + 1) {
    return false;
  }
  *index = 0;
  for (size_t i = 1; i < close; ++i) {
    if (rest[i] < '0' || rest[i] > '9') return false;
    *index = *index * 10 + static_cast<size_t>(rest[i] - '0');
  }
  *next = close + 1;
  return true;
}

// The type the format document gives the value at path below the section
// ("busCount", "records[0].busCount"), or "" when no key is there.
template <typename Record>
std::string SectionTypeAt(const Section<Record>& section, const std::string& path) {
  size_t end = path.find_first_of(".[");
  std::string key = path.substr(0, end);
  std::string rest = end == std::string::npos ? "" : path.substr(end);
  for (const FieldRow<Record>& row : section) {
    if (key != row.key) continue;
    if (rest.empty()) return row.type(TypeForm::kOne);
    return row.typeAt != nullptr ? row.typeAt(rest) : "";
  }
  return "";
}

// The number at path below the section ("busCount", "records[0].busCount").
template <typename Record>
bool SectionNumberAt(const Section<Record>& section, const std::string& path, NumberAt* out) {
  size_t end = path.find_first_of(".[");
  std::string key = path.substr(0, end);
  std::string rest = end == std::string::npos ? "" : path.substr(end);
  for (const FieldRow<Record>& row : section) {
    if (key != row.key) continue;
    if (row.numberAt == nullptr || !row.numberAt(rest, out)) return false;
    if (row.unit != nullptr && *out->unit == '\0') out->unit = row.unit;
    return true;
  }
  return false;
}

// --- codecs

// Codecs of numbers give their largest value as kMax.
template <typename Codec, typename = void>
struct HasMax : std::false_type {};
template <typename Codec>
struct HasMax<Codec, std::void_t<decltype(Codec::kMax)>> : std::true_type {};

// "integer " / "integers " / "" before a range.
inline std::string Noun(TypeForm form, const char* one, const char* many) {
  if (form == TypeForm::kShort) return "";
  return std::string(form == TypeForm::kOne ? one : many) + " ";
}

// A value written as one JSON scalar: Codec gives Read, ToJson and Type.
// Values are compared by their written form, which is what the file shows.
template <typename Codec, typename T>
struct Scalar {
  using Value = T;
  static std::optional<OrderedJson> Write(const T& value, const T& reference, bool always) {
    OrderedJson written = Codec::ToJson(value);
    if (!always && written == Codec::ToJson(reference)) return std::nullopt;
    return written;
  }
  static void Tables(std::vector<KeyTable>*) {}
  static std::string TypeAt(const std::string& rest) {
    return rest.empty() ? Codec::Type(TypeForm::kOne) : "";
  }
  static bool NumberAtPath(const std::string& rest, NumberAt* out) {
    if constexpr (HasMax<Codec>::value) {
      if (!rest.empty()) return false;
      out->type = Codec::Type(TypeForm::kOne);
      out->max = Codec::kMax;
      out->width = std::is_same_v<T, bool> ? 0 : sizeof(T);
      return true;
    } else {
      return false;
    }
  }
};

// An integer 0..Max, written as a JSON number.
template <typename T, uint64_t Max = std::numeric_limits<T>::max()>
struct Integer : Scalar<Integer<T, Max>, T> {
  static_assert(Max <= std::numeric_limits<T>::max(), "the range does not fit the field");
  static constexpr uint64_t kMax = Max;
  static void Read(const Json& value, const std::string& path, T* out, Reading&) {
    *out = static_cast<T>(ReadUnsigned(value, path, Max));
  }
  static OrderedJson ToJson(T value) { return value; }
  static std::string Type(TypeForm form) {
    return Noun(form, "integer", "integers") + "0.." + std::to_string(Max);
  }
};

// An identity or a register, written "0x7A80" with every digit of its width.
template <typename T>
struct HexInteger : Scalar<HexInteger<T>, T> {
  static constexpr uint64_t kMax = std::numeric_limits<T>::max();
  static void Read(const Json& value, const std::string& path, T* out, Reading&) {
    *out = static_cast<T>(ReadUnsigned(value, path, std::numeric_limits<T>::max()));
  }
  static OrderedJson ToJson(T value) { return HexText(value, 2 * sizeof(T)); }
  static std::string Type(TypeForm form) {
    return Noun(form, "integer", "integers") + "0.." + HexText(std::numeric_limits<T>::max(), 0);
  }
};

// A byte count (ReadByteSize): written back in hexadecimal, read in any of
// the size notation's forms.
struct ByteSize : Scalar<ByteSize, uint64_t> {
  static void Read(const Json& value, const std::string& path, uint64_t* out, Reading&) {
    *out = ReadByteSize(value, path);
  }
  static OrderedJson ToJson(uint64_t value) { return HexText(value, 16); }
  static std::string Type(TypeForm form) {
    std::string noun = Noun(form, "size", "sizes");
    return noun.empty() ? "size" : noun.substr(0, noun.size() - 1);
  }
};

// A byte the firmware takes as on or off: true, false or the byte itself.
struct Switch : Scalar<Switch, uint8_t> {
  static constexpr uint64_t kMax = 0xFF;
  static void Read(const Json& value, const std::string& path, uint8_t* out, Reading&) {
    *out = ReadSwitch(value, path);
  }
  static OrderedJson ToJson(uint8_t value) { return value; }
  static std::string Type(TypeForm form) { return form == TypeForm::kMany ? "switches" : "switch"; }
};

struct Boolean : Scalar<Boolean, bool> {
  static constexpr uint64_t kMax = 1;
  static void Read(const Json& value, const std::string& path, bool* out, Reading&) {
    *out = ReadBool(value, path);
  }
  static OrderedJson ToJson(bool value) { return value; }
  static std::string Type(TypeForm form) {
    return form == TypeForm::kMany ? "booleans" : "boolean";
  }
};

struct Text : Scalar<Text, std::string> {
  static void Read(const Json& value, const std::string& path, std::string* out, Reading&) {
    *out = ReadString(value, path);
  }
  static OrderedJson ToJson(const std::string& value) { return value; }
  static std::string Type(TypeForm form) { return form == TypeForm::kMany ? "strings" : "string"; }
};

struct HexBytes : Scalar<HexBytes, std::vector<uint8_t>> {
  static void Read(const Json& value, const std::string& path, std::vector<uint8_t>* out,
                   Reading&) {
    *out = ReadHexBytes(value, path);
  }
  static OrderedJson ToJson(const std::vector<uint8_t>& value) {
    return HexBytesText(value.data(), value.size());
  }
  static std::string Type(TypeForm form) { return form == TypeForm::kShort ? "hex" : "hex bytes"; }
};

struct Guid : Scalar<Guid, EFI_GUID> {
  static void Read(const Json& value, const std::string& path, EFI_GUID* out, Reading&) {
    *out = ReadGuid(value, path);
  }
  static OrderedJson ToJson(const EFI_GUID& value) { return GuidText(value); }
  static std::string Type(TypeForm form) { return form == TypeForm::kMany ? "GUIDs" : "GUID"; }
};

// A fixed array of Element values, given as a JSON array of at most N: the
// elements not given keep their values, and the writer leaves out the
// trailing ones that equal their reference.
template <typename Element, size_t N>
struct UpTo {
  using Value = std::array<typename Element::Value, N>;
  static void Read(const Json& value, const std::string& path, Value* out, Reading& reading) {
    if (!value.is_array()) {
      Fail(path, "expected an array of at most " + std::to_string(N) + " elements, got " +
                     Describe(value));
    }
    if (value.size() > N) {
      Fail(path, "expected at most " + std::to_string(N) + " elements, got " +
                     std::to_string(value.size()));
    }
    for (size_t i = 0; i < value.size(); ++i) {
      Element::Read(value[i], Index(path, i), &(*out)[i], reading);
    }
  }
  static std::optional<OrderedJson> Write(const Value& value, const Value& reference, bool always) {
    size_t length = N;
    while (length > 0 && !Element::Write(value[length - 1], reference[length - 1], false)) {
      --length;
    }
    if (length == 0 && !always) return std::nullopt;
    OrderedJson array = OrderedJson::array();
    for (size_t i = 0; i < length; ++i)
      array.push_back(*Element::Write(value[i], reference[i], true));
    return array;
  }
  static std::string Type(TypeForm) {
    return "up to " + std::to_string(N) + " " + Element::Type(TypeForm::kMany);
  }
  static void Tables(std::vector<KeyTable>* tables) { Element::Tables(tables); }
  static std::string TypeAt(const std::string& rest) {
    if (rest.empty()) return Type(TypeForm::kOne);
    size_t index = 0, next = 0;
    if (!PathIndex(rest, &index, &next) || index >= N) return "";
    return Element::TypeAt(rest.substr(next));
  }
  static bool NumberAtPath(const std::string& rest, NumberAt* out) {
    size_t index = 0, next = 0;
    if (!PathIndex(rest, &index, &next) || index >= N) return false;
    if (!Element::NumberAtPath(rest.substr(next), out)) return false;
    auto inner = out->locate;
    out->locate = [inner, index](void* array) {
      return inner(&(*static_cast<Value*>(array))[index]);
    };
    return true;
  }
};

// In a row: an array of Element as long as the field's std::array.
template <typename Element>
struct Each {};

// An object read by its own section's table.
template <const auto& kSection>
struct Object {
  using Value = typename std::decay_t<decltype(kSection)>::Record;
  static void Read(const Json& value, const std::string& path, Value* out, Reading& reading) {
    ReadObject(kSection, value, path, out, reading);
  }
  // Left out when it writes as the reference does, so that a section present
  // with nothing else set still shows as {}.
  static std::optional<OrderedJson> Write(const Value& value, const Value& reference, bool always) {
    OrderedJson object = WriteObject(kSection, value);
    if (!always && object == WriteObject(kSection, reference)) return std::nullopt;
    return object;
  }
  static std::string Type(TypeForm form) {
    if (form == TypeForm::kMany) return kSection.plural ? kSection.plural : "objects";
    return "object";
  }
  static void Tables(std::vector<KeyTable>* tables) { AddKeyTables(kSection, tables); }
  static std::string TypeAt(const std::string& rest) {
    if (rest.empty()) return Type(TypeForm::kOne);
    return rest[0] == '.' ? SectionTypeAt(kSection, rest.substr(1)) : "";
  }
  static bool NumberAtPath(const std::string& rest, NumberAt* out) {
    return !rest.empty() && rest[0] == '.' && SectionNumberAt(kSection, rest.substr(1), out);
  }
};

// Any number of objects of one section.
template <const auto& kSection>
struct ListOf {
  using Record = typename std::decay_t<decltype(kSection)>::Record;
  using Value = std::vector<Record>;
  static void Read(const Json& value, const std::string& path, Value* out, Reading& reading) {
    ExpectArray(value, path);
    for (size_t i = 0; i < value.size(); ++i) {
      Record element{};
      ReadObject(kSection, value[i], Index(path, i), &element, reading);
      out->push_back(std::move(element));
    }
  }
  static std::optional<OrderedJson> Write(const Value& value, const Value&, bool always) {
    if (value.empty() && !always) return std::nullopt;
    OrderedJson array = OrderedJson::array();
    for (const Record& element : value) array.push_back(WriteObject(kSection, element));
    return array;
  }
  static std::string Type(TypeForm) {
    if (kSection.plural) return std::string("array of ") + kSection.plural;
    return "array of `" + InlineForm(kSection) + "`";
  }
  static void Tables(std::vector<KeyTable>* tables) { AddKeyTables(kSection, tables); }
  static std::string TypeAt(const std::string& rest) {
    if (rest.empty()) return Type(TypeForm::kOne);
    size_t index = 0, next = 0;
    if (!PathIndex(rest, &index, &next) || next == rest.size() || rest[next] != '.') return "";
    return SectionTypeAt(kSection, rest.substr(next + 1));
  }
  // The elements of a list are not there before a file gives them.
  static bool NumberAtPath(const std::string&, NumberAt*) { return false; }
};

// --- rows

template <typename Codec, typename T>
struct Resolve {
  using type = Codec;
};
template <typename Element, typename T, size_t N>
struct Resolve<Each<Element>, std::array<T, N>> {
  using type = UpTo<Element, N>;
};

template <typename M>
struct MemberOf;
template <typename R, typename T>
struct MemberOf<T R::*> {
  using Record = R;
  using Value = T;
};

// A codec applied to one member of a record.
template <auto Member, typename Codec>
struct Bound {
  using Record = typename MemberOf<decltype(Member)>::Record;
  using Value = typename MemberOf<decltype(Member)>::Value;
  using Resolved = typename Resolve<Codec, Value>::type;
  static_assert(std::is_same_v<typename Resolved::Value, Value>,
                "the codec reads another type than the field holds");

  static void Read(const Json& value, const std::string& path, Record* record, Reading& reading) {
    Resolved::Read(value, path, &(record->*Member), reading);
  }
  static std::optional<OrderedJson> Write(const Record& record, const Record& reference,
                                          bool always) {
    return Resolved::Write(record.*Member, reference.*Member, always);
  }
  static void Given(Record* record) { record->*Member = static_cast<Value>(1); }
  static bool NumberAtPath(const std::string& rest, NumberAt* out) {
    if (!Resolved::NumberAtPath(rest, out)) return false;
    auto inner = out->locate;
    out->locate = [inner](void* record) { return inner(&(static_cast<Record*>(record)->*Member)); };
    return true;
  }
};

// The row of a key whose value Codec reads into Member.
template <auto Member, typename Codec>
constexpr FieldRow<typename Bound<Member, Codec>::Record> Field(const char* key) {
  using B = Bound<Member, Codec>;
  FieldRow<typename B::Record> row = {key, &B::Resolved::Type, &B::Read, &B::Write,
                                      &B::Resolved::Tables};
  row.typeAt = &B::Resolved::TypeAt;
  row.numberAt = &B::NumberAtPath;
  return row;
}

// The row with the unit of its number.
template <typename Record>
constexpr FieldRow<Record> WithUnit(FieldRow<Record> row, const char* unit) {
  row.unit = unit;
  return row;
}

template <auto Member, typename Codec>
constexpr auto Required(const char* key) {
  auto row = Field<Member, Codec>(key);
  row.required = true;
  return row;
}

// The key "present" of a section that stands for something the firmware may
// or may not have: giving the section's object means it is there unless
// "present" says otherwise. A boolean, or a switch byte for a record field.
template <auto Member>
constexpr auto Presence() {
  using Value = typename MemberOf<decltype(Member)>::Value;
  using Codec = std::conditional_t<std::is_same_v<Value, bool>, Boolean, Switch>;
  auto row = Field<Member, Codec>("present");
  row.given = &Bound<Member, Codec>::Given;
  return row;
}

// A key whose object is read by its own table into the same record (the
// top level's "hobs" into PlatformSpec).
template <const auto& kSection>
constexpr auto Part(const char* key) {
  using C = Object<kSection>;
  FieldRow<typename C::Value> row = {key, &C::Type, &C::Read, &C::Write, &C::Tables};
  row.typeAt = &C::TypeAt;
  row.numberAt = &C::NumberAtPath;
  return row;
}

// A key that is checked but goes nowhere.
template <typename Record, typename Codec>
struct Unused {
  static void Read(const Json& value, const std::string& path, Record*, Reading& reading) {
    typename Codec::Value ignored{};
    Codec::Read(value, path, &ignored, reading);
  }
  static std::optional<OrderedJson> Write(const Record&, const Record&, bool) {
    return std::nullopt;
  }
};

template <typename Record, typename Codec>
constexpr FieldRow<Record> Ignored(const char* key) {
  return {key, &Codec::Type, &Unused<Record, Codec>::Read, &Unused<Record, Codec>::Write,
          &Codec::Tables};
}

}  // namespace platform_file
