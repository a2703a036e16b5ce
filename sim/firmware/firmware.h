// The simulated UEFI firmware: a system table whose services are served by a
// pool, a protocol database, a variable store, an event log and a
// configuration table holding the HOB list. One instance serves the process;
// Reset() lays it out anew for the next boot.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "include/efi_system_table.h"
#include "sim/firmware/pool.h"

struct SimProtocol {
  EFI_GUID guid;
  void* interface;
  EFI_HANDLE handle;
  bool installedByDriver;  // through InstallProtocolInterface, not a producer
};

struct SimVariable {
  std::u16string name;
  EFI_GUID guid;
  std::vector<uint8_t> data;
};

class SimFirmware {
 public:
  SimFirmware();
  SimFirmware(const SimFirmware&) = delete;
  SimFirmware& operator=(const SimFirmware&) = delete;

  // Forgets every protocol, variable, event, table entry and kept blob, and
  // resets the pool (releasing every live buffer).
  void Reset();

  EFI_SYSTEM_TABLE* SystemTable() { return &systemTable_; }
  SimPool& Pool() { return pool_; }

  // Keeps a copy of bytes for the rest of the boot and returns its stable
  // address: the storage behind producer protocols and the HOB list.
  void* KeepBlob(const std::vector<uint8_t>& bytes);

  // Protocol database. AddProtocol stands for another firmware component
  // producing an interface.
  void AddProtocol(const EFI_GUID& guid, void* interface);
  const std::vector<SimProtocol>& Protocols() const { return protocols_; }
  // The interface the driver installed for guid, or null.
  void* FindInstalledProtocol(const EFI_GUID& guid) const;

  // Variable store.
  void SetVariable(const std::u16string& name, const EFI_GUID& guid,
                   const std::vector<uint8_t>& data);
  const std::vector<SimVariable>& Variables() const { return variables_; }

  // Configuration table; SetHobList keeps the bytes and lists them under
  // EFI_HOB_LIST_GUID.
  void AddConfigurationTable(const EFI_GUID& guid, void* table);
  void SetHobList(const std::vector<uint8_t>& hobList);

  // What the driver asked of the firmware, in order.
  const std::vector<std::u16string>& VariableReads() const { return variableReads_; }
  const std::vector<EFI_GUID>& ProtocolLookups() const { return protocolLookups_; }
  const std::vector<EFI_EVENT>& SignalledEvents() const { return signalledEvents_; }
  void ClearCallLog();

 private:
  static EFI_STATUS EFIAPI AllocatePoolService(EFI_MEMORY_TYPE type, UINTN size, VOID** buffer);
  static EFI_STATUS EFIAPI FreePoolService(VOID* buffer);
  static EFI_STATUS EFIAPI SignalEventService(EFI_EVENT event);
  static EFI_STATUS EFIAPI InstallProtocolInterfaceService(EFI_HANDLE* handle, EFI_GUID* guid,
                                                           EFI_INTERFACE_TYPE type,
                                                           VOID* interface);
  static EFI_STATUS EFIAPI LocateProtocolService(EFI_GUID* guid, VOID* registration,
                                                 VOID** interface);
  static EFI_STATUS EFIAPI GetVariableService(CHAR16* name, EFI_GUID* guid, UINT32* attributes,
                                              UINTN* dataSize, VOID* data);

  EFI_HANDLE NewHandle();
  void PublishConfigurationTable();

  EFI_SYSTEM_TABLE systemTable_{};
  EFI_BOOT_SERVICES bootServices_{};
  EFI_RUNTIME_SERVICES runtimeServices_{};
  SimPool pool_;
  std::vector<SimProtocol> protocols_;
  std::vector<SimVariable> variables_;
  std::vector<EFI_CONFIGURATION_TABLE> configurationTable_;
  std::vector<std::unique_ptr<std::vector<uint8_t>>> blobs_;
  std::vector<std::unique_ptr<uint64_t>> handles_;
  std::vector<std::u16string> variableReads_;
  std::vector<EFI_GUID> protocolLookups_;
  std::vector<EFI_EVENT> signalledEvents_;
};

// The firmware instance that the system table's services act on.
SimFirmware& Firmware();
