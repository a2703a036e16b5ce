// What `hpcpad simulate` shows of a boot: text for people, JSON for scripts.
// docs/report.md explains every line and every key.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "sim/boot/boot.h"

// Writes the report for people: the driver's entry status, the root
// controller list (index, bb:dd.f, the path's text and its 22 bytes), the
// hierarchy of each root bridge as a tree with every bridge's bus range and
// count, its hot-plug slot bit and every padding request's reserve in
// readable units, the notes, the problems, and the driver's configuration
// reads (or that they cannot be observed). Names are quoted with escapes.
void WriteTextReport(const std::string& platformName, const BootReport& report,
                     const std::vector<std::string>& notes, std::ostream& out);

// Writes the same facts as one JSON object with a fixed key order, ASCII
// only. The read count is the last top-level key, "configReads" (null when it
// cannot be observed), so that a comparison of two boots can drop it.
void WriteJsonReport(const std::string& platformName, const BootReport& report,
                     const std::vector<std::string>& notes, std::ostream& out);

// The name of a status code as firmware texts give it ("Success", "Out of
// Resources"), or its 16 hexadecimal digits when it has none here.
std::string StatusText(EFI_STATUS status);
