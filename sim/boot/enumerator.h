// The PCI bus enumerator model: what firmware's PCI bus driver does with an
// installed EFI_PCI_HOT_PLUG_INIT_PROTOCOL. It reads the root controller list,
// initialises every listed controller, numbers the buses of each root bridge
// depth first, asks for padding at every hot-plug controller before it closes
// that bridge's bus range, and records what was reserved where.
#pragma once

#include <cstdint>
#include <string>

#include "include/efi_pci_hot_plug_init.h"
#include "sim/boot/boot.h"
#include "sim/platform/platform.h"

// Decodes a 186-byte padding answer. Returns false with one line in problem
// when it is not four QWORD Address Space Descriptors (bus numbers, memory,
// prefetchable memory, I/O) closed by an End Tag; the fields are decoded by
// their offsets either way.
bool DecodeReserve(const uint8_t* list, ReserveReport* reserve, std::string* problem);

// Enumerates both root bridges of the platform, whose bus 0 is already laid
// (LayPciTree); protocol may be null, and the buses are then numbered without
// hot-plug padding. Fills rootHpcs, rootBridges and problems of report.
//
// Bus reservation: a hot-plug bridge's bus range [secondary, subordinate]
// spans at least the reserve's bus numbers counted from its secondary bus,
// the buses of the functions found below it included, and more only when
// those need more. A range that would pass bus 255 ends at 255, and a bridge
// met with no bus number left stays unnumbered: both are reported as problems.
void EnumeratePlatform(const PlatformSpec& platform, EFI_PCI_HOT_PLUG_INIT_PROTOCOL* protocol,
                       BootReport& report);
