// The answer to a padding request: four QWORD Address Space Descriptors (bus
// numbers, memory, prefetchable memory, I/O) packed back to back and closed
// by an End Tag.
#pragma once

#include "include/acpi_address_space.h"
#include "include/hpc_types.h"

inline constexpr UINTN kPaddingBusDescriptorOffset = 0 * kAcpiQwordDescriptorBytes;
inline constexpr UINTN kPaddingMemDescriptorOffset = 1 * kAcpiQwordDescriptorBytes;
inline constexpr UINTN kPaddingPmemDescriptorOffset = 2 * kAcpiQwordDescriptorBytes;
inline constexpr UINTN kPaddingIoDescriptorOffset = 3 * kAcpiQwordDescriptorBytes;
inline constexpr UINTN kPaddingEndTagOffset = 4 * kAcpiQwordDescriptorBytes;
inline constexpr UINTN kPaddingDescriptorListBytes = kPaddingEndTagOffset + kAcpiEndTagBytes;
static_assert(kPaddingDescriptorListBytes == 186, "the padding answer is 186 bytes");

// Address granularity of the memory descriptors, in bits.
inline constexpr UINT64 kPadding32BitGranularity = 32;
inline constexpr UINT64 kPadding64BitGranularity = 64;

// The AddrRangeMax mask for an alignment of 2^exponent in an address space of
// granularityBits (32 or 64): 2^exponent - 1, saturated at the all-ones mask
// of that space, since no larger alignment can be met inside it.
UINT64 PaddingAlignmentMask(UINT8 exponent, UINT64 granularityBits);

// Writes the whole list over list (kPaddingDescriptorListBytes, any
// alignment). A BusCount of 0 is answered like 1: the bus descriptor's
// AddrLen is BusCount - 1 and never wraps. pmem64Bit selects the 64-bit
// granularity of the prefetchable descriptor.
void FillPaddingDescriptorList(UINT8* list, const PaddingValues& values, bool pmem64Bit);
