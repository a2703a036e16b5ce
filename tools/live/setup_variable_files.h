// The board's own setup variables, "Setup", "SaSetup" and "PchSetup" by the
// names, vendor GUIDs and sizes the driver reads them with, taken from saved
// files or from the UEFI variable file system of a running machine
// (ROOT/sys/firmware/efi/efivars/NAME-GUID: four bytes of attributes, then the
// data), and laid into a platform in place of what an import derived.
#pragma once

#include <string>
#include <vector>

#include "sim/platform/platform.h"

// Where a root keeps its UEFI variables.
inline constexpr const char* kEfivarsDir = "sys/firmware/efi/efivars";

// "Setup", "SaSetup" or "PchSetup" as the command line and the lines name
// them.
struct SetupVariableFile {
  std::string name;
  std::string path;
  bool raw = false;  // the file holds the data alone, without the attributes
};

// The variable names the driver reads, in the order they are laid.
std::vector<std::string> SetupVariableNames();

// Whether name is one of them, exactly as spelt there.
bool IsSetupVariableName(const std::string& name);

// The efivarfs files of the variables under root that files does not
// already name, as root's efivars folder holds them. Without the folder
// there are none, and *missing says so in one line.
std::vector<SetupVariableFile> EfivarsFiles(const std::string& root,
                                            const std::vector<SetupVariableFile>& files,
                                            std::string* missing);

// Reads each file and lays the variable into platform when its data has
// exactly the size the driver reads, with a fact in platform's description.
// A file that is missing or unreadable, too short for its attributes, or of
// another size leaves the platform as it was, with one line in *notices
// (and the same as a fact) saying why.
void LaySetupVariables(const std::vector<SetupVariableFile>& files, PlatformSpec* platform,
                       std::vector<std::string>* notices);
