// Loads the driver's .efi file into this process as firmware would: checks
// that it is an x86-64 PE32+ EFI boot-service driver that imports nothing,
// maps SizeOfImage bytes, lays out the headers and sections, applies the base
// relocations for wherever the mapping landed and sets each page's protection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/boot/boot.h"
#include "tools/image/pe_image.h"

// The most memory a driver image may ask for (its SizeOfImage). The driver
// takes tens of KiB; the bound keeps a file whose header asks for up to
// 4 GiB from having that much mapped and cleared.
inline constexpr uint32_t kMaxDriverImageBytes = uint32_t{16} << 20;

// Reads file as firmware would before loading it: a PE32+ image for x86-64,
// an EFI boot-service driver that imports nothing, of at most
// kMaxDriverImageBytes in memory, with its entry point in its code, its base
// relocations not stripped (firmware moves every driver) and only 64-bit (or
// padding) relocations, all inside the image. Returns false with
// one line in error otherwise.
bool ReadDriverImage(const std::vector<uint8_t>& file, PeImage* headers,
                     std::vector<PeBaseRelocation>* relocations, std::string* error);

class EfiImage {
 public:
  // Loads the image held in file. Returns null with one line in error when
  // ReadDriverImage refuses the file or the memory cannot be mapped.
  static std::unique_ptr<EfiImage> Load(std::vector<uint8_t> file, std::string* error);
  // The same, reading the file at path first.
  static std::unique_ptr<EfiImage> LoadFile(const std::string& path, std::string* error);

  ~EfiImage();
  EfiImage(const EfiImage&) = delete;
  EfiImage& operator=(const EfiImage&) = delete;

  // The driver's entry point, called with the Microsoft x64 convention.
  DriverEntryPoint Entry() const;
  // Lays the image out again from the file, so that its static data holds its
  // load-time values for the next boot. Returns false with one line in error
  // when the pages' protections cannot be changed.
  bool Restore(std::string* error);

  const uint8_t* Base() const { return base_; }
  const PeImage& Headers() const { return headers_; }
  const std::vector<uint8_t>& File() const { return file_; }

 private:
  EfiImage(std::vector<uint8_t> file, PeImage headers, std::vector<PeBaseRelocation> relocations,
           uint8_t* base, size_t mappedSize);
  bool Place(std::string* error);
  bool Protect(std::string* error);

  std::vector<uint8_t> file_;
  PeImage headers_;
  std::vector<PeBaseRelocation> relocations_;
  uint8_t* base_;
  size_t mappedSize_;
};
