// PI dependency expressions: the opcodes of the small stack program in a
// driver's dependency section, which the DXE dispatcher evaluates to decide
// when the driver may run. Each opcode is one byte; PUSH is followed by the
// 16-byte GUID of the protocol whose presence it pushes.
#pragma once

#include "include/uefi_base.h"

inline constexpr UINT8 EFI_DEP_PUSH = 0x02;
inline constexpr UINT8 EFI_DEP_AND = 0x03;
inline constexpr UINT8 EFI_DEP_TRUE = 0x06;
inline constexpr UINT8 EFI_DEP_END = 0x08;

// The architectural protocol firmware installs once its runtime variable
// services work: a driver that reads variables in its entry point waits for it.
inline constexpr EFI_GUID EFI_VARIABLE_ARCH_PROTOCOL_GUID = {
    0x1E5668E2, 0x8481, 0x11D4, {0xBC, 0xF1, 0x00, 0x80, 0xC7, 0x3C, 0x88, 0x81}};
