// Loading platform files: the text is parsed as JSON, refused when it is not
// text, nests deeper than the format needs or an object gives a key twice,
// and read by the schema's tables; every fault becomes one line naming the
// file and the key path, never a crash or a silently ignored key.
#include "tools/platform/platform_file.h"

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/files/file_failure.h"
#include "tools/files/file_input.h"
#include "tools/platform/platform_file_json.h"
#include "tools/platform/platform_file_layout.h"
#include "tools/platform/platform_file_schema.h"
#include "tools/text/shown_text.h"

namespace {

using platform_file::Json;

std::string WithoutExceptionPrefix(const std::string& message) {
  // nlohmann's messages begin "[json.exception.parse_error.101] ".
  size_t end = message.find("] ");
  return message.rfind("[json.exception.", 0) == 0 && end != std::string::npos
             ? message.substr(end + 2)
             : message;
}

}  // namespace

bool ParsePlatformText(const std::string& text, const std::string& sourceName,
                       PlatformSpec* platform, std::string* error) {
  try {
    Json root = platform_file::ParseJsonText(text, kMaxPlatformJsonDepth);
    *platform = PlatformSpec{};
    platform_file::ReadPlatform(root, platform);
    return true;
  } catch (const platform_file::PlatformFileError& e) {
    *error = sourceName + ": " + (e.path.empty() ? "" : e.path + ": ") + e.message;
  } catch (const Json::parse_error& e) {
    *error = sourceName + ": not valid JSON: " + WithoutExceptionPrefix(e.what());
  } catch (const std::exception& e) {
    // What the JSON reader refuses beyond its syntax (a number too large
    // for any type): the text's fault, named after its source as the others.
    *error = sourceName + ": " + WithoutExceptionPrefix(e.what());
  } catch (...) {
    *error = sourceName + ": not a platform file";
  }
  return false;
}

bool LoadPlatformFile(const std::string& path, PlatformSpec* platform, std::string* error) {
  std::string text;
  try {
    if (!ReadInputFile(path, kMaxInputBytes, &text, error)) return false;
  } catch (const std::exception& e) {
    *error = CannotRead(path, e.what());
    return false;
  }
  return ParsePlatformText(text, ShownArgument(path), platform, error);
}

bool LoadNamedPlatformFile(const std::string& path, PlatformSpec* platform, std::string* error) {
  if (!LoadPlatformFile(path, platform, error)) return false;
  if (platform->name.empty()) platform->name = std::filesystem::path(path).stem().string();
  return true;
}
