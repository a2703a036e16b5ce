// Platform files: a PlatformSpec written as JSON, every input by name (the
// format is described in docs/platform-format.md).
#pragma once

#include <string>

#include "sim/platform/platform.h"

// Reads the platform file at path into *platform, starting from a default
// PlatformSpec. Returns true on success. On failure returns false and puts one
// line in *error, the path shown as ShownArgument shows it: "<path>: <key
// path>: <what is wrong>", "<path>: <what>" when it is not JSON, or
// ReadInputFile's line when it cannot be read (a directory, a file past
// 16 MiB); *platform is then unspecified. Never throws.
bool LoadPlatformFile(const std::string& path, PlatformSpec* platform, std::string* error);

// LoadPlatformFile for a command: a platform the file leaves unnamed takes
// the file's name without its folder and extension, as the reports show it.
bool LoadNamedPlatformFile(const std::string& path, PlatformSpec* platform, std::string* error);

// The same for the text of a platform file; sourceName, as it is to be
// shown, names the text in the error line.
bool ParsePlatformText(const std::string& text, const std::string& sourceName,
                       PlatformSpec* platform, std::string* error);

// The platform as the text of a platform file: keys in the documented order,
// only those that differ from their defaults, arrays without their trailing
// defaults. ParsePlatformText of the result gives back the same platform.
std::string FormatPlatformText(const PlatformSpec& platform);

// The name of a PCI function kind in platform files and JSON reports
// ("rootPort", "switchUpstream", "switchDownstream", "endpoint",
// "conventionalBridge").
const char* PciKindName(PciKind kind);
