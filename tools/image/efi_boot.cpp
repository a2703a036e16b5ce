#include "tools/image/efi_boot.h"

#include <memory>
#include <utility>
#include <vector>

#include "sim/hardware/hardware.h"
#include "tools/files/file_input.h"
#include "tools/image/efi_image.h"
#include "tools/image/physical_windows.h"
#include "tools/text/shown_text.h"

namespace {

// Every image loaded, for the rest of the process: the firmware may still
// hold an image's protocol between boots. Never destroyed, so no exit-time
// teardown races a protocol call.
std::vector<std::unique_ptr<EfiImage>>& LoadedImages() {
  static auto* images = new std::vector<std::unique_ptr<EfiImage>>;
  return *images;
}

// The loaded image with exactly these file bytes, loading it when new.
EfiImage* FindOrLoad(std::vector<uint8_t> file, std::string* error) {
  for (const std::unique_ptr<EfiImage>& image : LoadedImages()) {
    if (image->File() == file) return image.get();
  }
  std::unique_ptr<EfiImage> image = EfiImage::Load(std::move(file), error);
  if (!image) return nullptr;
  LoadedImages().push_back(std::move(image));
  return LoadedImages().back().get();
}

}  // namespace

bool PrepareImageBoot(const std::string& imagePath, BootOptions* options, std::string* error) {
  std::vector<uint8_t> file;
  EfiImage* image = nullptr;
  if (!ReadInputFile(imagePath, kMaxInputBytes, &file, error)) return false;
  image = FindOrLoad(std::move(file), error);
  if (image == nullptr) {
    *error = ShownArgument(imagePath) + ": " + *error;
    return false;
  }
  options->entry = image->Entry();
  // Each boot starts from the image's load-time data and the hardware just
  // laid out; the windows of the boot before are released first.
  options->beforeEntry = [image](std::string* entryError) {
    return image->Restore(entryError) && ProcessPhysicalWindows().Map(Hardware(), entryError);
  };
  // The image reads the windows by plain loads, which nothing observes.
  options->countConfigReads = false;
  return true;
}
