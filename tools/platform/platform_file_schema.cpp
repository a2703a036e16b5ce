// The keys of platform files, section by section. Each row is one key: its
// name, the form of its value and the field of the platform it fills. A new
// key is one row here and its field in sim/platform.h, and a line in the key
// table of docs/platform-format.md, which a test holds to these rows.
//
// Rows are read in table order, whatever their order in the file, so a row
// may check its value against the rows above it (raw bytes against the
// variable's size, the PCI tree against the chipset's function).
#include "tools/platform/platform_file_schema.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

#include "include/pci_registers.h"
#include "include/pi_hob.h"
#include "sim/platform/bar_layout.h"
#include "tools/platform/platform_file.h"
#include "tools/platform/platform_file_layout.h"
#include "tools/platform/root_port_function_fields.h"
#include "tools/text/hex_text.h"

namespace platform_file {

namespace {

// The limit is itself allowed, and 65536 is one more than 16 bits hold, so sizes and offsets are
// read as uint32_t.
constexpr uint32_t kMaxVariableSize = 65536;
// A HOB's length is 16 bits and includes the GUID-HOB header before the data.
constexpr size_t kMaxGuidHobData = 0xFFFF - kGuidHobDataOffset;

using U8 = Integer<uint8_t>;
using U16 = Integer<uint16_t>;
using Function = Integer<uint8_t, pci::kMaxFunction>;

// --- chipset

using FunctionRegisterArray = decltype(ChipsetSpec::rootPortFunctionRegister);
using PortFunctionArray = std::array<uint8_t, kPchRootPortCount>;
// Taken from the field's own type, so a change to the array in ChipsetSpec reaches the check below
// without an edit here.
constexpr size_t kFunctionRegisterCount = std::tuple_size_v<FunctionRegisterArray>;
// PortFunctions and SetPortFunctions walk the ports by one running index, so the registers must
// supply exactly as many fields as there are ports.
static_assert(kFunctionRegisterCount * kPortsPerRootPortController == kPchRootPortCount,
              "every PCH root port has its field in a function register");

// Unpacks the registers into one byte per port, in port order. A field can hold more than a
// function number, and such a value is passed on as it is; HoldsOnlyFunctions looks for it.
PortFunctionArray PortFunctions(const ChipsetSpec& chipset) {
  PortFunctionArray functions{};
  for (size_t i = 0; i < functions.size(); ++i) {
    functions[i] = static_cast<uint8_t>(RootPortFunctionField(chipset, i));
  }
  return functions;
}

// The reverse of PortFunctions: index i names the same port in both, so unpacking, changing one
// entry and packing again alters that port's field alone.
void SetPortFunctions(ChipsetSpec* chipset, const PortFunctionArray& functions) {
  for (size_t i = 0; i < functions.size(); ++i) SetRootPortFunctionField(chipset, i, functions[i]);
}

// Whether the registers hold function numbers and nothing else, so that the
// short form says all of them.
bool HoldsOnlyFunctions(const ChipsetSpec& chipset) {
  // The short form reads its entries as Function, at most pci::kMaxFunction. A larger field value
  // written that way could not be read back, so it rules the short form out.
  for (uint8_t function : PortFunctions(chipset)) {
    if (function > pci::kMaxFunction) return false;
  }
  for (uint32_t reg : chipset.rootPortFunctionRegister) {
    // The shift drops the fields of the register's ports; whatever remains lies above the last
    // field, where a list of function numbers has no place to show it.
    if (reg >> (kPortsPerRootPortController * kRootPortFunctionFieldBits) != 0) return false;
  }
  return true;
}

// The registers as 24 function numbers, the form people write.
struct RootPortFunctions {
  using Codec = UpTo<Function, kPchRootPortCount>;
  // The codec works on an unpacked copy that starts from the present registers, so a port the
  // codec leaves alone gets its old number back. The registers are changed after the codec
  // returns, so a value it refuses by throwing leaves them as they were.
  static void Read(const Json& value, const std::string& path, ChipsetSpec* chipset,
                   Reading& reading) {
    PortFunctionArray functions = PortFunctions(*chipset);
    Codec::Read(value, path, &functions, reading);
    SetPortFunctions(chipset, functions);
  }
  static std::optional<OrderedJson> Write(const ChipsetSpec& chipset, const ChipsetSpec& reference,
                                          bool always) {
    // FunctionRegisters::Write makes the same test the other way round, so at most one of the two
    // keys is written for a chipset. Keep the two tests opposite: otherwise a file could carry
    // both forms, or neither.
    if (!HoldsOnlyFunctions(chipset)) return std::nullopt;
    return Codec::Write(PortFunctions(chipset), PortFunctions(reference), always);
  }
};

// The registers themselves, written only when the short form cannot say them.
struct FunctionRegisters {
  using Registers = Bound<&ChipsetSpec::rootPortFunctionRegister, Each<HexInteger<uint32_t>>>;
  // Reading needs no wrapper, so the table uses Registers::Read directly; only writing has to give
  // way to the short form.
  static std::optional<OrderedJson> Write(const ChipsetSpec& chipset, const ChipsetSpec& reference,
                                          bool always) {
    if (HoldsOnlyFunctions(chipset)) return std::nullopt;
    return Registers::Write(chipset, reference, always);
  }
};

// The last two rows fill the same registers in two notations. The rootPortFunctions row is spelled
// out by hand because its codec works on the unpacked port numbers, which are no field of
// ChipsetSpec that Field could point to.
constexpr FieldRow<ChipsetSpec> kChipsetFields[] = {
    Field<&ChipsetSpec::deviceId, HexInteger<uint16_t>>("deviceId"),
    Presence<&ChipsetSpec::present>(),
    {"rootPortFunctions", &RootPortFunctions::Codec::Type, &RootPortFunctions::Read,
     &RootPortFunctions::Write, &RootPortFunctions::Codec::Tables, nullptr, false,
     "functionRegisters"},
    {"functionRegisters", &FunctionRegisters::Registers::Resolved::Type,
     &FunctionRegisters::Registers::Read, &FunctionRegisters::Write,
     &FunctionRegisters::Registers::Resolved::Tables},
};
constexpr auto kChipset = MakeSection("`chipset`", kChipsetFields);

// --- variables

constexpr FieldRow<RawBytesSpec> kRawBytesFields[] = {
    Required<&RawBytesSpec::offset, Integer<uint32_t, kMaxVariableSize>>("offset"),
    Required<&RawBytesSpec::bytes, HexBytes>("bytes"),
};
constexpr auto kRawBytes = MakeSection(nullptr, kRawBytesFields);

// Bytes laid over the variable, each run within its stored size.
template <typename Variable>
struct Raw {
  using Codec = ListOf<kRawBytes>;
  // Compares with variable->size as it stands at this moment, so the size row has to be read
  // first. Runs are appended in file order and are not compared with each other, so two runs may
  // cover the same bytes.
  static void Read(const Json& value, const std::string& path, Variable* variable,
                   Reading& reading) {
    ExpectArray(value, path);
    for (size_t i = 0; i < value.size(); ++i) {
      std::string elementPath = Index(path, i);
      // Declared inside the loop, so that each run starts from the defaults and is free to be
      // moved from at the end.
      RawBytesSpec bytes;
      ReadObject(kRawBytes, value[i], elementPath, &bytes, reading);
      // The offset is widened first so that the sum cannot wrap in 32 bits. With a size of 100, 2
      // bytes at offset 98 end at 100 and pass, while 3 bytes end at 101 and are refused. No bytes
      // at offset 100 pass too.
      if (uint64_t{bytes.offset} + bytes.bytes.size() > variable->size) {
        Fail(elementPath, std::to_string(bytes.bytes.size()) + " bytes at offset " +
                              std::to_string(bytes.offset) + " run past the size of " +
                              std::to_string(variable->size) + " bytes");
      }
      variable->raw.push_back(std::move(bytes));
    }
  }
  static std::optional<OrderedJson> Write(const Variable& variable, const Variable& reference,
                                          bool always) {
    return Codec::Write(variable.raw, reference.raw, always);
  }
};

// The keys every variable has: present, size, and raw after the named
// fields.
template <typename Variable>
constexpr FieldRow<Variable> VariableSize() {
  // One definition for the variables' tables, so that the same upper limit holds for their sizes
  // and for the offsets of raw runs.
  return Field<&Variable::size, Integer<uint32_t, kMaxVariableSize>>("size");
}

// Place this row below VariableSize in a table. Above it, the runs would be checked against the
// size the variable had before the file's own size was read.
template <typename Variable>
constexpr FieldRow<Variable> RawRow() {
  using R = Raw<Variable>;
  // Type and tables come from the plain list codec; Read is Raw's own because the list codec sees
  // the runs but not the variable whose size limits them.
  return {"raw", &R::Codec::Type, &R::Read, &R::Write, &R::Codec::Tables};
}

// The numbers are stored in the unit given beside them and are not converted: 32 for portMemSizeMb
// is kept as 32 and means 32 MiB.
constexpr FieldRow<PchSetupSpec> kPchSetupFields[] = {
    Presence<&PchSetupSpec::present>(),
    VariableSize<PchSetupSpec>(),
    Field<&PchSetupSpec::rootPortHotPlug, Each<Switch>>("rootPortHotPlug"),
    WithUnit(Field<&PchSetupSpec::portBusCount, Each<U8>>("portBusCount"), "buses"),
    WithUnit(Field<&PchSetupSpec::portMemSizeMb, Each<U16>>("portMemSizeMb"), "MiB"),
    WithUnit(Field<&PchSetupSpec::portIoSizeKb, Each<U8>>("portIoSizeKb"), "KiB"),
    RawRow<PchSetupSpec>(),
};
constexpr auto kPchSetup = MakeSection("`variables.PchSetup`", kPchSetupFields);

constexpr FieldRow<SaSetupSpec> kSaSetupFields[] = {
    Presence<&SaSetupSpec::present>(),
    VariableSize<SaSetupSpec>(),
    WithUnit(Field<&SaSetupSpec::portBusCount, Each<U8>>("portBusCount"), "buses"),
    WithUnit(Field<&SaSetupSpec::portMemSizeMb, Each<U16>>("portMemSizeMb"), "MiB"),
    WithUnit(Field<&SaSetupSpec::portIoSizeKb, Each<U8>>("portIoSizeKb"), "KiB"),
    Field<&SaSetupSpec::pmem64BitEnable, Switch>("pmem64BitEnable"),
    RawRow<SaSetupSpec>(),
};
constexpr auto kSaSetup = MakeSection("`variables.SaSetup`", kSaSetupFields);

constexpr FieldRow<SetupSpec> kSetupFields[] = {
    Presence<&SetupSpec::present>(),
    VariableSize<SetupSpec>(),
    Field<&SetupSpec::controllerOverrideEnable, Switch>("controllerOverrideEnable"),
    Field<&SetupSpec::integratedOverrideEnable, Switch>("integratedOverrideEnable"),
    Field<&SetupSpec::controllerEnable, Each<Switch>>("controllerEnable"),
    Field<&SetupSpec::integratedPortEnable, Each<Switch>>("integratedPortEnable"),
    Field<&SetupSpec::paddingOverrideMaster, Switch>("paddingOverrideMaster"),
    RawRow<SetupSpec>(),
};
constexpr auto kSetup = MakeSection("`variables.Setup`", kSetupFields);

// These rows belong to PlatformSpec itself: the variables key groups three of its fields and has
// no struct of its own. That is why the top-level table takes this section in with Part and not as
// an Object field. The hobs, protocols and pci sections are built the same way.
constexpr FieldRow<PlatformSpec> kVariablesFields[] = {
    Field<&PlatformSpec::pchSetup, Object<kPchSetup>>("PchSetup"),
    Field<&PlatformSpec::saSetup, Object<kSaSetup>>("SaSetup"),
    Field<&PlatformSpec::setup, Object<kSetup>>("Setup"),
};
constexpr auto kVariables = MakeSection("`variables`", kVariablesFields);

// --- HOBs

constexpr FieldRow<IntegratedPortConfigHobSpec> kIntegratedPortConfigFields[] = {
    Presence<&IntegratedPortConfigHobSpec::present>(),
    Field<&IntegratedPortConfigHobSpec::valid, Boolean>("valid"),
    Field<&IntegratedPortConfigHobSpec::function, Each<Function>>("function"),
    Field<&IntegratedPortConfigHobSpec::enable, Each<Switch>>("enable"),
};
constexpr auto kIntegratedPortConfig =
    MakeSection("`hobs.integratedPortConfig`", kIntegratedPortConfigFields);

constexpr FieldRow<IntegratedPortHotPlugHobSpec> kIntegratedPortHotPlugFields[] = {
    Presence<&IntegratedPortHotPlugHobSpec::present>(),
    Field<&IntegratedPortHotPlugHobSpec::hotPlug, Each<Switch>>("hotPlug"),
};
constexpr auto kIntegratedPortHotPlug =
    MakeSection("`hobs.integratedPortHotPlug`", kIntegratedPortHotPlugFields);

// A controller entry has a present flag of its own, apart from the flag of the HOB that holds it,
// so a present HOB can carry entries marked absent.
constexpr FieldRow<HandOffControllerSpec> kHandOffControllerFields[] = {
    Presence<&HandOffControllerSpec::present>(),
    Field<&HandOffControllerSpec::portKind, U8>("portKind"),
    Field<&HandOffControllerSpec::rootPortNumber, U8>("rootPortNumber"),
};
constexpr auto kHandOffController = MakeSection("A hand-off controller", kHandOffControllerFields,
                                                "hand-off controllers", Writing::kEveryField);

constexpr FieldRow<ControllerHandOffHobSpec> kControllerHandOffFields[] = {
    Presence<&ControllerHandOffHobSpec::present>(),
    Field<&ControllerHandOffHobSpec::controllers, Each<Object<kHandOffController>>>("controllers"),
};
constexpr auto kControllerHandOff =
    MakeSection("`hobs.controllerHandOff`", kControllerHandOffFields);

// GUID-HOB data, which must leave the HOB's 16-bit length room for its header.
struct HobData : Scalar<HobData, std::vector<uint8_t>> {
  // HexBytes does the parsing and this adds only the length check, so the notation stays that of
  // other byte strings. The bytes are already in *out when the check fails; the thrown error, not
  // an empty *out, tells the caller.
  static void Read(const Json& value, const std::string& path, std::vector<uint8_t>* out,
                   Reading& reading) {
    HexBytes::Read(value, path, out, reading);
    if (out->size() > kMaxGuidHobData) {
      Fail(path, std::to_string(out->size()) + " bytes do not fit in a HOB (at most " +
                     std::to_string(kMaxGuidHobData) + ")");
    }
  }
  static OrderedJson ToJson(const std::vector<uint8_t>& value) { return HexBytes::ToJson(value); }
  static std::string Type(TypeForm form) { return HexBytes::Type(form); }
};

// A HOB needs its GUID but not its data, so an entry with the guid key alone is accepted.
constexpr FieldRow<GuidHobSpec> kGuidHobFields[] = {
    Required<&GuidHobSpec::name, Guid>("guid"),
    Field<&GuidHobSpec::data, HobData>("data"),
};
constexpr auto kGuidHob = MakeSection(nullptr, kGuidHobFields, nullptr, Writing::kEveryField);

// The first row is the presence of the HOB list as a whole; the HOBs named below it have their own
// flags inside their sections.
constexpr FieldRow<PlatformSpec> kHobsFields[] = {
    Presence<&PlatformSpec::hobListPresent>(),
    Field<&PlatformSpec::integratedPortConfigHob, Object<kIntegratedPortConfig>>(
        "integratedPortConfig"),
    Field<&PlatformSpec::integratedPortHotPlugHob, Object<kIntegratedPortHotPlug>>(
        "integratedPortHotPlug"),
    Field<&PlatformSpec::controllerHandOffHob, Object<kControllerHandOff>>("controllerHandOff"),
    Field<&PlatformSpec::extraHobs, ListOf<kGuidHob>>("extra"),
};
constexpr auto kHobs = MakeSection("`hobs`", kHobsFields);

// --- protocols

constexpr FieldRow<PaddingRecordSpec> kPaddingRecordFields[] = {
    WithUnit(Field<&PaddingRecordSpec::busCount, U8>("busCount"), "buses"),
    WithUnit(Field<&PaddingRecordSpec::memAlignBits, U8>("memAlignBits"), "bits of alignment"),
    WithUnit(Field<&PaddingRecordSpec::memSizeMb, U16>("memSizeMb"), "MiB"),
    WithUnit(Field<&PaddingRecordSpec::pmemSizeMb, U16>("pmemSizeMb"), "MiB"),
    WithUnit(Field<&PaddingRecordSpec::pmemAlignBits, U8>("pmemAlignBits"), "bits of alignment"),
};
constexpr auto kPaddingRecord =
    MakeSection("A padding record", kPaddingRecordFields, "padding records", Writing::kEveryField);

// Two separate flags: protocolPresent for the protocol and blockPresent for the block in it, so a
// file can describe a protocol that is there without its block. The integrated padding section has
// the same pair.
constexpr FieldRow<SaPortPolicySpec> kSaPortPolicyFields[] = {
    Presence<&SaPortPolicySpec::protocolPresent>(),
    Field<&SaPortPolicySpec::blockPresent, Boolean>("blockPresent"),
    Field<&SaPortPolicySpec::hotPlug, Each<Switch>>("hotPlug"),
};
constexpr auto kSaPortPolicy = MakeSection("`protocols.saPortPolicy`", kSaPortPolicyFields);

constexpr FieldRow<ControllerPaddingSpec> kControllerPaddingFields[] = {
    Presence<&ControllerPaddingSpec::present>(),
    Field<&ControllerPaddingSpec::records, Each<Object<kPaddingRecord>>>("records"),
};
constexpr auto kControllerPadding =
    MakeSection("`protocols.controllerPadding`", kControllerPaddingFields);

constexpr FieldRow<IntegratedPaddingSpec> kIntegratedPaddingFields[] = {
    Presence<&IntegratedPaddingSpec::protocolPresent>(),
    Field<&IntegratedPaddingSpec::blockPresent, Boolean>("blockPresent"),
    Field<&IntegratedPaddingSpec::records, Each<Object<kPaddingRecord>>>("records"),
};
constexpr auto kIntegratedPadding =
    MakeSection("`protocols.integratedPadding`", kIntegratedPaddingFields);

constexpr FieldRow<PlatformSpec> kProtocolsFields[] = {
    Field<&PlatformSpec::saPortPolicy, Object<kSaPortPolicy>>("saPortPolicy"),
    Field<&PlatformSpec::controllerPadding, Object<kControllerPadding>>("controllerPadding"),
    Field<&PlatformSpec::integratedPadding, Object<kIntegratedPadding>>("integratedPadding"),
};
constexpr auto kProtocols = MakeSection("`protocols`", kProtocolsFields);

// --- PCI tree

struct PciKindEntry {
  PciKind kind;
  const char* name;
};

// The one list of kind names, used for reading, the error text, the key's type and PciKindName. A
// kind added to the enum needs a row here; without it the reader refuses its name and PciKindName
// gives "endpoint" for it.
constexpr PciKindEntry kPciKindNames[] = {
    {PciKind::RootPort, "rootPort"},
    {PciKind::SwitchUpstream, "switchUpstream"},
    {PciKind::SwitchDownstream, "switchDownstream"},
    {PciKind::Endpoint, "endpoint"},
    {PciKind::ConventionalBridge, "conventionalBridge"},
};

struct KindName : Scalar<KindName, PciKind> {
  // Names are matched exactly, including case. A value that is no string skips the search and ends
  // in the same error as an unknown name.
  static void Read(const Json& value, const std::string& path, PciKind* out, Reading&) {
    if (value.is_string()) {
      for (const PciKindEntry& entry : kPciKindNames) {
        // get_ref compares without copying the string, but throws the library's type error on any
        // other kind of value, so the is_string test above must come first.
        if (value.get_ref<const std::string&>() == entry.name) {
          *out = entry.kind;
          return;
        }
      }
    }
    std::string names;
    for (const PciKindEntry& entry : kPciKindNames) names += std::string(entry.name) + ", ";
    // Each name was added with ", " after it, so the last two characters are cut off: "...,
    // endpoint, conventionalBridge, " ends in "conventionalBridge".
    Fail(path, "expected one of " + names.substr(0, names.size() - 2) + ", got " + Describe(value));
  }
  // The leading :: picks the global function at the end of the file. It uses the same table as
  // Read, so a kind listed there is written under the name that reads back as that kind.
  static OrderedJson ToJson(PciKind kind) { return ::PciKindName(kind); }
  static std::string Type(TypeForm) {
    std::string names;
    for (const PciKindEntry& entry : kPciKindNames) {
      // The separator goes before a name, not after it, and is left out while the text is still
      // empty, so there is nothing to trim.
      names += (names.empty() ? "`" : ", `") + std::string(entry.name) + "`";
    }
    return names;
  }
};

// A function's configuration space as dumped from a machine: the PCI
// header space, or all of a PCI Express function's.
struct ConfigSpace : Scalar<ConfigSpace, std::vector<uint8_t>> {
  // The two lengths a dump may have. The error text and Type spell the numbers out, so a change
  // here has to be made there too.
  static constexpr size_t kStandardBytes = 256;
  static constexpr size_t kExtendedBytes = 4096;
  static void Read(const Json& value, const std::string& path, std::vector<uint8_t>* out,
                   Reading&) {
    *out = ReadHexBytes(value, path);
    // Any other length is refused, zero included: a function without a dump leaves the config key
    // out instead of giving an empty string.
    if (out->size() != kStandardBytes && out->size() != kExtendedBytes) {
      Fail(path,
           "expected 256 or 4096 bytes of configuration space, got " + std::to_string(out->size()));
    }
  }
  static OrderedJson ToJson(const std::vector<uint8_t>& value) {
    return HexBytesText(value.data(), value.size());
  }
  static std::string Type(TypeForm) { return "256 or 4096 hex bytes"; }
};

// --- BARs

constexpr uint8_t kMaxBarIndex = 5;

struct BarKindName {
  BarKind kind;
  const char* name;
};

// The error text of BarType::Read and the text of BarType::Type list these names by hand, so a new
// row here needs both changed as well.
constexpr BarKindName kBarKindNames[] = {
    {BarKind::Memory32, "memory32"}, {BarKind::Memory64, "memory64"}, {BarKind::Io, "io"}};

struct BarType : Scalar<BarType, BarKind> {
  static void Read(const Json& value, const std::string& path, BarKind* out, Reading&) {
    for (const BarKindName& entry : kBarKindNames) {
      // The type test stands before get_ref, which would throw the library's own error, without
      // the key path, for a value that is not a string.
      if (value.is_string() && value.get_ref<const std::string&>() == entry.name) {
        *out = entry.kind;
        return;
      }
    }
    Fail(path, "expected one of memory32, memory64, io, got " + Describe(value));
  }
  static OrderedJson ToJson(BarKind kind) {
    for (const BarKindName& entry : kBarKindNames) {
      if (entry.kind == kind) return entry.name;
    }
    // Reached only for a kind that has no row in the table.
    return "memory32";
  }
  static std::string Type(TypeForm) { return "`memory32`, `memory64`, `io`"; }
};

// Index, type and size have to be given, since no default could stand for them; prefetchable and
// optional may be left out.
constexpr FieldRow<BarSpec> kBarFields[] = {
    Required<&BarSpec::index, Integer<uint8_t, kMaxBarIndex>>("index"),
    Required<&BarSpec::kind, BarType>("type"),
    Field<&BarSpec::prefetchable, Boolean>("prefetchable"),
    Required<&BarSpec::size, ByteSize>("size"),
    Field<&BarSpec::optional, Boolean>("optional"),
};
constexpr auto kBar = MakeSection("A BAR", kBarFields, "BARs");

// The BARs of a function, checked as hardware would have them: sizes that
// are powers of two, registers within the header.
struct Bars {
  // The list is read whole and then checked together with the function's kind, an empty problem
  // text meaning that it is accepted. The kind row must therefore be read before this one, or the
  // BARs would be judged by the default kind.
  static void Read(const Json& value, const std::string& path, PciNodeSpec* node,
                   Reading& reading) {
    ListOf<kBar>::Read(value, path, &node->bars, reading);
    std::string problem = BarsProblem(node->bars, node->kind);
    if (!problem.empty()) Fail(path, problem);
  }
  // For a caller that has a kind and a list but no function: a temporary node carries the kind
  // into the reader above, so both ways apply the same checks. *bars is replaced, not added to,
  // and only after the checks have passed.
  static void Read(const Json& value, const std::string& path, PciKind kind,
                   std::vector<BarSpec>* bars) {
    PciNodeSpec node;
    node.kind = kind;
    Reading reading;
    Read(value, path, &node, reading);
    *bars = std::move(node.bars);
  }
  static std::optional<OrderedJson> Write(const PciNodeSpec& node, const PciNodeSpec&,
                                          bool always) {
    // The reference node is ignored and the list is passed as its own reference. WritePciBus does
    // the same with its functions.
    return ListOf<kBar>::Write(node.bars, node.bars, always);
  }
  static std::string Type(TypeForm form) { return ListOf<kBar>::Type(form); }
  static void Tables(std::vector<KeyTable>* tables) { ListOf<kBar>::Tables(tables); }
};

// A bus of functions, each device and function at most once; defined below
// the table of a function, which holds the bus below a bridge.
void ReadPciBus(const Json& value, const std::string& path, bool chipsetOnBus,
                std::vector<PciNodeSpec>* nodes, Reading& reading);
// The bus code is declared here as plain functions because of a circle: the table of a function
// needs their addresses, while their bodies need kPciFunction, which is made from that table.
std::optional<OrderedJson> WritePciBus(const std::vector<PciNodeSpec>& nodes, bool always);
std::string PciBusType(TypeForm form);
void PciBusTables(std::vector<KeyTable>* tables);

struct Children {
  static void Read(const Json& value, const std::string& path, PciNodeSpec* node,
                   Reading& reading) {
    // The kind decides before the value is looked at, so even an empty children array is refused
    // on an endpoint. This relies on the kind row being read earlier.
    if (node->kind == PciKind::Endpoint) Fail(path, "an endpoint has no bus below it");
    // Passing false lifts the chipset's claim: below a bridge, device 31 function 0 is a place
    // like any other.
    ReadPciBus(value, path, false, &node->children, reading);
  }
  static std::optional<OrderedJson> Write(const PciNodeSpec& node, const PciNodeSpec&,
                                          bool always) {
    return WritePciBus(node.children, always);
  }
};

// The order matters here: bars and children both look at node->kind, so kind must stay above them.
constexpr FieldRow<PciNodeSpec> kPciFunctionFields[] = {
    Required<&PciNodeSpec::kind, KindName>("kind"),
    Required<&PciNodeSpec::device, Integer<uint8_t, pci::kMaxDevice>>("device"),
    Field<&PciNodeSpec::function, Function>("function"),
    Field<&PciNodeSpec::hotPlugCapable, Boolean>("hotPlug"),
    Field<&PciNodeSpec::portNumber, U8>("portNumber"),
    Field<&PciNodeSpec::vendorId, HexInteger<uint16_t>>("vendorId"),
    Field<&PciNodeSpec::deviceId, HexInteger<uint16_t>>("deviceId"),
    Field<&PciNodeSpec::name, Text>("name"),
    Field<&PciNodeSpec::config, ConfigSpace>("config"),
    Field<&PciNodeSpec::synthesised, Boolean>("synthesised"),
    {"bars", &Bars::Type, &Bars::Read, &Bars::Write, &Bars::Tables},
    Field<&PciNodeSpec::prefetchable64, Boolean>("prefetchable64"),
    {"children", &PciBusType, &Children::Read, &Children::Write, &PciBusTables},
};
constexpr auto kPciFunction = MakeSection("A PCI function", kPciFunctionFields, "functions");

// Reading goes down the tree by recursion: ReadObject reaches the children row, Children::Read
// calls back here for the bus below, and the finished subtree is moved into its parent's list.
void ReadPciBus(const Json& value, const std::string& path, bool chipsetOnBus,
                std::vector<PciNodeSpec>* nodes, Reading& reading) {
  // Depth counts the buses being read at this moment. Starting from 0, the root bus makes it 1,
  // the 64th level arrives with 63 and passes, and the 65th arrives with 64 and is refused before
  // its value is looked at, even if it is an empty array.
  if (reading.depth + 1 > kMaxPciDepth) {
    Fail(path, "the hierarchy is deeper than " + std::to_string(kMaxPciDepth) + " levels");
  }
  ExpectArray(value, path);
  ++reading.depth;
  for (size_t i = 0; i < value.size(); ++i) {
    std::string elementPath = Index(path, i);
    PciNodeSpec node;
    ReadObject(kPciFunction, value[i], elementPath, &node, reading);
    // Tested after ReadObject because the function key may be left out; the comparison then uses
    // the default the node already holds.
    if (chipsetOnBus && node.device == kChipsetDevice && node.function == kChipsetFunction) {
      Fail(elementPath,
           "device 31 function 0 is the chipset's function (set chipset.present to false "
           "to place another function there)");
    }
    // Only functions accepted so far are compared, so the error falls on the later of two equal
    // entries and points to the earlier. A PCI bus has 32 x 8 = 256 places, which keeps this
    // search short however long the array is.
    for (size_t j = 0; j < nodes->size(); ++j) {
      const PciNodeSpec& other = (*nodes)[j];
      if (other.device == node.device && other.function == node.function) {
        // Index(path, j) names the right element of the file only if the list was empty when this
        // bus began; entries already there would shift the count.
        Fail(elementPath, "device " + std::to_string(node.device) + " function " +
                              std::to_string(node.function) + " is already used by " +
                              Index(path, j));
      }
    }
    nodes->push_back(std::move(node));
  }
  // Gives the level back, so that depth measures nesting and not the number of buses: two bridges
  // side by side on the root bus both lead to level 2. An error skips this line, but it also ends
  // the read that owns this Reading.
  --reading.depth;
}

std::optional<OrderedJson> WritePciBus(const std::vector<PciNodeSpec>& nodes, bool always) {
  return ListOf<kPciFunction>::Write(nodes, nodes, always);
}

std::string PciBusType(TypeForm form) { return ListOf<kPciFunction>::Type(form); }

// The children row of kPciFunction points back to this function, so a function's own table is met
// again from inside itself.
void PciBusTables(std::vector<KeyTable>* tables) { AddKeyTables(kPciFunction, tables); }

// Bus 0 of a root bridge; on root bridge 0 the chipset's function has its
// place unless the chipset is absent.
template <size_t kBridge>
struct RootBus {
  static void Read(const Json& value, const std::string& path, PlatformSpec* platform,
                   Reading& reading) {
    // Relies on the chipset row standing above pci in the top-level table, so that present already
    // has the file's value. On root bridge 1 the place is free in any case.
    bool chipsetOnBus = kBridge == 0 && platform->chipset.present;
    ReadPciBus(value, path, chipsetOnBus, &platform->rootBridges[kBridge], reading);
  }
  static std::optional<OrderedJson> Write(const PlatformSpec& platform, const PlatformSpec&,
                                          bool always) {
    return WritePciBus(platform.rootBridges[kBridge], always);
  }
};

// The rows hold plain function pointers with no room for a bridge number, so the number is a
// template argument of RootBus. A further root bridge needs its own row here.
constexpr FieldRow<PlatformSpec> kPciFields[] = {
    {"rootBridge0", &PciBusType, &RootBus<0>::Read, &RootBus<0>::Write, &PciBusTables},
    {"rootBridge1", &PciBusType, &RootBus<1>::Read, &RootBus<1>::Write, &PciBusTables},
};
constexpr auto kPci = MakeSection("`pci`", kPciFields);

// --- apertures

constexpr FieldRow<ApertureSpec> kApertureFields[] = {
    Field<&ApertureSpec::base, HexInteger<uint64_t>>("base"),
    Field<&ApertureSpec::limit, HexInteger<uint64_t>>("limit"),
};
constexpr auto kAperture =
    MakeSection("An aperture", kApertureFields, nullptr, Writing::kEveryField);

constexpr FieldRow<RootBridgeApertures> kRootBridgeApertureFields[] = {
    Field<&RootBridgeApertures::mem32, Object<kAperture>>("mem32"),
    Field<&RootBridgeApertures::mem64, Object<kAperture>>("mem64"),
    Field<&RootBridgeApertures::io, Object<kAperture>>("io"),
};
constexpr auto kRootBridgeApertures =
    MakeSection("`apertures`", kRootBridgeApertureFields, "root bridges");

// --- the top level

constexpr FieldRow<PlatformSpec> kPlatformFields[] = {
    Field<&PlatformSpec::name, Text>("name"),
    Field<&PlatformSpec::description, Text>("description"),
    Field<&PlatformSpec::chipset, Object<kChipset>>("chipset"),
    Part<kVariables>("variables"),
    Part<kHobs>("hobs"),
    Part<kProtocols>("protocols"),
    Part<kPci>("pci"),
    Field<&PlatformSpec::apertures, Each<Object<kRootBridgeApertures>>>("apertures"),
};
// The root of the tables: reading, writing, key lookup and the key tables all start from it, so a
// key added to a section reaches them together.
constexpr auto kPlatform = MakeSection("Top level", kPlatformFields);

}  // namespace

void ReadPlatform(const Json& root, PlatformSpec* platform) {
  if (!root.is_object()) Fail("", "expected an object at the top, got " + Describe(root));
  // A new Reading for each call, so the depth count of an earlier read, even one ended by an
  // error, cannot carry over.
  Reading reading;
  ReadObject(kPlatform, root, "", platform, reading);
}

OrderedJson WritePlatform(const PlatformSpec& platform) { return WriteObject(kPlatform, platform); }

std::string KeyType(const std::string& keyPath) { return SectionTypeAt(kPlatform, keyPath); }

// Returns false and leaves *out as it was when the path does not lead to a number. On success the
// reference holds no platform, only the way to find the field in one, so it can be used on any
// PlatformSpec.
bool NumberField(const std::string& keyPath, FieldReference* out) {
  NumberAt number;
  if (!SectionNumberAt(kPlatform, keyPath, &number)) return false;
  out->keyPath = keyPath;
  out->type = number.type;
  out->unit = number.unit;
  out->max = number.max;
  out->width = number.width;
  out->locate = std::move(number.locate);
  return true;
}

uint64_t FieldReference::Get(const PlatformSpec& platform) const {
  // locate is shared with Set and so takes a pointer that is not const. Nothing is written through
  // it here, which keeps the const promise to the caller.
  void* at = locate(const_cast<PlatformSpec*>(&platform));
  // Width is the field's size in bytes, except that 0 marks a bool, which would otherwise look
  // like a one-byte integer. Eight bytes fall to the default.
  switch (width) {
    case 0:
      return *static_cast<bool*>(at) ? 1 : 0;
    case 1:
      return *static_cast<uint8_t*>(at);
    case 2:
      return *static_cast<uint16_t*>(at);
    case 4:
      return *static_cast<uint32_t*>(at);
    default:
      return *static_cast<uint64_t*>(at);
  }
}

void FieldReference::Set(PlatformSpec& platform, uint64_t value) const {
  // A value that is too large is lowered to the field's maximum, not refused, and this comes
  // before the narrowing casts. With a maximum of 255, 300 is stored as 255; the cast alone would
  // have made it 44.
  value = std::min(value, max);
  void* at = locate(&platform);
  switch (width) {
    case 0:
      *static_cast<bool*>(at) = value != 0;
      break;
    case 1:
      *static_cast<uint8_t*>(at) = static_cast<uint8_t>(value);
      break;
    case 2:
      *static_cast<uint16_t*>(at) = static_cast<uint16_t>(value);
      break;
    case 4:
      *static_cast<uint32_t*>(at) = static_cast<uint32_t>(value);
      break;
    default:
      *static_cast<uint64_t*>(at) = value;
  }
}

std::vector<KeyTable> PlatformKeyTables() {
  std::vector<KeyTable> tables;
  AddKeyTables(kPlatform, &tables);
  return tables;
}

// The way into the BAR reader for code outside this file, since Bars itself is local to it. Faults
// are thrown as PlatformFileError with the path given here.
void ReadFunctionBars(const Json& value, const std::string& path, PciKind kind,
                      std::vector<BarSpec>* bars) {
  Bars::Read(value, path, kind, bars);
}

}  // namespace platform_file

// Defined in this file, though outside the namespace, because the table it searches is visible
// only here. The result points to a string literal, so it stays valid and must not be freed.
const char* PciKindName(PciKind kind) {
  for (const platform_file::PciKindEntry& entry : platform_file::kPciKindNames) {
    if (entry.kind == kind) return entry.name;
  }
  return "endpoint";
}
