/*
 * Loads an x86-64 EFI driver file into this process so that its entry point can be called.
 * ReadDriverImage parses and checks the file before any memory is mapped; Load then reserves the
 * address range and Place copies headers and sections, applies the relocations and hands over to
 * Protect. The object keeps the file bytes and the relocation list, so Restore can repeat Place at
 * the same address and undo what a run wrote into the image. Place needs the whole mapping
 * writable, which Load gets from mmap and Restore from mprotect.
 */
#include "tools/image/efi_image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "include/byte_access.h"
#include "tools/files/file_input.h"
#include "tools/text/hex_text.h"
#include "tools/text/refusal.h"

namespace {

constexpr uint64_t kDir64Size = 8;

size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

bool IsEmpty(const PeImage& headers, int directory) {
  return headers.dataDirectories[directory].Empty();
}

// What firmware accepts beyond a well-formed PE32+ file.
bool CheckDriverHeaders(const PeImage& headers, std::string* error) {
  if (headers.machine != kPeMachineX64) {
    return Refuse(error, "machine " + HexText(headers.machine) + " is not x86-64 (" +
                             HexText(kPeMachineX64) + ")");
  }
  if (headers.subsystem != kPeSubsystemEfiBootServiceDriver) {
    return Refuse(error, "subsystem " + std::to_string(headers.subsystem) +
                             " is not an EFI boot-service driver (" +
                             std::to_string(kPeSubsystemEfiBootServiceDriver) + ")");
  }
  if (headers.sizeOfImage > kMaxDriverImageBytes) {
    return Refuse(error, "SizeOfImage " + HexText(headers.sizeOfImage) + " is more than the " +
                             HexText(kMaxDriverImageBytes) + " bytes a driver image may take");
  }
  if (!IsEmpty(headers, kPeDirectoryImport) || !IsEmpty(headers, kPeDirectoryDelayImport)) {
    return Refuse(error, "the image has an import directory; a driver can import nothing");
  }
  // One byte at the entry point must lie in an executable section; elsewhere the page might not be
  // executable, and the first call would fault.
  const PeSection* entrySection = SectionOfRange(headers, headers.addressOfEntryPoint, 1);
  if (entrySection == nullptr || (entrySection->characteristics & kPeSectionExecute) == 0) {
    return Refuse(error, "entry point RVA " + HexText(headers.addressOfEntryPoint) +
                             " is not inside a code section");
  }
  return true;
}

// Firmware loads a driver wherever it finds memory, not at the image's
// preferred base, and fixes its absolute addresses from the base
// relocations: an image linked with them stripped would run with addresses
// into memory it does not own. An image that holds no absolute address needs
// none, and says so by leaving the stripped mark clear.
bool CheckRelocations(const PeImage& headers, const std::vector<PeBaseRelocation>& relocations,
                      std::string* error) {
  if (headers.characteristics & kPeFileRelocationsStripped) {
    return Refuse(error,
                  "its base relocations were stripped (file header characteristics " +
                      HexText(headers.characteristics) +
                      "): firmware loads a driver where it has memory and could not move this "
                      "one; link it without /FIXED");
  }
  for (const PeBaseRelocation& relocation : relocations) {
    // Entries of this type only pad a relocation block and patch nothing, so their address is not
    // checked.
    if (relocation.type == kPeRelocationAbsolute) continue;
    if (relocation.type != kPeRelocationDir64) {
      return Refuse(error, "relocation type " + std::to_string(relocation.type) + " at RVA " +
                               HexText(relocation.rva) +
                               " is not supported (only 64-bit addresses)");
    }
    // The whole 8-byte field must fit, because Place writes it without another check. In an image
    // of 0x5000 bytes, RVA 0x4FF8 is the last one accepted. The 64-bit constant keeps the sum from
    // wrapping at 32 bits.
    if (relocation.rva + kDir64Size > headers.sizeOfImage) {
      return Refuse(error, "relocation at RVA " + HexText(relocation.rva) +
                               " points outside the image's " + HexText(headers.sizeOfImage) +
                               " bytes");
    }
  }
  return true;
}

// Write and execute each bring read access along, so a section marked only as executable can still
// have constants read from it.
int PageProtection(uint32_t characteristics) {
  int protection = PROT_NONE;
  if (characteristics & kPeSectionRead) protection |= PROT_READ;
  if (characteristics & kPeSectionWrite) protection |= PROT_READ | PROT_WRITE;
  if (characteristics & kPeSectionExecute) protection |= PROT_READ | PROT_EXEC;
  return protection;
}

}  // namespace

// The order matters: the relocations are located through the parsed headers, and each step runs
// only if the one before succeeded. After a failure the outputs may be partly filled.
bool ReadDriverImage(const std::vector<uint8_t>& file, PeImage* headers,
                     std::vector<PeBaseRelocation>* relocations, std::string* error) {
  return ParsePeImage(file, headers, error) && CheckDriverHeaders(*headers, error) &&
         ReadBaseRelocations(file, *headers, relocations, error) &&
         CheckRelocations(*headers, *relocations, error);
}

std::unique_ptr<EfiImage> EfiImage::Load(std::vector<uint8_t> file, std::string* error) {
  PeImage headers;
  std::vector<PeBaseRelocation> relocations;
  if (!ReadDriverImage(file, &headers, &relocations, error)) return nullptr;
  size_t page = PageSize();
  // Rounded up to whole pages, since protections are set per page: 0x5200 bytes with 0x1000-byte
  // pages take 0x6000. Widening to size_t first keeps the sum from wrapping.
  size_t mappedSize = (size_t{headers.sizeOfImage} + page - 1) / page * page;
  void* base =
      mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) {
    Refuse(error,
           "cannot map " + HexText(mappedSize) + " bytes for the image: " + std::strerror(errno));
    return nullptr;
  }
  // From here the object owns the mapping, so when Place fails the destructor unmaps it.
  std::unique_ptr<EfiImage> image(new EfiImage(std::move(file), std::move(headers),
                                               std::move(relocations), static_cast<uint8_t*>(base),
                                               mappedSize));
  if (!image->Place(error)) return nullptr;
  return image;
}

std::unique_ptr<EfiImage> EfiImage::LoadFile(const std::string& path, std::string* error) {
  std::vector<uint8_t> file;
  if (!ReadInputFile(path, kMaxInputBytes, &file, error)) return nullptr;
  return Load(std::move(file), error);
}

EfiImage::EfiImage(std::vector<uint8_t> file, PeImage headers,
                   std::vector<PeBaseRelocation> relocations, uint8_t* base, size_t mappedSize)
    : file_(std::move(file)),
      headers_(std::move(headers)),
      relocations_(std::move(relocations)),
      base_(base),
      mappedSize_(mappedSize) {}

// Pointers from Entry, and others into the image, dangle after this, so the object must outlive
// any use the firmware makes of them.
EfiImage::~EfiImage() { munmap(base_, mappedSize_); }

DriverEntryPoint EfiImage::Entry() const {
  return reinterpret_cast<DriverEntryPoint>(base_ + headers_.addressOfEntryPoint);
}

// The image stays at its address, so earlier Entry results remain valid. Protect left the headers
// and code without write access, and Place would fault on them without this step. Execute access
// is gone until Place ends, so no image code may run meanwhile.
bool EfiImage::Restore(std::string* error) {
  if (mprotect(base_, mappedSize_, PROT_READ | PROT_WRITE) != 0) {
    return Refuse(error, std::string("cannot make the image writable: ") + std::strerror(errno));
  }
  return Place(error);
}

// Expects the whole mapping writable. Every extent was checked against
// SizeOfImage and the file when the image was parsed.
bool EfiImage::Place(std::string* error) {
  // Clears what an earlier run left, and gives section bytes beyond the copied file data their
  // initial zeros.
  std::memset(base_, 0, mappedSize_);
  std::memcpy(base_, file_.data(), headers_.sizeOfHeaders);
  for (const PeSection& section : headers_.sections) {
    std::memcpy(base_ + section.virtualAddress, file_.data() + section.pointerToRawData,
                section.CopiedSize());
  }
  // The distance from the preferred base to the real one: an image meant for 0x10000 but placed at
  // 0x50000 has delta 0x40000, so a stored 0x11000 becomes 0x51000. For a lower address the
  // unsigned value wraps, and the sum still comes out right.
  uint64_t delta = reinterpret_cast<uintptr_t>(base_) - headers_.imageBase;
  for (const PeBaseRelocation& relocation : relocations_) {
    if (relocation.type != kPeRelocationDir64) continue;
    // Adds to the value just copied from the file. Repeating this without a fresh copy would add
    // delta twice.
    WriteUint64(base_, relocation.rva, ReadUint64(base_, relocation.rva) + delta);
  }
  return Protect(error);
}

// Each page gets the union of what the sections on it need; the headers are
// read-only and pages no section covers are inaccessible.
bool EfiImage::Protect(std::string* error) {
  size_t page = PageSize();
  std::vector<int> protections(mappedSize_ / page, PROT_NONE);
  for (size_t at = 0; at < headers_.sizeOfHeaders; at += page) protections[at / page] |= PROT_READ;
  for (const PeSection& section : headers_.sections) {
    // An empty section touches no page, and the - 1 below would place its end before its start.
    if (section.LoadedSize() == 0) continue;
    size_t first = section.virtualAddress / page;
    // The page of the last byte, inclusive. With 0x1000-byte pages, a section at 0x1000 of 0x1001
    // bytes ends at 0x2000 and covers pages 1 and 2.
    size_t last = (size_t{section.virtualAddress} + section.LoadedSize() - 1) / page;
    for (size_t i = first; i <= last; ++i)
      protections[i] |= PageProtection(section.characteristics);
  }
  // A failure here leaves the pages with mixed protections, so the image must not be entered until
  // a later Restore succeeds.
  for (size_t i = 0; i < protections.size(); ++i) {
    if (mprotect(base_ + i * page, page, protections[i]) != 0) {
      return Refuse(
          error, std::string("cannot set the image's page protections: ") + std::strerror(errno));
    }
  }
  return true;
}
