// PENDING: placeholder definitions so that every folder links while its owner builds
// the real ones; each owner deletes its part, and this file goes when empty.
#include "tools/efi_boot.h"

bool PrepareImageBoot(const std::string&, BootOptions*, std::string* error) {
  *error = "loading the image is not built yet";
  return false;
}
