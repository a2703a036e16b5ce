// Reading one attribute file of sysfs or efivarfs. Their sizes say nothing
// (every sysfs attribute reports 4096 bytes, and `config` gives a user
// without privilege only its first 64), so a file is read until its end or a
// limit; the system's error number is kept, since a file that is gone means
// something else than one that cannot be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SysfsRead {
  int error = 0;  // errno of the failed open or read; 0 when the bytes were read
  std::vector<uint8_t> bytes;
};

// At most limit bytes of the file at path: a longer file is cut there.
SysfsRead ReadSysfsFile(const std::string& path, size_t limit);

// Whether an error number says the file or a directory above it is not
// there (any more): ENOENT, or ENOTDIR for a directory replaced under it.
bool IsGone(int error);
