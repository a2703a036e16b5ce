/*
 * Decides whether paths name one file and gathers a command's outputs until they can be put in
 * place together. RefuseSharedFiles compares paths through SameFile, which asks Identify what each
 * one names at that moment. Stage sends bytes either to a StagedFile or to the text kept for
 * standard output; Commit then renames the files in the order they were staged and prints that
 * text last, so a failed rename prints nothing. Commit must follow only when every Stage returned
 * true, because a file whose write failed stays in the list.
 */
#include "tools/files/output_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <ostream>

#include "tools/text/refusal.h"
#include "tools/text/shown_text.h"

namespace {

// A file that exists is known by its device and inode; one that does not yet
// by its normalised absolute path. Resolving the folders that exist makes
// "link/out.ffs" the file in the folder the link names.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;
};

FileIdentity Identify(const std::string& path) {
  FileIdentity identity;
  struct stat status {};
  // stat follows symbolic links, so a link and its target get the same identity; a path it fails
  // on for any reason counts as not existing.
  if (stat(path.c_str(), &status) == 0) {
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    return identity;
  }
  std::error_code code;
  std::filesystem::path absolute = std::filesystem::absolute(path, code);
  if (code) absolute = path;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, code);
  identity.path = (code ? absolute : resolved).lexically_normal().string();
  return identity;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  // Compared as text before any lookup: "-" matches no file, while "./-" is an ordinary path.
  bool standardA = a == kStandardOutputPath, standardB = b == kStandardOutputPath;
  if (standardA || standardB) return standardA && standardB;
  FileIdentity first = Identify(a), second = Identify(b);
  if (first.exists != second.exists) return false;
  if (first.exists) return first.device == second.device && first.inode == second.inode;
  return first.path == second.path;
}

bool RefuseSharedFiles(const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& inputs,
                       std::string* error) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    const NamedPath& output = outputs[i];
    if (output.path.empty()) continue;
    auto shared = [&](const NamedPath& other) {
      return !other.path.empty() && SameFile(output.path, other.path);
    };
    // Looking only at earlier outputs meets each pair once: with three, (0,1), (0,2) and (1,2).
    for (size_t j = 0; j < i; ++j) {
      if (shared(outputs[j])) {
        return Refuse(error, outputs[j].role + " and " + output.role + " name the same file (" +
                                 ShownArgument(outputs[j].path) + ", " +
                                 ShownArgument(output.path) + "); give each output its own");
      }
    }
    for (const NamedPath& input : inputs) {
      if (shared(input)) {
        return Refuse(error, output.role + " names the same file as " + input.role + " (" +
                                 ShownArgument(input.path) +
                                 "); an output never replaces an input");
      }
    }
  }
  return true;
}

bool OutputFiles::Stage(const std::string& path, const std::vector<uint8_t>& bytes,
                        std::string* error) {
  if (path == kStandardOutputPath) {
    standardOutput_.append(bytes.begin(), bytes.end());
    return true;
  }
  // A StagedFile can be neither copied nor moved, so the list holds pointers; one whose Write
  // failed removes its temporary file when the list is destroyed.
  staged_.push_back(std::make_unique<StagedFile>());
  return staged_.back()->Write(path, bytes, error);
}

bool OutputFiles::Stage(const std::string& path, const std::string& text, std::string* error) {
  return Stage(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

bool OutputFiles::Commit(std::ostream& out, std::string* error) {
  for (const std::unique_ptr<StagedFile>& file : staged_) {
    if (!file->Commit(error)) return false;
  }
  // Whether it reached standard output shows when the command finishes
  // (FinishStandardOutput).
  out << standardOutput_;
  return true;
}

bool TakesStandardOutput(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (path == kStandardOutputPath) return true;
  }
  return false;
}
