/*
 * Serves a UEFI system table from one process-wide instance. The services are plain function
 * pointers that carry no object, so each static service reaches its state through Firmware().
 * Setup code lays down protocols, variables and configuration tables with the public methods, and
 * the driver finds them again through the services. Lookups scan their vectors in insertion order,
 * so the earliest match wins. Reset refills the tables in place, so the system table keeps its
 * address from one boot to the next.
 */
#include "sim/firmware/firmware.h"

#include <cstring>

#include "include/efi_status.h"
#include "include/pi_hob.h"

namespace {
constexpr UINT64 kSystemTableSignature = 0x5453595320494249ULL;      // "IBI SYST"
constexpr UINT64 kBootServicesSignature = 0x56524553544f4f42ULL;     // "BOOTSERV"
constexpr UINT64 kRuntimeServicesSignature = 0x56524553544e5552ULL;  // "RUNTSERV"
// Non-volatile, boot-service and runtime access: what setup variables carry.
constexpr UINT32 kVariableAttributes = 0x07;
}  // namespace

// Built on the first call. The constructor runs Reset, which must not call Firmware() itself, as
// that would re-enter the initialization of this static.
SimFirmware& Firmware() {
  static SimFirmware firmware;
  return firmware;
}

SimFirmware::SimFirmware() { Reset(); }

// Pool buffers, blobs and handles are freed here, so pointers obtained during the previous boot
// dangle afterwards.
void SimFirmware::Reset() {
  pool_.Reset();
  protocols_.clear();
  variables_.clear();
  configurationTable_.clear();
  blobs_.clear();
  handles_.clear();
  ClearCallLog();

  // Each table is replaced by a fresh value before it is filled, so a service pointer overwritten
  // during the last boot does not carry over.
  bootServices_ = EFI_BOOT_SERVICES{};
  bootServices_.Hdr.Signature = kBootServicesSignature;
  bootServices_.Hdr.HeaderSize = sizeof(EFI_BOOT_SERVICES);
  bootServices_.AllocatePool = AllocatePoolService;
  bootServices_.FreePool = FreePoolService;
  bootServices_.SignalEvent = SignalEventService;
  bootServices_.InstallProtocolInterface = InstallProtocolInterfaceService;
  bootServices_.LocateProtocol = LocateProtocolService;

  runtimeServices_ = EFI_RUNTIME_SERVICES{};
  runtimeServices_.Hdr.Signature = kRuntimeServicesSignature;
  runtimeServices_.Hdr.HeaderSize = sizeof(EFI_RUNTIME_SERVICES);
  runtimeServices_.GetVariable = GetVariableService;

  systemTable_ = EFI_SYSTEM_TABLE{};
  systemTable_.Hdr.Signature = kSystemTableSignature;
  systemTable_.Hdr.HeaderSize = sizeof(EFI_SYSTEM_TABLE);
  systemTable_.BootServices = &bootServices_;
  systemTable_.RuntimeServices = &runtimeServices_;
  PublishConfigurationTable();
}

void SimFirmware::ClearCallLog() {
  variableReads_.clear();
  protocolLookups_.clear();
  signalledEvents_.clear();
}

// Each blob has its own heap vector, so growth of blobs_ moves only the owning pointers and
// addresses already returned stay valid until Reset.
void* SimFirmware::KeepBlob(const std::vector<uint8_t>& bytes) {
  blobs_.push_back(std::make_unique<std::vector<uint8_t>>(bytes));
  // A blob is never empty in memory, so its address is always usable.
  if (blobs_.back()->empty()) blobs_.back()->push_back(0);
  return blobs_.back()->data();
}

// The handle is the address of a heap-allocated counter, which makes it unique and never null;
// InstallProtocolInterfaceService relies on null meaning that no handle exists yet.
EFI_HANDLE SimFirmware::NewHandle() {
  handles_.push_back(std::make_unique<uint64_t>(handles_.size() + 1));
  return handles_.back().get();
}

void SimFirmware::AddProtocol(const EFI_GUID& guid, void* interface) {
  protocols_.push_back(SimProtocol{guid, interface, NewHandle(), false});
}

// Entries from AddProtocol are skipped, so a producer's interface under the same GUID cannot hide
// the driver's own.
void* SimFirmware::FindInstalledProtocol(const EFI_GUID& guid) const {
  for (const SimProtocol& protocol : protocols_) {
    if (protocol.installedByDriver && GuidsEqual(&protocol.guid, &guid)) return protocol.interface;
  }
  return nullptr;
}

// Name and GUID together form the key, so one name may exist under several GUIDs. Empty data is
// stored as an empty variable and does not delete it.
void SimFirmware::SetVariable(const std::u16string& name, const EFI_GUID& guid,
                              const std::vector<uint8_t>& data) {
  for (SimVariable& variable : variables_) {
    if (variable.name == name && GuidsEqual(&variable.guid, &guid)) {
      variable.data = data;
      return;
    }
  }
  variables_.push_back(SimVariable{name, guid, data});
}

void SimFirmware::AddConfigurationTable(const EFI_GUID& guid, void* table) {
  configurationTable_.push_back(EFI_CONFIGURATION_TABLE{guid, table});
  // The push may have moved the vector's storage, which would leave the system table pointing at
  // freed memory until it is published again.
  PublishConfigurationTable();
}

void SimFirmware::SetHobList(const std::vector<uint8_t>& hobList) {
  AddConfigurationTable(EFI_HOB_LIST_GUID, KeepBlob(hobList));
}

void SimFirmware::PublishConfigurationTable() {
  systemTable_.NumberOfTableEntries = configurationTable_.size();
  systemTable_.ConfigurationTable =
      configurationTable_.empty() ? nullptr : configurationTable_.data();
}

EFI_STATUS EFIAPI SimFirmware::AllocatePoolService(EFI_MEMORY_TYPE type, UINTN size,
                                                   VOID** buffer) {
  return Firmware().pool_.Allocate(type, size, buffer);
}

EFI_STATUS EFIAPI SimFirmware::FreePoolService(VOID* buffer) {
  return Firmware().pool_.Free(buffer);
}

EFI_STATUS EFIAPI SimFirmware::SignalEventService(EFI_EVENT event) {
  Firmware().signalledEvents_.push_back(event);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SimFirmware::InstallProtocolInterfaceService(EFI_HANDLE* handle, EFI_GUID* guid,
                                                               EFI_INTERFACE_TYPE type,
                                                               VOID* interface) {
  if (handle == nullptr || guid == nullptr || type != EFI_NATIVE_INTERFACE) {
    return EFI_INVALID_PARAMETER;
  }
  SimFirmware& firmware = Firmware();
  // A null *handle asks for a new one, which is passed back to the caller; any other value is
  // stored as given.
  if (*handle == nullptr) *handle = firmware.NewHandle();
  firmware.protocols_.push_back(SimProtocol{*guid, interface, *handle, true});
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SimFirmware::LocateProtocolService(EFI_GUID* guid, VOID* /*registration*/,
                                                     VOID** interface) {
  if (guid == nullptr || interface == nullptr) return EFI_INVALID_PARAMETER;
  SimFirmware& firmware = Firmware();
  // Logged before the search, so lookups that find nothing appear too.
  firmware.protocolLookups_.push_back(*guid);
  for (const SimProtocol& protocol : firmware.protocols_) {
    if (GuidsEqual(&protocol.guid, guid)) {
      *interface = protocol.interface;
      return EFI_SUCCESS;
    }
  }
  *interface = nullptr;
  return EFI_NOT_FOUND;
}

// Follows the usual two-call pattern: for a 5-byte variable, a call with *dataSize 0 sets it to 5
// and returns EFI_BUFFER_TOO_SMALL, and a second call with 5 copies the data. Both calls are
// logged as reads.
EFI_STATUS EFIAPI SimFirmware::GetVariableService(CHAR16* name, EFI_GUID* guid, UINT32* attributes,
                                                  UINTN* dataSize, VOID* data) {
  if (name == nullptr || guid == nullptr || dataSize == nullptr) return EFI_INVALID_PARAMETER;
  SimFirmware& firmware = Firmware();
  std::u16string wanted(name);
  firmware.variableReads_.push_back(wanted);
  for (const SimVariable& variable : firmware.variables_) {
    if (variable.name != wanted || !GuidsEqual(&variable.guid, guid)) continue;
    // Tested before the null check on data, so that a size query may pass a null buffer.
    if (*dataSize < variable.data.size()) {
      *dataSize = variable.data.size();
      return EFI_BUFFER_TOO_SMALL;
    }
    if (data == nullptr && !variable.data.empty()) return EFI_INVALID_PARAMETER;
    // An empty variable may come with a null data pointer, which memcpy must not be given even for
    // zero bytes.
    if (!variable.data.empty()) std::memcpy(data, variable.data.data(), variable.data.size());
    *dataSize = variable.data.size();
    if (attributes != nullptr) *attributes = kVariableAttributes;
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}
