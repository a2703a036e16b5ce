// Reading the tools' input: whole files and standard input, in chunks and
// never past a limit, whatever kind of file it is. A device file or an endless
// stream (/dev/zero, a FIFO, a pipe) then ends in one error line instead of a
// process that grows until the kernel stops it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

// Far beyond any platform file, driver image or list of device paths.
inline constexpr size_t kMaxInputBytes = size_t{16} << 20;

// Reads the whole file at path, at most limit bytes. Returns false with one
// line in *error that names the file (as ShownArgument shows it): "cannot
// open FILE (reason)", "FILE: is a directory", "FILE: is larger than N bytes"
// or "cannot read FILE (reason)"; *bytes is then unspecified.
bool ReadInputFile(const std::string& path, size_t limit, std::string* bytes, std::string* error);
bool ReadInputFile(const std::string& path, size_t limit, std::vector<uint8_t>* bytes,
                   std::string* error);

// Hands each line of in to onLine as soon as its line feed arrives (a last
// line without one as well), without the line feed, so that a command can
// answer line by line. Returns false with one line in *error, naming the
// stream by name ("standard input"), once the lines together pass limit
// bytes ("NAME: is larger than N bytes"; the lines before were handed on) or
// when the stream fails ("cannot read NAME (reason)").
bool ReadInputLines(std::istream& in, const std::string& name, size_t limit,
                    const std::function<void(const std::string&)>& onLine, std::string* error);
