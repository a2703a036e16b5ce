// How every command words a file it cannot use: "cannot open FILE (reason)",
// "cannot read FILE (reason)" and "cannot write FILE (reason)", the file
// named as ShownArgument shows an argument, so that no name breaks the line
// and every command quotes it the same way.
#pragma once

#include <string>

std::string CannotOpen(const std::string& path, const std::string& reason);
std::string CannotRead(const std::string& path, const std::string& reason);
std::string CannotWrite(const std::string& path, const std::string& reason);

// The system's text for an errno value, "No space left on device"; for 0,
// which a failed stream can leave, "reason unknown".
std::string ErrnoReason(int code);
