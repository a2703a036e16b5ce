#include "tools/efi_boot.h"

#include <memory>
#include <utility>
#include <vector>

#include "sim/hardware.h"
#include "tools/efi_image.h"
#include "tools/physical_windows.h"

namespace {

// What image boots leave behind for the rest of the process: every image
// loaded (the firmware may still hold its protocol between boots) and the
// physical windows of the latest boot. Never destroyed, so no exit-time
// teardown races a protocol call.
struct ImageBootHolder {
  std::vector<std::unique_ptr<EfiImage>> images;
  PhysicalWindows windows;
};

ImageBootHolder& Holder() {
  static ImageBootHolder* holder = new ImageBootHolder;
  return *holder;
}

// The loaded image with exactly these file bytes, loading it when new.
EfiImage* FindOrLoad(std::vector<uint8_t> file, std::string* error) {
  for (const std::unique_ptr<EfiImage>& image : Holder().images) {
    if (image->File() == file) return image.get();
  }
  std::unique_ptr<EfiImage> image = EfiImage::Load(std::move(file), error);
  if (!image) return nullptr;
  Holder().images.push_back(std::move(image));
  return Holder().images.back().get();
}

}  // namespace

bool PrepareImageBoot(const std::string& imagePath, BootOptions* options, std::string* error) {
  std::vector<uint8_t> file;
  EfiImage* image = nullptr;
  if (ReadFileBytes(imagePath, &file, error)) image = FindOrLoad(std::move(file), error);
  if (image == nullptr) return false;
  options->entry = image->Entry();
  // Each boot starts from the image's load-time data and the hardware just
  // laid out; the windows of the boot before are released first.
  options->beforeEntry = [image](std::string* entryError) {
    return image->Restore(entryError) && Holder().windows.Map(Hardware(), entryError);
  };
  // The image reads the windows by plain loads, which nothing observes.
  options->countConfigReads = false;
  return true;
}
