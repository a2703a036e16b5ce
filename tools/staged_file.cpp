#include "tools/staged_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/refusal.h"

namespace {

// Names tried for the temporary file before giving up; a clash needs another
// process of the same id, or a stray file from one.
constexpr int kTemporaryNameTries = 16;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as any new file

bool Fail(const std::string& path, const char* what, std::string* error) {
  return Refuse(error, path + ": cannot " + what + ": " + std::strerror(errno));
}

// Opens a new file named after path; returns its descriptor, or -1 with errno set.
int CreateTemporary(const std::string& path, std::string* temporary) {
  for (int i = 0; i < kTemporaryNameTries; ++i) {
    *temporary = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(i);
    int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = EIO;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

StagedFile::~StagedFile() {
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool StagedFile::Write(const std::string& path, const std::vector<uint8_t>& bytes,
                       std::string* error) {
  path_ = path;
  std::string temporary;
  int fd = CreateTemporary(path, &temporary);
  if (fd < 0) return Fail(path, "create the file", error);
  temporary_ = temporary;
  bool written = WriteAll(fd, bytes);
  int writeErrno = errno;
  if (close(fd) != 0 && written) {
    written = false;
    writeErrno = errno;
  }
  if (!written) {
    errno = writeErrno;
    return Fail(path, "write the file", error);
  }
  return true;
}

bool StagedFile::Commit(std::string* error) {
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    bool failed = Fail(path_, "put the file in place", error);
    unlink(temporary_.c_str());
    temporary_.clear();
    return failed;
  }
  temporary_.clear();
  return true;
}
