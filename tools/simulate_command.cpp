// hpcpad simulate [--json] [--efi IMAGE] [PLATFORM.json]: boots a platform
// (a file, or the built-in default) with the linked-in driver core or with a
// driver image, and reports the root controllers, the hierarchy and every
// hot-plug controller's reserve.
#include <exception>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "sim/boot/boot.h"
#include "sim/platform/default_platform.h"
#include "tools/commands.h"
#include "tools/efi_boot.h"
#include "tools/platform_file.h"
#include "tools/plug.h"
#include "tools/report.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed =
    1;  // a platform file or image that cannot be used, a boot that cannot run
constexpr int kExitUsage = 2;

constexpr const char* kPrefix = "hpcpad simulate: ";

struct SimulateArguments {
  bool json = false;
  std::string imagePath;
  std::string platformPath;
  std::vector<std::string> plugs;  // PORT=DEVICE, in the order given
};

// Returns false with one line in *error for an unknown option, a missing
// image path or a second platform file.
bool ParseArguments(const std::vector<std::string>& args, SimulateArguments* parsed,
                    std::string* error) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg == "--json") {
      parsed->json = true;
    } else if (!optionsEnded && arg == "--efi") {
      if (i + 1 == args.size()) {
        *error = "--efi needs the path of a driver image";
        return false;
      }
      parsed->imagePath = args[++i];
    } else if (!optionsEnded && arg == "--plug") {
      if (i + 1 == args.size()) {
        *error = "--plug needs PORT=DEVICE";
        return false;
      }
      parsed->plugs.push_back(args[++i]);
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option '" + arg +
               "' (usage: hpcpad simulate [--json] [--efi IMAGE] [--plug PORT=DEVICE]... "
               "[PLATFORM.json])";
      return false;
    } else if (parsed->platformPath.empty()) {
      parsed->platformPath = arg;
    } else {
      *error = "one platform file at a time ('" + parsed->platformPath + "', then '" + arg + "')";
      return false;
    }
  }
  return true;
}

int Simulate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  SimulateArguments parsed;
  std::string error;
  if (!ParseArguments(args, &parsed, &error)) {
    err << kPrefix << error << "\n";
    return kExitUsage;
  }

  PlatformSpec platform;
  if (parsed.platformPath.empty()) {
    platform = DefaultPlatform();
  } else {
    if (!LoadPlatformFile(parsed.platformPath, &platform, &error)) {
      err << error << "\n";
      return kExitFailed;
    }
    if (platform.name.empty()) {
      platform.name = std::filesystem::path(parsed.platformPath).stem().string();
    }
  }

  std::vector<PlugArgument> plugs(parsed.plugs.size());
  for (size_t i = 0; i < plugs.size(); ++i) {
    if (!ParsePlugArgument(parsed.plugs[i], &plugs[i], &error)) {
      err << kPrefix << error << "\n";
      return kExitFailed;
    }
  }

  BootOptions options;
  if (!parsed.imagePath.empty() && !PrepareImageBoot(parsed.imagePath, &options, &error)) {
    err << kPrefix << parsed.imagePath << ": " << error << "\n";
    return kExitFailed;
  }

  BootReport report = BootPlatform(platform, options);
  if (!report.error.empty()) {
    err << kPrefix << "the boot could not run: " << report.error << "\n";
    return kExitFailed;
  }
  if (!PlugDevices(plugs, report, &error)) {
    err << kPrefix << error << "\n";
    return kExitFailed;
  }
  if (parsed.json) {
    WriteJsonReport(platform.name, report, out);
  } else {
    WriteTextReport(platform.name, report, out);
  }
  return kExitOk;
}

}  // namespace

int RunSimulateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Nothing may escape as a crash: anything unforeseen is one line and a
  // failed status.
  try {
    return Simulate(args, out, err);
  } catch (const std::exception& e) {
    err << kPrefix << "internal error: " << e.what() << "\n";
  } catch (...) {
    err << kPrefix << "internal error\n";
  }
  return kExitFailed;
}
