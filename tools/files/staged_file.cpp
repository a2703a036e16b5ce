#include "tools/files/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "tools/files/file_failure.h"
#include "tools/text/refusal.h"

namespace {

// Names tried for the temporary file before giving up; a clash needs another
// process of the same id, or a stray file from one.
constexpr int kTemporaryNameTries = 16;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as any new file

bool Fail(const std::string& path, std::string* error) {
  return Refuse(error, CannotWrite(path, ErrnoReason(errno)));
}

// Why the file at path is not written when it is not a regular file, or null
// when nothing or a regular file is there. Renaming over a device node, a FIFO or a
// symbolic link would replace it with a regular file (as root, /dev/full or
// /dev/stdout) instead of writing to it, so those are refused; a symbolic
// link is not followed either, as the file it names may be any of them.
const char* NotARegularFile(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return nullptr;
  if (S_ISLNK(status.st_mode)) return "it is a symbolic link, not followed: give the file it names";
  if (S_ISDIR(status.st_mode)) return "it is a directory, not a regular file";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
    return "it is a device, not a regular file";
  if (S_ISFIFO(status.st_mode)) return "it is a FIFO, not a regular file";
  return "it is a socket, not a regular file";
}

bool RefuseNonRegular(const std::string& path, std::string* error) {
  const char* why = NotARegularFile(path);
  if (why == nullptr) return true;
  return Refuse(error, CannotWrite(path, why));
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
  if (!RefuseNonRegular(path, error)) return false;
  std::string temporary;
  int fd = CreateTemporary(path, &temporary);
  if (fd < 0) return Fail(path, error);
  temporary_ = temporary;
  bool written = WriteAll(fd, bytes);
  int writeErrno = errno;
  if (close(fd) != 0 && written) {
    written = false;
    writeErrno = errno;
  }
  if (!written) {
    errno = writeErrno;
    return Fail(path, error);
  }
  return true;
}

bool StagedFile::Commit(std::string* error) {
  // Again just before the rename: the path may have changed since Write.
  bool placed = RefuseNonRegular(path_, error);
  if (placed && rename(temporary_.c_str(), path_.c_str()) != 0) placed = Fail(path_, error);
  if (!placed) {
    unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  return true;
}
