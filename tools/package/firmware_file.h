// The driver as a PI firmware file: a DXE driver file holding, in this order,
// the dependency section, the PE32 image, the user-interface name "hpcpad"
// and the version section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "include/pi_firmware_file.h"
#include "include/uefi_base.h"

// The file name firmware tools find the driver by. Generated once for the
// project; never change it, a board's firmware description refers to it.
inline constexpr EFI_GUID kHpcpadFileGuid = {
    0xB0E19A59, 0x9ABB, 0x489F, {0x8F, 0xD2, 0x2C, 0x1F, 0x27, 0xA0, 0xE9, 0xB3}};

inline constexpr char16_t kHpcpadFileUserInterfaceName[] = u"hpcpad";

// The state of a complete file: its header was built and is valid, and so is
// its data. This is the form a file on its own carries (erase polarity 0); a
// volume of erase polarity 1 stores the bits inverted.
inline constexpr uint8_t kCompleteFileState =
    EFI_FILE_HEADER_CONSTRUCTION | EFI_FILE_HEADER_VALID | EFI_FILE_DATA_VALID;

// Builds the file from the image's bytes and the dependency expression. The
// header checksum makes the header sum to 0 with the state and the file
// checksum counted as 0; the checksum attribute is set and the file checksum
// makes the data after the header sum to 0, so a changed byte anywhere in
// the file is seen. Returns false with one line in error when a section or
// the file would not fit a 24-bit size.
bool BuildDriverFile(const std::vector<uint8_t>& image, const std::vector<uint8_t>& dependencies,
                     std::vector<uint8_t>* file, std::string* error);
