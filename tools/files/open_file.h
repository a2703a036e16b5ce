// A file opened for reading by descriptor, closed on every way out of the
// read that holds it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

class OpenFile {
 public:
  explicit OpenFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() {
    if (fd_ >= 0) close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  // The descriptor, or -1 (errno says why) when the file could not be opened.
  int fd() const { return fd_; }

 private:
  int fd_;
};
