// The image tests read what the efi preset builds. Without it they skip with
// the command that builds it, so the host build's tests pass when they run
// first; with HPCPAD_REQUIRE_IMAGE=1 in the environment (the test script sets
// it) a missing image fails them instead, so CI never passes by skipping.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Why the image tests cannot run, or "" when the image is there.
inline std::string MissingImageReason() {
  std::error_code code;
  if (std::filesystem::is_regular_file(HPCPAD_IMAGE_PATH, code)) return "";
  return std::string(HPCPAD_IMAGE_PATH) +
         " is not there: build the efi preset first (cmake --preset efi && cmake --build "
         "--preset efi)";
}

inline bool ImageIsRequired() {
  const char* required = std::getenv("HPCPAD_REQUIRE_IMAGE");
  return required != nullptr && std::string(required) == "1";
}

// In a fixture's SetUp or a test body: skips, or fails when the image is
// required, without the built image.
#define SKIP_WITHOUT_BUILT_IMAGE()                         \
  do {                                                     \
    const std::string missingImage = MissingImageReason(); \
    if (!missingImage.empty()) {                           \
      if (ImageIsRequired()) FAIL() << missingImage;       \
      GTEST_SKIP() << missingImage;                        \
    }                                                      \
  } while (false)
