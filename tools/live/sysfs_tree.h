// The PCI tree of a running Linux machine, read from ROOT/sys/bus/pci/devices:
// one entry per function, named domain:bus:device.function, holding its
// configuration space (`config`) and its resources (`resource`). It is read
// into the form an lspci dump is read into, so that the tree, the synthesis
// of a 64-byte header and the board derived from them are the file import's.
#pragma once

#include <string>
#include <vector>

#include "tools/lspci/lspci_parse.h"

// Where a root keeps the tree.
inline constexpr const char* kSysfsDevicesDir = "sys/bus/pci/devices";

struct LiveTree {
  std::string devicesDir;  // ROOT/sys/bus/pci/devices as it is shown
  // Each function with its config as hex (4096, 256 or only the 64 bytes of
  // the header) and its BARs as Region lines; its `line` is its place in
  // functions counted from 1, and directories[line - 1] is its entry.
  LspciDump dump;
  std::vector<std::string> directories;
  size_t extendedCount = 0;          // functions with all 4096 bytes
  size_t headerOnlyCount = 0;        // functions with only their 64-byte header
  std::vector<std::string> facts;    // for the platform's description
  std::vector<std::string> notices;  // for the user at once, each also among the facts
};

// Reads the tree in the order of the functions' addresses. Returns false with
// one line in *error when ROOT or the devices folder cannot be listed, no
// function is there, two entries name one function (their domains spelt
// with other numbers of digits), a function's config cannot be read or holds fewer than
// 64 bytes, or an entry or its config is gone by the time it is read (a
// function removed while the tree was read: the rest may be half gone too).
// An entry that names no function is passed over and a `resource` that
// cannot be read leaves the function without BARs, each with a notice.
bool ReadLiveTree(const std::string& root, LiveTree* tree, std::string* error);
