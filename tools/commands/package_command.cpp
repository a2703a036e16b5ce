// hpcpad package IMAGE -o FILE.ffs [--volume FILE.fd] [--depex GUID,...|TRUE]:
// wraps the driver image in a PI firmware file (a DXE driver) for a board's
// firmware volume, and optionally a minimal volume holding just that file for
// tools that read whole firmware images.
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "tools/commands/command_line.h"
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
constexpr const char* kUsage =
    "usage: hpcpad package IMAGE -o FILE.ffs [--volume FILE.fd] [--depex GUID,...|TRUE]";
constexpr const char* kHelp =
    "usage: hpcpad package IMAGE -o FILE.ffs [--volume FILE.fd] [--depex GUID,...|TRUE]\n"
    "Wraps the driver image IMAGE in a PI firmware file, a DXE driver, for a\n"
    "board's firmware volume.\n"
    "  -o FILE.ffs       the firmware file to write (-: standard output)\n"
    "  --volume FILE.fd  also write a minimal firmware volume holding only it\n"
    "                    (-: standard output)\n"
    "  --depex GUID,...  the protocols the driver waits for (TRUE: none); by\n"
    "                    default the variable architectural protocol and the SA\n"
    "                    port policy protocol\n"
    "Each output is a regular file, new or replaced whole; another kind of file\n"
    "(a device, a symbolic link), the image, or the other output, however\n"
    "spelled, is refused. Exit status: 0 written, 1 the image,\n"
    "the list or an output cannot be used, 2 a wrong command line.\n";

struct PackageArguments {
  bool help = false;
  std::string imagePath;
  std::string filePath;
  std::string volumePath;
  bool dependenciesGiven = false;
  std::string dependencies;
};

// Stores the value of -o, --volume or --depex; false with one line in *error
// when the option was given before, as a second value would silently win.
bool TakeOnce(const std::string& option, const std::string& value, PackageArguments* parsed,
              std::string* error) {
  bool given = option == "-o"         ? !parsed->filePath.empty()
               : option == "--volume" ? !parsed->volumePath.empty()
                                      : parsed->dependenciesGiven;
  if (given) {
    *error = option + " is given twice; one value at a time";
    return false;
  }
  if (option == "-o") parsed->filePath = value;
  if (option == "--volume") parsed->volumePath = value;
  if (option == "--depex") {
    parsed->dependenciesGiven = true;
    parsed->dependencies = value;
  }
  return true;
}

// Returns false with one line in *error for an unknown or repeated option,
// an option without its value, a missing image or output, or a second image.
bool ParseArguments(const std::vector<std::string>& args, PackageArguments* parsed,
                    std::string* error) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
    if (isOption && arg == "--") {
      optionsEnded = true;
    } else if (isOption && (arg == "--help" || arg == "-h")) {
      parsed->help = true;
    } else if (isOption && (arg == "-o" || arg == "--volume" || arg == "--depex")) {
      if (i + 1 == args.size()) {
        *error = arg + " needs a value (" + kUsage + ")";
        return false;
      }
      if (!TakeOnce(arg, args[++i], parsed, error)) return false;
    } else if (isOption) {
      *error = "unknown option " + ShownArgument(arg) + " (" + kUsage + ")";
      return false;
    } else if (parsed->imagePath.empty()) {
      parsed->imagePath = arg;
    } else {
      *error = "one image at a time (" + ShownArgument(parsed->imagePath) + ", then " +
               ShownArgument(arg) + ")";
      return false;
    }
  }
  if (parsed->help) return true;
  if (parsed->imagePath.empty() || parsed->filePath.empty()) {
    *error = std::string("needs an image and -o FILE.ffs (") + kUsage + ")";
    return false;
  }
  // However each is spelled: the volume would overwrite the file, or either
  // the image.
  return RefuseSharedFiles({{"-o", parsed->filePath}, {"--volume", parsed->volumePath}},
                           {{"the image", parsed->imagePath}}, error);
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

int Package(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  PackageArguments parsed;
  if (std::optional<int> answered =
          AnswerCommandLine(args, ParseArguments, kPrefix, kHelp, &parsed, out, err)) {
    return *answered;
  }
  std::string error;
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
  if (TakesStandardOutput({parsed.filePath, parsed.volumePath})) return kExitOk;
  out << ShownArgument(parsed.filePath) << ": DXE driver file " << GuidText(kHpcpadFileGuid) << ", "
      << file.size() << " bytes\n";
  if (!parsed.volumePath.empty()) {
    out << ShownArgument(parsed.volumePath) << ": firmware volume holding it, " << volume.size()
        << " bytes\n";
  }
  return kExitOk;
}

}  // namespace

int RunPackageCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Nothing may escape as a crash: anything unforeseen is one line and a
  // failed status.
  try {
    return Package(args, out, err);
  } catch (const std::exception& e) {
    err << kPrefix << "internal error: " << EscapeControls(e.what()) << "\n";
  } catch (...) {
    err << kPrefix << "internal error\n";
  }
  return kExitFailed;
}
