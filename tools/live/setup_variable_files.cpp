#include "tools/live/setup_variable_files.h"

#include <algorithm>
#include <filesystem>

#include "include/platform_interfaces.h"
#include "sim/platform/setup_variables.h"
#include "tools/files/file_failure.h"
#include "tools/live/sysfs_file.h"
#include "tools/text/guid_text.h"
#include "tools/text/shown_text.h"

namespace {

// An efivarfs file starts with the variable's 32-bit attributes.
constexpr size_t kEfivarfsAttributeBytes = 4;
// Far beyond any variable a firmware store holds.
constexpr size_t kMaxVariableFileBytes = size_t{1} << 20;

struct SetupVariable {
  const CHAR16* name;
  const EFI_GUID& guid;
  UINTN size;
  void (*lay)(const std::vector<uint8_t>& data, PlatformSpec* platform);
  // Whether the platform holds the variable, and what it switches, for the
  // description.
  bool (*present)(const PlatformSpec& platform);
  std::string (*summary)(const PlatformSpec& platform);
};

std::string Indexes(const std::vector<size_t>& indexes) {
  if (indexes.empty()) return "none";
  std::string text;
  for (size_t index : indexes) text += (text.empty() ? "" : ", ") + std::to_string(index);
  return text;
}

std::string PchSummary(const PlatformSpec& platform) {
  std::vector<size_t> on;
  const auto& hotPlug = platform.pchSetup.rootPortHotPlug;
  for (size_t i = 0; i < hotPlug.size(); ++i) {
    if (hotPlug[i] != 0) on.push_back(i);
  }
  return "hot-plug on at PCH root-port indexes: " + Indexes(on);
}

std::string SaSummary(const PlatformSpec& platform) {
  return "Pmem64BitEnable " + std::to_string(platform.saSetup.pmem64BitEnable);
}

std::string SetupSummary(const PlatformSpec& platform) {
  const SetupSpec& setup = platform.setup;
  return "override switches: controller " + std::to_string(setup.controllerOverrideEnable) +
         ", integrated " + std::to_string(setup.integratedOverrideEnable) + ", master " +
         std::to_string(setup.paddingOverrideMaster);
}

const SetupVariable kSetupVariables[] = {
    {kSetupName, kSetupGuid, kSetupBytes,
     [](const std::vector<uint8_t>& data, PlatformSpec* platform) {
       platform->setup = ReadSetup(data);
     },
     [](const PlatformSpec& platform) { return platform.setup.present; }, SetupSummary},
    {kSaSetupName, kSaSetupGuid, kSaSetupBytes,
     [](const std::vector<uint8_t>& data, PlatformSpec* platform) {
       platform->saSetup = ReadSaSetup(data);
     },
     [](const PlatformSpec& platform) { return platform.saSetup.present; }, SaSummary},
    {kPchSetupName, kPchSetupGuid, kPchSetupBytes,
     [](const std::vector<uint8_t>& data, PlatformSpec* platform) {
       platform->pchSetup = ReadPchSetup(data);
     },
     [](const PlatformSpec& platform) { return platform.pchSetup.present; }, PchSummary},
};

// The 16-bit name as text; the names are plain ASCII.
std::string NameText(const CHAR16* name) {
  std::string text;
  for (; *name != 0; ++name) text += static_cast<char>(*name);
  return text;
}

const SetupVariable* FindVariable(const std::string& name) {
  for (const SetupVariable& variable : kSetupVariables) {
    if (NameText(variable.name) == name) return &variable;
  }
  return nullptr;
}

// efivarfs names a variable NAME-GUID, the GUID in lower case.
std::string EfivarfsName(const SetupVariable& variable) {
  std::string guid = GuidText(variable.guid);
  std::transform(guid.begin(), guid.end(), guid.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return NameText(variable.name) + "-" + guid;
}

// The variable's data, or false with why it cannot be used.
bool ReadData(const SetupVariableFile& file, const SetupVariable& variable,
              std::vector<uint8_t>* data, std::string* problem) {
  SysfsRead read = ReadSysfsFile(file.path, kMaxVariableFileBytes + 1);
  const std::string shown = ShownArgument(file.path);
  if (IsGone(read.error)) {
    *problem = "there is no " + shown;
    return false;
  }
  if (read.error != 0) {
    *problem = CannotRead(file.path, ErrnoReason(read.error));
    return false;
  }
  if (read.bytes.size() > kMaxVariableFileBytes) {
    *problem = shown + " is larger than " + std::to_string(kMaxVariableFileBytes) + " bytes";
    return false;
  }
  size_t skip = file.raw ? 0 : kEfivarfsAttributeBytes;
  if (read.bytes.size() < skip) {
    *problem = shown + " holds " + std::to_string(read.bytes.size()) +
               " bytes, fewer than the 4 bytes of attributes an efivarfs file starts with "
               "(--raw reads a file of data alone)";
    return false;
  }
  data->assign(read.bytes.begin() + static_cast<std::ptrdiff_t>(skip), read.bytes.end());
  if (data->size() != variable.size) {
    *problem =
        shown + " holds " + std::to_string(data->size()) + " bytes of data, not the " +
        std::to_string(variable.size) + " the driver reads (" +
        (data->size() > variable.size ? "so large a variable the driver does not read at all"
                                      : "so short a variable is not laid out as the driver knows") +
        (file.raw ? "" : "; --raw reads a file of data alone") + ")";
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> SetupVariableNames() {
  std::vector<std::string> names;
  for (const SetupVariable& variable : kSetupVariables) names.push_back(NameText(variable.name));
  return names;
}

bool IsSetupVariableName(const std::string& name) { return FindVariable(name) != nullptr; }

std::vector<SetupVariableFile> EfivarsFiles(const std::string& root,
                                            const std::vector<SetupVariableFile>& files,
                                            std::string* missing) {
  std::vector<SetupVariableFile> found;
  missing->clear();
  std::filesystem::path folder = std::filesystem::path(root) / kEfivarsDir;
  std::error_code code;
  if (!std::filesystem::is_directory(folder, code)) {
    *missing = "there are no UEFI variables at " + ShownArgument(folder.string()) +
               " (the machine was not started through UEFI, or efivarfs is not mounted): " +
               "Setup, SaSetup and PchSetup are the ones derived from the PCI functions";
    return found;
  }
  for (const SetupVariable& variable : kSetupVariables) {
    std::string name = NameText(variable.name);
    bool given = std::any_of(files.begin(), files.end(),
                             [&](const SetupVariableFile& file) { return file.name == name; });
    if (!given) found.push_back({name, (folder / EfivarfsName(variable)).string(), false});
  }
  return found;
}

void LaySetupVariables(const std::vector<SetupVariableFile>& files, PlatformSpec* platform,
                       std::vector<std::string>* notices) {
  for (const SetupVariable& variable : kSetupVariables) {
    std::string name = NameText(variable.name);
    for (const SetupVariableFile& file : files) {
      if (file.name != name) continue;
      std::vector<uint8_t> data;
      std::string problem;
      std::string fact;
      if (ReadData(file, variable, &data, &problem)) {
        // Where the board's firmware differs from what its functions suggest
        // (a HotPlug+ port with hot-plug switched off) is worth a word.
        std::string suggested =
            variable.present(*platform) ? variable.summary(*platform) : "no " + name + " at all";
        variable.lay(data, platform);
        std::string own = variable.summary(*platform);
        fact = name + " is the board's own, " + std::to_string(data.size()) + " bytes from " +
               ShownArgument(file.path) + ", in place of what the PCI functions suggest; " + own +
               (own == suggested ? "" : " (the functions suggest " + suggested + ")") + ".";
      } else {
        std::string notice = name + ": " + problem + "; it is left out, and what the PCI " +
                             "functions suggest stands";
        notices->push_back(notice);
        fact = notice + ".";
      }
      platform->description += (platform->description.empty() ? "" : " ") + fact;
    }
  }
}
