/*
 * Reads through one descriptor into a buffer of the full limit, trimmed at the end to what
 * arrived; a failed read drops its partial bytes.
 */
#include "tools/live/sysfs_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "tools/files/open_file.h"

SysfsRead ReadSysfsFile(const std::string& path, size_t limit) {
  SysfsRead result;
  OpenFile file(path);
  if (file.fd() < 0) {
    result.error = errno;
    return result;
  }
  result.bytes.resize(limit);
  size_t used = 0;
  while (used < limit) {
    ssize_t got = read(file.fd(), result.bytes.data() + used, limit - used);
    // An interrupted read moved nothing, so the same range is asked for again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.error = errno;
      result.bytes.clear();
      return result;
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  result.bytes.resize(used);
  return result;
}

bool IsGone(int error) { return error == ENOENT || error == ENOTDIR; }
