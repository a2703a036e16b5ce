// The PE32+ reader and the image loader on arbitrary bytes as a driver
// image. The structural reader (ParsePeImage, ReadBaseRelocations) and the
// driver check (ReadDriverImage) must refuse with one line or take the
// file, reading nothing outside it (the bytes are a copy of exactly their
// size, so any read past the end is a sanitizer report). An image the
// driver check takes must load: mapped, laid out, relocated and protected,
// and laid out again by Restore. hpcpad package on the same file (every
// input; written beside a firmware file in a folder of the process's own)
// must answer with one line "hpcpad package: FILE: ..." and status 1 exactly
// when the driver check refuses, and with status 0 and nothing written to
// standard error otherwise. The entry point is never called.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/commands/commands.h"
#include "tools/image/efi_image.h"
#include "tools/image/pe_image.h"

namespace {

// A driver image is tens of KiB; larger inputs would only slow the fuzzer
// (and a firmware file holds at most 16 MiB).
constexpr size_t kMaxImageBytes = size_t{1} << 20;

void RequireOneLine(const std::string& error, const char* what) {
  Require(!error.empty() && error.find('\n') == std::string::npos, what);
}

// The structure alone: sections and relocations as far as they go.
void ReadStructure(const std::vector<uint8_t>& file) {
  PeImage image;
  std::string error;
  if (!ParsePeImage(file, &image, &error)) {
    RequireOneLine(error, "a refused PE file is not one line");
    return;
  }
  for (const PeSection& section : image.sections) {
    Require(uint64_t{section.virtualAddress} + section.LoadedSize() <= image.sizeOfImage,
            "a section lies outside the image");
    Require(section.sizeOfRawData == 0 ||
                uint64_t{section.pointerToRawData} + section.sizeOfRawData <= file.size(),
            "a section's data lies outside the file");
  }
  std::vector<PeBaseRelocation> relocations;
  if (!ReadBaseRelocations(file, image, &relocations, &error)) {
    RequireOneLine(error, "refused relocations are not one line");
  }
}

bool LoadsAsDriver(const std::vector<uint8_t>& file) {
  PeImage headers;
  std::vector<PeBaseRelocation> relocations;
  std::string error;
  if (!ReadDriverImage(file, &headers, &relocations, &error)) {
    RequireOneLine(error, "a refused driver image is not one line");
    return false;
  }
  std::unique_ptr<EfiImage> image = EfiImage::Load(file, &error);
  if (!image) {
    std::fprintf(stderr, "%s\n", error.c_str());
    Finding("an image the driver check takes does not load");
  }
  Require(image->Restore(&error), "a loaded image cannot be laid out again");
  return true;
}

void RequirePackageAnswer(const std::vector<uint8_t>& file, bool driver) {
  const std::string imagePath = FuzzFolder() + "/image.efi";
  WriteFuzzFile(imagePath, file.data(), file.size());
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunPackageCommand({imagePath, "-o", FuzzFolder() + "/image.ffs"}, out, err);
  if (driver) {
    if (status != 0) {
      std::fprintf(stderr, "%s", err.str().c_str());
      Finding("hpcpad package refused an image the driver check takes");
    }
    Require(err.str().empty(), "hpcpad package wrote to standard error");
    return;
  }
  const std::string line = err.str();
  Require(status == 1, "hpcpad package answered a refused image with a status other than 1");
  Require(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1,
          "hpcpad package's refusal is not one line");
  Require(line.rfind("hpcpad package: " + imagePath + ": ", 0) == 0,
          "hpcpad package's refusal does not name the command and the image");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInputScope scope;
  if (size > kMaxImageBytes) return 0;
  const std::vector<uint8_t> file(data, data + size);
  ReadStructure(file);
  RequirePackageAnswer(file, LoadsAsDriver(file));
  return 0;
}
