// Shared set-up for the fuzz targets: a fresh simulated platform per input, a
// reader that takes fields and framed sections off the input, and checks that
// the driver released everything it was not meant to keep.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "driver/driver_state.h"
#include "driver/hot_plug_instance.h"
#include "driver/root_hpc_list.h"
#include "firmware/firmware_tables.h"
#include "include/efi_pci_hot_plug_init.h"
#include "sim/boot/session.h"
#include "sim/firmware/firmware.h"
#include "sim/platform/platform.h"

// Starts an input on freshly loaded driver state with the firmware tables
// recorded, as the entry point would leave them.
inline void StartFuzzInput() {
  ResetSimulation();
  RecordSystemTable(Firmware().SystemTable());
}

// Frees the simulated machine an input laid before the input ends, on every
// path out of it: libFuzzer takes an input that leaves more allocated than
// it found for a possible leak and runs it again to look.
struct FuzzInputScope {
  FuzzInputScope() = default;
  FuzzInputScope(const FuzzInputScope&) = delete;
  FuzzInputScope& operator=(const FuzzInputScope&) = delete;
  ~FuzzInputScope() { ResetSimulation(); }
};

// A finding: the message on standard error, then abort so libFuzzer keeps
// the input.
[[noreturn]] inline void Finding(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

inline void Require(bool condition, const char* what) {
  if (!condition) Finding(what);
}

// Aborts (a finding) when any pool buffer is still live or a free was bad.
inline void RequireNoLeaks(const char* what) {
  const SimPool& pool = Firmware().Pool();
  if (!pool.Live().empty() || !pool.BadFrees().empty()) {
    std::fprintf(stderr, "%s: %zu live buffers, %zu bad frees\n", what, pool.Live().size(),
                 pool.BadFrees().size());
    std::abort();
  }
}

// The installed protocol, or null.
inline EFI_PCI_HOT_PLUG_INIT_PROTOCOL* InstalledHotPlugInit() {
  return static_cast<EFI_PCI_HOT_PLUG_INIT_PROTOCOL*>(
      Firmware().FindInstalledProtocol(EFI_PCI_HOT_PLUG_INIT_PROTOCOL_GUID));
}

// Aborts unless the live pool buffers are exactly the ones the driver keeps
// for the rest of boot: one 22-byte copy per root controller list entry and,
// once installed, the protocol instance. No free may have been bad.
inline void RequireOnlyDriverBuffers(const char* what) {
  const SimPool& pool = Firmware().Pool();
  std::set<const void*> kept;
  for (UINTN i = 0; i < gDriver.RootHpcCount; ++i) {
    const void* path = gDriver.RootHpcTable[i].HpcDevicePath;
    auto block = pool.Live().find(const_cast<void*>(path));
    if (block == pool.Live().end() || block->second.size != kHpcDevicePathBytes) {
      std::fprintf(stderr, "%s: list entry %zu is not a live 22-byte copy\n", what,
                   static_cast<size_t>(i));
      std::abort();
    }
    kept.insert(path);
  }
  if (EFI_PCI_HOT_PLUG_INIT_PROTOCOL* protocol = InstalledHotPlugInit()) {
    const void* instance =
        reinterpret_cast<const uint8_t*>(protocol) - offsetof(HotPlugInitInstance, HotPlugInit);
    auto block = pool.Live().find(const_cast<void*>(instance));
    if (block == pool.Live().end() || block->second.size != sizeof(HotPlugInitInstance)) {
      std::fprintf(stderr, "%s: the installed interface is not inside a live instance\n", what);
      std::abort();
    }
    kept.insert(instance);
  }
  if (pool.Live().size() != kept.size() || !pool.BadFrees().empty()) {
    std::fprintf(stderr, "%s: %zu live buffers where the driver keeps %zu, %zu bad frees\n", what,
                 pool.Live().size(), kept.size(), pool.BadFrees().size());
    std::abort();
  }
}

// A folder of this process's own under the temporary folder, for targets
// whose reader takes a file by its path; removed when the process exits.
inline const std::string& FuzzFolder() {
  struct Folder {
    std::string path;
    Folder() : path(std::filesystem::temp_directory_path().string() + "/hpcpad-fuzz-XXXXXX") {
      Require(mkdtemp(path.data()) != nullptr, "cannot make a folder for the fuzz target");
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

// Writes bytes to the file at path, replacing it.
inline void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  Require(file != nullptr, "cannot write a file for the fuzz target");
  bool written = std::fwrite(data, 1, size, file) == size;
  Require(std::fclose(file) == 0 && written, "cannot write a file for the fuzz target");
}

// Takes fields off the front of an input. Past the end every field reads 0
// and every section is empty, so any input decodes.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t Left() const { return size_ - position_; }

  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }

  uint16_t Word() {
    uint16_t low = Byte();
    return static_cast<uint16_t>(low | Byte() << 8);
  }

  uint32_t Dword() {
    uint32_t low = Word();
    return low | static_cast<uint32_t>(Word()) << 16;
  }

  // The next count bytes, fewer when the input ends first.
  std::vector<uint8_t> Bytes(size_t count) {
    count = std::min(count, Left());
    std::vector<uint8_t> bytes(data_ + position_, data_ + position_ + count);
    position_ += count;
    return bytes;
  }

  // A section: a 16-bit length, then that many bytes (what is left when the
  // input is shorter).
  std::vector<uint8_t> Section() { return Bytes(Word()); }

  std::vector<uint8_t> Rest() { return Bytes(Left()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// Gives every PCH and SA root port the same setup amounts.
inline void FillSetupAmounts(PlatformSpec& platform, uint8_t busCount, uint16_t memSizeMb,
                             uint8_t ioSizeKb) {
  platform.pchSetup.portBusCount.fill(busCount);
  platform.pchSetup.portMemSizeMb.fill(memSizeMb);
  platform.pchSetup.portIoSizeKb.fill(ioSizeKb);
  platform.saSetup.portBusCount.fill(busCount);
  platform.saSetup.portMemSizeMb.fill(memSizeMb);
  platform.saSetup.portIoSizeKb.fill(ioSizeKb);
}
