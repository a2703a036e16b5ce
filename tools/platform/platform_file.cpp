// Loading platform files: the text is parsed as JSON, refused when an object
// gives a key twice, and read by the schema's tables; every fault becomes one
// line naming the file and the key path, never a crash or a silently ignored
// key.
#include "tools/platform/platform_file.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tools/files/file_failure.h"
#include "tools/files/file_input.h"
#include "tools/platform/platform_file_json.h"
#include "tools/platform/platform_file_schema.h"
#include "tools/text/shown_text.h"

namespace {

using platform_file::Json;

// Finds the first key that an object gives twice (JSON allows it; the parser
// keeps the last, which would silently drop the first).
class DuplicateKeyFinder {
 public:
  bool operator()(int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        frames_.push_back(Frame{false, 0, {}, {}});
        break;
      case Json::parse_event_t::array_start:
        frames_.push_back(Frame{true, 0, {}, {}});
        break;
      case Json::parse_event_t::key: {
        Frame& frame = frames_.back();
        frame.key = parsed.get<std::string>();
        if (!frame.keys.insert(frame.key).second && duplicatePath_.empty()) {
          duplicatePath_ = CurrentPath();
        }
        break;
      }
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        frames_.pop_back();
        ElementDone();
        break;
      case Json::parse_event_t::value:
        ElementDone();
        break;
    }
    return true;
  }

  const std::string& duplicatePath() const { return duplicatePath_; }

 private:
  struct Frame {
    bool array;
    size_t index;
    std::string key;
    std::set<std::string> keys;
  };

  void ElementDone() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
  }

  // Keys as every other key path shows them: one given twice may hold a line
  // break too.
  std::string CurrentPath() const {
    std::string path;
    for (const Frame& frame : frames_) {
      path = frame.array ? platform_file::Index(path, frame.index)
                         : platform_file::Child(path, platform_file::ShownKey(frame.key));
    }
    return path;
  }

  std::vector<Frame> frames_;
  std::string duplicatePath_;
};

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
    DuplicateKeyFinder duplicates;
    Json root = Json::parse(text, std::ref(duplicates));
    if (!duplicates.duplicatePath().empty()) {
      *error = sourceName + ": " + duplicates.duplicatePath() + ": key given twice";
      return false;
    }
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
