// The project's version, shown by `hpcpad --version` and written into the
// firmware file's version section.
#pragma once

#include <cstdint>

inline constexpr char kHpcpadVersion[] = "0.4.0";
inline constexpr uint16_t kHpcpadBuildNumber = 4;
