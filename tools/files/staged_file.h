// An output file that appears whole or not at all: its bytes are written to a
// temporary file beside it, and only Commit renames that into place. A
// staged file destroyed before Commit removes its temporary file, so a
// failure leaves neither a partial output nor a stray temporary behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Writes bytes to a new temporary file in path's folder, with the
  // permissions a new file gets there. Returns false with one line in error,
  // "cannot write PATH (reason)", when it cannot be created or written, or
  // when something other than a regular file is at path (a device, a FIFO,
  // a directory or a symbolic link, which are neither followed nor replaced).
  bool Write(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
  // Renames the temporary file to the path given to Write, replacing the
  // regular file there if any. Returns false with one line in error, removing
  // the temporary file.
  bool Commit(std::string* error);

 private:
  std::string path_;
  std::string temporary_;  // empty once committed or removed
};
