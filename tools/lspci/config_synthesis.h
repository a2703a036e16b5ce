// Configuration space built from what lspci's text says of a function, for
// dumps without hex (-vvv alone) or with the 64-byte header only (-x). Only
// the registers that the driver and the bus enumerator read are built:
// identity and class, header type and the multi-function bit, bus numbers,
// the bridge windows, and the PCI Express capability with its port type,
// Link Capabilities port number and Slot Capabilities hot-plug bit.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/lspci/lspci_text.h"

// Returns 256 bytes. header, when it holds the 64 bytes of an lspci -x dump,
// is kept as dumped, except that its capability list is pointed at the
// PCI Express capability the text describes (or emptied without one), since
// the entries it pointed at were not dumped.
std::vector<uint8_t> SynthesiseConfig(const LspciText& text, const std::vector<uint8_t>& header,
                                      bool multiFunction);
