// A command's output files: checked against each other and against the
// command's inputs by the file each path names, however it is spelled, and
// written together once the command's work is done: each to a temporary
// file beside it and renamed into place only when every one is written
// (StagedFile), so that a failure leaves no partial output and no input is
// ever overwritten. "-" as an output means standard output.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "tools/files/staged_file.h"

// The output path that means standard output.
inline constexpr const char kStandardOutputPath[] = "-";

// A path and what it is to the command, as errors name it: "--svg",
// "the platform file".
struct NamedPath {
  std::string role;
  std::string path;
};

// Whether two paths name the same file: the same device and inode when both
// exist (a hard link or a symbolic link to a file is that file), else the
// same absolute path once the folders that exist are resolved and "." and
// ".." are taken out ("out.ffs", "./out.ffs", "sub/../out.ffs" and
// "/here/out.ffs" alike). "-" is standard output, the same only as "-".
bool SameFile(const std::string& a, const std::string& b);

// Returns false with one line in *error when an output names the same file
// as another output or as an input: "--dump names the same file as the
// platform file (d.json)". Empty paths are left out.
bool RefuseSharedFiles(const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& inputs,
                       std::string* error);

class OutputFiles {
 public:
  // Writes bytes to a temporary file beside path, or keeps them for
  // standard output when path is "-". Returns false with StagedFile's line.
  bool Stage(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
  bool Stage(const std::string& path, const std::string& text, std::string* error);
  // Puts every staged file in place, then writes what is kept for standard
  // output to out. Returns false with one line in *error.
  bool Commit(std::ostream& out, std::string* error);

 private:
  std::vector<std::unique_ptr<StagedFile>> staged_;
  std::string standardOutput_;
};

// Whether any of paths is "-": the command's own report then stays off
// standard output, which holds that file.
bool TakesStandardOutput(const std::vector<std::string>& paths);
