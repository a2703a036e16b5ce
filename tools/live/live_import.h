// hpcpad import --live: the platform of the running machine under root, from
// its PCI tree in sysfs and its setup variables in efivarfs, derived as the
// board of an lspci dump is (board_import) and then given the machine's own
// variables.
#pragma once

#include <string>
#include <vector>

#include "sim/platform/platform.h"
#include "tools/live/setup_variable_files.h"
#include "tools/lspci/board_import.h"

// Builds the platform. files are the variables given as saved files; the
// others are read from root's efivars when it has them. Returns false with
// one line in *error (naming the function's folder for a fault of the tree)
// when the tree cannot be read or does not hold; notices receive what the
// user should hear at once, each also a sentence of the description.
bool ImportLiveBoard(const std::string& root, const ImportOptions& options,
                     const std::vector<SetupVariableFile>& files, PlatformSpec* platform,
                     std::vector<std::string>* notices, std::string* error);
