// A scratch folder per test for `hpcpad package` and the tools that check its
// output, and the built image and firmware file the efi and host builds left.
// Without the built image the tests skip, as the image tests do (and fail
// under HPCPAD_REQUIRE_IMAGE=1).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/image/built_image.h"
#include "tools/commands/commands.h"

struct PackageRun {
  int status;
  std::string out;
  std::string err;
};

inline PackageRun Package(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int status = RunPackageCommand(args, out, err);
  return {status, out.str(), err.str()};
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A file the builds left beside the image (build/efi/NAME).
inline std::string BuiltPath(const std::string& name) {
  return std::filesystem::path(HPCPAD_IMAGE_PATH).parent_path() / name;
}

// The names of the folder's entries, sorted.
inline std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Gives each test an empty folder of its own (tests run in parallel
// processes) and a copy of the built image in it.
class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    folder_ = ::testing::TempDir() + "/hpcpad-package-" + std::to_string(getpid()) + "-" + name;
    SKIP_WITHOUT_BUILT_IMAGE();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    image_ = ReadBytes(HPCPAD_IMAGE_PATH);
    ASSERT_FALSE(image_.empty()) << HPCPAD_IMAGE_PATH << " is missing: build the efi preset first";
    WriteBytes(Path("hpcpad.efi"), image_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;
  std::vector<uint8_t> image_;
};
