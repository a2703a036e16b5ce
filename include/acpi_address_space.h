// The ACPI QWORD Address Space Descriptor and the End Tag, the resource
// descriptors a padding answer is made of. Writers fill them by byte offset
// (the list is packed, so no field is aligned); the packed record below only
// pins the offsets to the published layout.
#pragma once

#include "include/uefi_base.h"

// Large resource item 0x0A with bit 7 set: QWORD Address Space Descriptor.
inline constexpr UINT8 ACPI_QWORD_ADDRESS_SPACE_DESCRIPTOR = 0x8A;
// Small resource item 0x0F with length 1: End Tag.
inline constexpr UINT8 ACPI_END_TAG_DESCRIPTOR = 0x79;

// ResType values.
inline constexpr UINT8 ACPI_ADDRESS_SPACE_TYPE_MEM = 0;
inline constexpr UINT8 ACPI_ADDRESS_SPACE_TYPE_IO = 1;
inline constexpr UINT8 ACPI_ADDRESS_SPACE_TYPE_BUS = 2;

// SpecificFlag of a memory range, bits 1-2 (MEM): 3 = cacheable and
// prefetchable.
inline constexpr UINT8 kAcpiMemoryCacheablePrefetchable = 0x06;

struct __attribute__((packed)) AcpiQwordAddressSpaceDescriptor {
  UINT8 Desc;
  UINT16 Len;  // bytes after Desc and Len
  UINT8 ResType;
  UINT8 GenFlag;
  UINT8 SpecificFlag;
  UINT64 AddrSpaceGranularity;
  UINT64 AddrRangeMin;
  UINT64 AddrRangeMax;
  UINT64 AddrTranslationOffset;
  UINT64 AddrLen;
};

struct __attribute__((packed)) AcpiEndTagDescriptor {
  UINT8 Desc;
  UINT8 Checksum;  // 0: the list carries no checksum
};

inline constexpr UINTN kAcpiQwordDescriptorBytes = 46;
inline constexpr UINT16 kAcpiQwordDescriptorLen = 0x2B;  // 46 less the 3-byte header
inline constexpr UINTN kAcpiEndTagBytes = 2;

inline constexpr UINTN kAcpiQwordDescOffset = 0;
inline constexpr UINTN kAcpiQwordLenOffset = 1;
inline constexpr UINTN kAcpiQwordResTypeOffset = 3;
inline constexpr UINTN kAcpiQwordGenFlagOffset = 4;
inline constexpr UINTN kAcpiQwordSpecificFlagOffset = 5;
inline constexpr UINTN kAcpiQwordGranularityOffset = 6;
inline constexpr UINTN kAcpiQwordRangeMinOffset = 14;
inline constexpr UINTN kAcpiQwordRangeMaxOffset = 22;
inline constexpr UINTN kAcpiQwordTranslationOffset = 30;
inline constexpr UINTN kAcpiQwordAddrLenOffset = 38;

inline constexpr UINTN kAcpiEndTagDescOffset = 0;
inline constexpr UINTN kAcpiEndTagChecksumOffset = 1;

static_assert(sizeof(AcpiQwordAddressSpaceDescriptor) == kAcpiQwordDescriptorBytes,
              "a QWORD descriptor is 46 bytes");
static_assert(kAcpiQwordDescriptorLen == kAcpiQwordDescriptorBytes - 3,
              "Len counts the bytes after the 3-byte header");
static_assert(offsetof(AcpiQwordAddressSpaceDescriptor, Desc) == kAcpiQwordDescOffset, "Desc");
static_assert(offsetof(AcpiQwordAddressSpaceDescriptor, Len) == kAcpiQwordLenOffset, "Len");
static_assert(offsetof(AcpiQwordAddressSpaceDescriptor, ResType) == kAcpiQwordResTypeOffset,
              "ResType");
static_assert(offsetof(AcpiQwordAddressSpaceDescriptor, GenFlag) == kAcpiQwordGenFlagOffset,
              "GenFlag");
static_assert(offsetof(AcpiQwordAddressSpaceDescriptor, SpecificFlag) ==
                  kAcpiQwordSpecificFlagOffset,
              "SpecificFlag");
static_assert(offsetof(AcpiQwordAddressSpaceDescriptor, AddrSpaceGranularity) ==
                  kAcpiQwordGranularityOffset,
              "AddrSpaceGranularity");
static_assert(offsetof(AcpiQwordAddressSpaceDescriptor, AddrRangeMin) == kAcpiQwordRangeMinOffset,
              "AddrRangeMin");
static_assert(offsetof(AcpiQwordAddressSpaceDescriptor, AddrRangeMax) == kAcpiQwordRangeMaxOffset,
              "AddrRangeMax");
static_assert(offsetof(AcpiQwordAddressSpaceDescriptor, AddrTranslationOffset) ==
                  kAcpiQwordTranslationOffset,
              "AddrTranslationOffset");
static_assert(offsetof(AcpiQwordAddressSpaceDescriptor, AddrLen) == kAcpiQwordAddrLenOffset,
              "AddrLen");
static_assert(sizeof(AcpiEndTagDescriptor) == kAcpiEndTagBytes, "the End Tag is 2 bytes");
static_assert(offsetof(AcpiEndTagDescriptor, Checksum) == kAcpiEndTagChecksumOffset, "Checksum");
