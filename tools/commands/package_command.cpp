// hpcpad package: wraps the driver image in a PI firmware file (a DXE driver) for a board's
// firmware volume, and optionally a minimal volume holding just that file for
// tools that read whole firmware images.
#include <ostream>
#include <string>
#include <vector>

#include "tools/commands/command_line.h"
#include "tools/commands/command_outputs.h"
#include "tools/commands/command_table.h"
#include "tools/commands/commands.h"
#include "tools/files/file_input.h"
#include "tools/files/output_files.h"
#include "tools/image/efi_image.h"
#include "tools/package/dependency_expression.h"
#include "tools/package/firmware_file.h"
#include "tools/package/firmware_volume.h"
#include "tools/text/guid_text.h"
#include "tools/text/shown_text.h"

namespace {

constexpr const char* kPrefix = "hpcpad package: ";

constexpr OptionSpec kOptions[] = {
    {"-o", "FILE.ffs", "the firmware file to write", kRequired | kOutputPath},
    {"--volume", "FILE.fd", "also write a minimal firmware volume holding only it", kOutputPath},
    {"--depex", "GUID,...|TRUE",
     "the protocols the driver waits for (TRUE: none); by default the variable architectural "
     "protocol and the SA port policy protocol"},
};

}  // namespace

const CommandUsage kPackageUsage = {
    Options(kOptions), "IMAGE",
    "Wraps the driver image IMAGE in a PI firmware file, a DXE driver, for a\n"
    "board's firmware volume.\n",
    "Each output is a regular file, new or replaced whole; another kind of file\n"
    "(a device, a symbolic link) is refused. Exit status: 0 written, 1 the image,\n"
    "the list or an output cannot be used, 2 a wrong command line.\n"};

namespace {

struct PackageArguments {
  std::string imagePath;
  std::string filePath;
  std::string volumePath;
  bool dependenciesGiven = false;
  std::string dependencies;
};

// Returns false with one line in *error for a missing image, a second
// image.
bool ReadArguments(const CommandLine& line, PackageArguments* parsed, std::string* error) {
  if (line.operands.empty() || line.operands[0].empty()) {
    *error = "needs an image (" + UsageLine(*FindCommand("package")) + ")";
    return false;
  }
  if (line.operands.size() > 1) {
    *error = "one image at a time (" + ShownArgument(line.operands[0]) + ", then " +
             ShownArgument(line.operands[1]) + ")";
    return false;
  }
  parsed->imagePath = line.operands[0];
  parsed->filePath = line.Value("-o");
  parsed->volumePath = line.Value("--volume");
  parsed->dependenciesGiven = line.Has("--depex");
  parsed->dependencies = line.Value("--depex");
  return true;
}

// Builds the file (and the volume when asked) in memory. Returns false with
// one line in error, before anything is written.
bool BuildOutputs(const PackageArguments& parsed, std::vector<uint8_t>* file,
                  std::vector<uint8_t>* volume, std::string* error) {
  std::vector<EFI_GUID> protocols = DriverDependencies();
  if (parsed.dependenciesGiven && !ParseDependencyList(parsed.dependencies, &protocols, error)) {
    return false;
  }
  std::vector<uint8_t> image;
  PeImage headers;
  std::vector<PeBaseRelocation> relocations;
  if (!ReadInputFile(parsed.imagePath, kMaxInputBytes, &image, error)) return false;
  if (!ReadDriverImage(image, &headers, &relocations, error)) {
    *error = ShownArgument(parsed.imagePath) + ": " + *error;
    return false;
  }
  if (!BuildDriverFile(image, EncodeDependencyExpression(protocols), file, error)) return false;
  return parsed.volumePath.empty() || BuildFirmwareVolume(*file, volume, error);
}

int Package(const CommandLine& line, CommandIo& io) {
  std::ostream& out = io.out;
  std::ostream& err = io.err;
  PackageArguments parsed;
  std::string error;
  // However each is spelled: the volume would overwrite the file, or either
  // the image.
  if (!ReadArguments(line, &parsed, &error) ||
      !CheckOutputs(line, {{"the image", parsed.imagePath}}, out, &error)) {
    return RefuseCommandLine(err, kPrefix, error);
  }
  std::vector<uint8_t> file, volume;
  if (!BuildOutputs(parsed, &file, &volume, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  // Both outputs are written in full before either is put in place.
  OutputFiles outputs;
  bool staged = outputs.Stage(parsed.filePath, file, &error) &&
                (parsed.volumePath.empty() || outputs.Stage(parsed.volumePath, volume, &error));
  if (!staged || !outputs.Commit(out, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  // Standard output holds the file or the volume when one is "-".
  if (OutputTakesStandardOutput(line)) return kExitOk;
  out << ShownArgument(parsed.filePath) << ": DXE driver file " << GuidText(kHpcpadFileGuid) << ", "
      << file.size() << " bytes\n";
  if (!parsed.volumePath.empty()) {
    out << ShownArgument(parsed.volumePath) << ": firmware volume holding it, " << volume.size()
        << " bytes\n";
  }
  return kExitOk;
}

}  // namespace

int PackageCommand(const CommandLine& line, CommandIo& io) { return Package(line, io); }
