/*
 * Words the failure to open, read or write a file as one line, all three through one helper so
 * that their form stays the same.
 */
#include "tools/files/file_failure.h"

#include <cstring>

#include "tools/text/shown_text.h"

namespace {

std::string Cannot(const char* what, const std::string& path, const std::string& reason) {
  return std::string("cannot ") + what + " " + ShownArgument(path) + " (" + reason + ")";
}

}  // namespace

std::string CannotOpen(const std::string& path, const std::string& reason) {
  return Cannot("open", path, reason);
}

std::string CannotRead(const std::string& path, const std::string& reason) {
  return Cannot("read", path, reason);
}

std::string CannotWrite(const std::string& path, const std::string& reason) {
  return Cannot("write", path, reason);
}

// strerror may reuse its buffer on a later call, so the text is returned as a copy.
std::string ErrnoReason(int code) { return code == 0 ? "reason unknown" : std::strerror(code); }
