// The board as one self-contained page for a browser: the picture
// (tools/report/svg_report.h), and for each bridge its reserve, the need of
// a device plugged there, the verdict and the driver's explanation, shown
// when the port is selected from the list or clicked in the picture. No
// network, no outside script; keyboard-only use, printing and 200% zoom keep
// every fact readable.
#pragma once

#include <string>

#include <vector>

#include "sim/boot/boot.h"
#include "sim/recorder/decision_recorder.h"
#include "tools/fit/plug.h"

std::string HtmlPage(const std::string& platformName, const BootReport& report,
                     const DecisionLog& log);

// The page of advise's check: the advised platform booted with the recorder
// on and the devices plugged at the ports they name on the original
// platform (the advice may renumber the buses), in *page. False with one
// line in *error.
bool AdvisedHtmlPage(const PlatformSpec& original, const PlatformSpec& advised,
                     std::vector<PlugArgument> plugs, std::string* page, std::string* error);
