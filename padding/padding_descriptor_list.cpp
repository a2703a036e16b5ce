/*
 * Turns padding amounts into the ACPI resource list that answers a request.
 * FillPaddingDescriptorList clears the buffer, then hands each descriptor's differing fields to
 * WriteDescriptor, with PaddingAlignmentMask turning the two alignment exponents into range masks.
 * The End Tag goes in last, straight after the fourth descriptor.
 */
#include "padding/padding_descriptor_list.h"

#include "firmware/memory.h"
#include "include/byte_access.h"

namespace {

constexpr UINT64 kMebibyte = 1ULL << 20;
constexpr UINT64 kKibibyte = 1ULL << 10;
constexpr UINT64 kIoRangeMax = 1;  // the I/O range carries no alignment of its own

// Only the fields that differ between the four descriptors; the list is
// cleared first, so GenFlag, AddrRangeMin and AddrTranslationOffset stay 0.
struct DescriptorFields {
  UINT8 resType;
  UINT8 specificFlag;
  UINT64 granularity;
  UINT64 rangeMax;
  UINT64 length;
};

void WriteDescriptor(UINT8* descriptor, const DescriptorFields& fields) {
  descriptor[kAcpiQwordDescOffset] = ACPI_QWORD_ADDRESS_SPACE_DESCRIPTOR;
  // ACPI's length leaves out the 3 bytes of tag and length field, so it is smaller than the
  // 46-byte step between descriptors.
  WriteUint16(descriptor, kAcpiQwordLenOffset, kAcpiQwordDescriptorLen);
  descriptor[kAcpiQwordResTypeOffset] = fields.resType;
  descriptor[kAcpiQwordSpecificFlagOffset] = fields.specificFlag;
  WriteUint64(descriptor, kAcpiQwordGranularityOffset, fields.granularity);
  WriteUint64(descriptor, kAcpiQwordRangeMaxOffset, fields.rangeMax);
  WriteUint64(descriptor, kAcpiQwordAddrLenOffset, fields.length);
}

}  // namespace

UINT64 PaddingAlignmentMask(UINT8 exponent, UINT64 granularityBits) {
  if (exponent >= granularityBits) {
    // Shifting a 64-bit value by 64 is undefined, so that width gets its all-ones mask directly.
    return granularityBits >= 64 ? ~0ULL : (1ULL << granularityBits) - 1;
  }
  // Exponent 20 gives 0xFFFFF, a 1 MiB alignment; exponent 0 gives 0, no constraint.
  return (1ULL << exponent) - 1;
}

void FillPaddingDescriptorList(UINT8* list, const PaddingValues& values, bool pmem64Bit) {
  ZeroBytes(list, kPaddingDescriptorListBytes);
  UINT8 busCount = values.BusCount == 0 ? 1 : values.BusCount;
  UINT64 pmemGranularity = pmem64Bit ? kPadding64BitGranularity : kPadding32BitGranularity;

  WriteDescriptor(list + kPaddingBusDescriptorOffset,
                  {ACPI_ADDRESS_SPACE_TYPE_BUS, 0, 0, 0, static_cast<UINT64>(busCount) - 1});
  // The 64-bit kMebibyte widens the 16-bit size before multiplying: 4096 becomes 0x100000000
  // instead of wrapping at 32 bits.
  WriteDescriptor(list + kPaddingMemDescriptorOffset,
                  {ACPI_ADDRESS_SPACE_TYPE_MEM, 0, kPadding32BitGranularity,
                   PaddingAlignmentMask(values.MemAlignBits, kPadding32BitGranularity),
                   values.MemSizeMb * kMebibyte});
  WriteDescriptor(
      list + kPaddingPmemDescriptorOffset,
      {ACPI_ADDRESS_SPACE_TYPE_MEM, kAcpiMemoryCacheablePrefetchable, pmemGranularity,
       PaddingAlignmentMask(values.PmemAlignBits, pmemGranularity), values.PmemSizeMb * kMebibyte});
  WriteDescriptor(list + kPaddingIoDescriptorOffset,
                  {ACPI_ADDRESS_SPACE_TYPE_IO, 0, 0, kIoRangeMax, values.IoSizeKb * kKibibyte});

  list[kPaddingEndTagOffset + kAcpiEndTagDescOffset] = ACPI_END_TAG_DESCRIPTOR;
  // ACPI treats a zero checksum as valid, so the list needs no sum.
  list[kPaddingEndTagOffset + kAcpiEndTagChecksumOffset] = 0;
}
