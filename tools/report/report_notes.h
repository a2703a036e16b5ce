// Notes that explain a report: why the root controller list is empty or
// short, where the reserves below a port add up to more than its own, why a
// hot-plug port reserves nothing, and where hpcpad reserves less than the
// machine's firmware did.
// They are explanations, not problems: a boot with notes and no problems
// went as the driver's rules say.
#pragma once

#include <string>
#include <vector>

#include "sim/boot/boot.h"
#include "sim/platform/platform.h"

struct NoteOptions {
  // --strict: the firmware shortfalls are problems, not notes.
  bool shortfallsAreProblems = false;
};

// One line per note, in a fixed order: the setup variables too large to
// read, the chipset's part in listing PCH root ports, why an empty list is
// empty, each padded bridge whose range or whose ports' reserves exceed its
// own reserve, depth first, then why hot-plug ports reserve nothing (one
// note per reason: not a root controller and why, a port above that is not
// hot-plug or reserves nothing, buses run out), and the firmware shortfalls.
// Names are quoted with their escapes.
std::vector<std::string> ReportNotes(const PlatformSpec& platform, const BootReport& report,
                                     const NoteOptions& options = {});

// Every hot-plug port of a dumped machine where hpcpad holds less than the
// machine's firmware reserved: its bus range or a window after the boot
// below the firmware's, with both amounts. One line each, depth first.
std::vector<std::string> FirmwareShortfalls(const BootReport& report);
