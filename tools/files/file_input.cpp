#include "tools/files/file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <istream>
#include <streambuf>

#include "tools/files/file_failure.h"
#include "tools/files/open_file.h"
#include "tools/text/shown_text.h"

namespace {

constexpr size_t kChunkBytes = 64 * 1024;

std::string TooLarge(const std::string& name, size_t limit) {
  return ShownArgument(name) + ": is larger than " + std::to_string(limit) + " bytes";
}

// Reads chunks until the end of the file or one byte past limit, which is
// how a file too large shows without trusting its size: a device or a FIFO
// has none.
template <typename Buffer>
bool ReadWhole(const std::string& path, size_t limit, Buffer* bytes, std::string* error) {
  OpenFile file(path);
  if (file.fd() < 0) {
    *error = CannotOpen(path, ErrnoReason(errno));
    return false;
  }
  struct stat status {};
  if (fstat(file.fd(), &status) == 0 && S_ISDIR(status.st_mode)) {
    *error = ShownArgument(path) + ": is a directory";
    return false;
  }
  bytes->clear();
  // A regular file's size is known: one buffer of it, instead of the
  // doublings of a growing one, whose copies would hold the file twice over.
  if (S_ISREG(status.st_mode) && status.st_size >= 0) {
    bytes->reserve(std::min(static_cast<size_t>(status.st_size), limit) + 1);
  }
  while (bytes->size() <= limit) {
    size_t used = bytes->size();
    size_t wanted = std::min(kChunkBytes, limit + 1 - used);
    bytes->resize(used + wanted);
    ssize_t got = read(file.fd(), bytes->data() + used, wanted);
    if (got < 0 && errno == EINTR) {
      bytes->resize(used);
      continue;
    }
    if (got < 0) {
      *error = CannotRead(path, ErrnoReason(errno));
      return false;
    }
    bytes->resize(used + static_cast<size_t>(got));
    if (got == 0) return true;
  }
  *error = TooLarge(path, limit);
  return false;
}

}  // namespace

bool ReadInputFile(const std::string& path, size_t limit, std::string* bytes, std::string* error) {
  return ReadWhole(path, limit, bytes, error);
}

bool ReadInputFile(const std::string& path, size_t limit, std::vector<uint8_t>* bytes,
                   std::string* error) {
  return ReadWhole(path, limit, bytes, error);
}

namespace {

// Whether the end of in came from a failed read. The process's standard
// input reads through the C library, which answers a failed read (of a
// directory, of a closed descriptor) with the end of the file and keeps the
// failure aside; code is then the read's errno.
bool ReadFailed(std::istream& in, int* code) {
  if (in.rdbuf() != std::cin.rdbuf() || !std::ferror(stdin)) return false;
  *code = errno;
  return true;
}

}  // namespace

// Byte by byte from the stream's own buffer: a larger read would wait for
// more input than a person typing a line has given.
bool ReadInputLines(std::istream& in, const std::string& name, size_t limit,
                    const std::function<void(const std::string&)>& onLine, std::string* error) {
  using Traits = std::istream::traits_type;
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr) return true;
  std::string line;
  for (size_t total = 0;; ++total) {
    Traits::int_type c;
    errno = 0;
    try {
      c = buffer->sbumpc();
    } catch (const std::exception& e) {
      // A file buffer reports a failed read (of a directory, say) by throwing.
      *error = CannotRead(name, e.what());
      return false;
    }
    if (Traits::eq_int_type(c, Traits::eof())) {
      int code = 0;
      if (!ReadFailed(in, &code)) break;
      *error = CannotRead(name, ErrnoReason(code));
      return false;
    }
    if (total == limit) {
      *error = TooLarge(name, limit);
      return false;
    }
    if (Traits::to_char_type(c) == '\n') {
      onLine(line);
      line.clear();
    } else {
      line += Traits::to_char_type(c);
    }
  }
  if (!line.empty()) onLine(line);
  return true;
}
