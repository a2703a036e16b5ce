// Bounded comparison of two 16-bit texts.
#pragma once

#include "include/uefi_base.h"

// Returns 0 when first and second agree in their first count characters (or
// are equal and shorter); otherwise the first differing character of first
// minus that of second, each as an unsigned 16-bit value. A count of 0
// returns 0. Reads neither text past its terminating 0.
INTN CompareTextN(const CHAR16* first, const CHAR16* second, UINTN count);
