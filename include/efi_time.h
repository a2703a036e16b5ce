// EFI_TIME: a calendar date and time of day as firmware reports it.
#pragma once

#include <stddef.h>

#include "include/uefi_base.h"

struct EFI_TIME {
  UINT16 Year;  // 1900 - 9999
  UINT8 Month;  // 1 - 12
  UINT8 Day;    // 1 - 31
  UINT8 Hour;   // 0 - 23
  UINT8 Minute;
  UINT8 Second;
  UINT8 Pad1;
  UINT32 Nanosecond;
  INT16 TimeZone;  // minutes from UTC, or EFI_UNSPECIFIED_TIMEZONE
  UINT8 Daylight;
  UINT8 Pad2;
};
static_assert(sizeof(EFI_TIME) == 16, "EFI_TIME is 16 bytes");
static_assert(offsetof(EFI_TIME, Year) == 0, "EFI_TIME.Year");
static_assert(offsetof(EFI_TIME, Month) == 2, "EFI_TIME.Month");
static_assert(offsetof(EFI_TIME, Day) == 3, "EFI_TIME.Day");
static_assert(offsetof(EFI_TIME, Hour) == 4, "EFI_TIME.Hour");
static_assert(offsetof(EFI_TIME, Minute) == 5, "EFI_TIME.Minute");
static_assert(offsetof(EFI_TIME, Second) == 6, "EFI_TIME.Second");
static_assert(offsetof(EFI_TIME, Pad1) == 7, "EFI_TIME.Pad1");
static_assert(offsetof(EFI_TIME, Nanosecond) == 8, "EFI_TIME.Nanosecond");
static_assert(offsetof(EFI_TIME, TimeZone) == 12, "EFI_TIME.TimeZone");
static_assert(offsetof(EFI_TIME, Daylight) == 14, "EFI_TIME.Daylight");
static_assert(offsetof(EFI_TIME, Pad2) == 15, "EFI_TIME.Pad2");

// Byte offsets of the fields a reader takes from a time it did not lay out.
inline constexpr UINTN kEfiTimeYearOffset = offsetof(EFI_TIME, Year);
inline constexpr UINTN kEfiTimeMonthOffset = offsetof(EFI_TIME, Month);
inline constexpr UINTN kEfiTimeDayOffset = offsetof(EFI_TIME, Day);
inline constexpr UINTN kEfiTimeHourOffset = offsetof(EFI_TIME, Hour);
inline constexpr UINTN kEfiTimeMinuteOffset = offsetof(EFI_TIME, Minute);
