#include "tools/image/physical_windows.h"
#include "tools/text/hex_text.h"
#include "tools/text/refusal.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "firmware/config_window.h"
#include "include/pci_registers.h"
#include "include/platform_layouts.h"

namespace {

// The windows are mapped in units: a bus of configuration space (32 devices
// x 8 functions x 4 KiB) and a port id of the private window.
constexpr size_t kBusBytes = kRootBridgeWindowStride / pci::kBusesPerRootBridge;
constexpr size_t kConfigUnitCount = kRootBridgeWindows * pci::kBusesPerRootBridge;
constexpr size_t kPortBytes = kPrivatePortStride;
constexpr size_t kPortCount = kPrivatePortIds;
constexpr uint64_t kPrivateWindowEnd = kPrivateRegisterWindowBase + kPortCount * kPortBytes;
static_assert(kConfigWindowBase + kConfigUnitCount * kBusBytes == kConfigWindowEnd,
              "the units cover the configuration windows");
constexpr size_t kAllOnesFileBytes = kBusBytes;  // large enough for either unit
static_assert(kAllOnesFileBytes >= kPortBytes, "one file backs both units");
constexpr uint8_t kAllOnes = 0xFF;
constexpr uint64_t kFunctionOffsetMask = kConfigFunctionBytes - 1;

std::string RangeText(uint64_t address, size_t size) {
  return HexText(address) + "-" + HexText(address + size - 1);
}

// A memory file of kAllOnesFileBytes bytes of 0xFF, or -1 with errno set.
int MakeAllOnesFile() {
  int fd = memfd_create("hpcpad-all-ones", MFD_CLOEXEC);
  if (fd < 0) return -1;
  std::vector<uint8_t> ones(kAllOnesFileBytes, kAllOnes);
  size_t written = 0;
  while (written < ones.size()) {
    ssize_t n = write(fd, ones.data() + written, ones.size() - written);
    if (n <= 0) {
      int saved = errno;
      close(fd);
      errno = saved;
      return -1;
    }
    written += static_cast<size_t>(n);
  }
  return fd;
}

// The bus unit that holds an address in the windows.
size_t ConfigUnitIndex(uint64_t address) {
  ConfigWindowRegister where = DecodeConfigWindowAddress(address);
  return size_t{where.RootBridge} * pci::kBusesPerRootBridge + where.Bus;
}

}  // namespace

PhysicalWindows::~PhysicalWindows() { Unmap(); }

PhysicalWindows& ProcessPhysicalWindows() {
  static PhysicalWindows* windows = new PhysicalWindows;
  return *windows;
}

bool PhysicalWindows::Map(SimHardware& hardware, std::string* error) {
  Unmap();
  int allOnesFile = MakeAllOnesFile();
  if (allOnesFile < 0) {
    *error = std::string("cannot make the all-ones backing file: ") + std::strerror(errno);
    return false;
  }
  bool mapped = MapConfigWindows(hardware, allOnesFile, error) &&
                MapPrivateWindow(hardware, allOnesFile, error);
  close(allOnesFile);  // the mappings keep the file
  if (!mapped) {
    Unmap();
    return false;
  }
  hardware_ = &hardware;
  hardware.SetWriteObserver([this](uint64_t address, uint8_t) { MirrorConfigWrite(address); });
  return true;
}

void PhysicalWindows::Unmap() {
  if (hardware_ != nullptr) hardware_->SetWriteObserver(nullptr);
  hardware_ = nullptr;
  for (const Unit& unit : units_) munmap(reinterpret_cast<void*>(unit.address), unit.size);
  units_.clear();
}

// MAP_FIXED_NOREPLACE refuses a range that holds anything already; a kernel
// that does not know the flag takes it as a hint, so the address is checked.
bool PhysicalWindows::MapUnit(uint64_t address, size_t size, bool own, int allOnesFile,
                              std::string* error) {
  void* wanted = reinterpret_cast<void*>(address);
  void* at = own ? mmap(wanted, size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0)
                 : mmap(wanted, size, PROT_READ, MAP_SHARED | MAP_FIXED_NOREPLACE, allOnesFile, 0);
  if (at == MAP_FAILED || at != wanted) {
    std::string reason = (at != MAP_FAILED || errno == EEXIST)
                             ? "the range is already taken in this process"
                             : std::strerror(errno);
    if (at != MAP_FAILED) munmap(at, size);
    *error = "cannot back physical range " + RangeText(address, size) + ": " + reason;
    return false;
  }
  units_.push_back({address, size, own});
  if (own) std::memset(at, kAllOnes, size);
  return true;
}

bool PhysicalWindows::MapConfigWindows(const SimHardware& hardware, int allOnesFile,
                                       std::string* error) {
  std::vector<bool> busHasFunction(kConfigUnitCount, false);
  for (const auto& [id, space] : hardware.Functions()) {
    (void)space;
    busHasFunction[ConfigUnitIndex(SimHardware::FunctionAddress(id))] = true;
  }
  for (size_t i = 0; i < kConfigUnitCount; ++i) {
    uint64_t address = kConfigWindowBase + i * kBusBytes;
    if (!MapUnit(address, kBusBytes, busHasFunction[i], allOnesFile, error)) return false;
  }
  for (const auto& [id, space] : hardware.Functions()) {
    void* function = reinterpret_cast<void*>(SimHardware::FunctionAddress(id));
    std::memcpy(function, space.data(), space.size());
  }
  return true;
}

bool PhysicalWindows::MapPrivateWindow(const SimHardware& hardware, int allOnesFile,
                                       std::string* error) {
  std::vector<bool> portHasRegister(kPortCount, false);
  for (const auto& [address, value] : hardware.PrivateBytes()) {
    (void)value;
    if (address >= kPrivateRegisterWindowBase && address < kPrivateWindowEnd) {
      portHasRegister[(address - kPrivateRegisterWindowBase) / kPortBytes] = true;
    }
  }
  for (size_t i = 0; i < kPortCount; ++i) {
    uint64_t address = kPrivateRegisterWindowBase + i * kPortBytes;
    if (!MapUnit(address, kPortBytes, portHasRegister[i], allOnesFile, error)) return false;
  }
  for (const auto& [address, value] : hardware.PrivateBytes()) {
    if (address >= kPrivateRegisterWindowBase && address < kPrivateWindowEnd) {
      *reinterpret_cast<uint8_t*>(address) = value;
    }
  }
  return true;
}

// A write may make a function present on a bus that had none, so the bus
// first gets memory of its own; then the whole function is copied again,
// which also covers a function that the write made present (all zero).
void PhysicalWindows::MirrorConfigWrite(uint64_t address) {
  if (!InConfigWindows(address)) return;
  Unit& unit = units_[ConfigUnitIndex(address)];
  if (!unit.own) {
    void* wanted = reinterpret_cast<void*>(unit.address);
    if (mmap(wanted, unit.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
             0) != wanted) {
      // Replacing a mapping this object owns does not fail short of running
      // out of memory, and the image would then read stale hardware.
      std::fprintf(stderr, "hpcpad: cannot follow a configuration write at %s: %s\n",
                   HexText(address).c_str(), std::strerror(errno));
      std::exit(EXIT_FAILURE);
    }
    std::memset(wanted, kAllOnes, unit.size);
    unit.own = true;
  }
  ConfigWindowRegister where = DecodeConfigWindowAddress(address);
  uint32_t id = SimHardware::FunctionId(where.RootBridge, where.Bus, where.Device, where.Function);
  void* function = reinterpret_cast<void*>(address & ~kFunctionOffsetMask);
  auto found = hardware_->Functions().find(id);
  if (found != hardware_->Functions().end()) {
    std::memcpy(function, found->second.data(), found->second.size());
  } else {
    std::memset(function, kAllOnes, SimHardware::kFunctionBytes);
  }
}
