#include "tools/package/firmware_file.h"

#include <cstring>

#include "tools/package/version.h"
#include "tools/text/hex_text.h"
#include "tools/text/refusal.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "PI layouts are little-endian, and the tool copies them as the host lays them out");

namespace {

void PutSize24(uint32_t size, uint8_t* field) {
  for (int i = 0; i < 3; ++i) field[i] = static_cast<uint8_t>(size >> (8 * i));
}

uint8_t Sum8(const uint8_t* bytes, size_t count) {
  uint8_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  return sum;
}

// The byte that makes bytes and itself sum to 0.
uint8_t Checksum8(const uint8_t* bytes, size_t count) {
  return static_cast<uint8_t>(0x100 - Sum8(bytes, count));
}

// 16-bit text with its null terminator, as the little-endian bytes it is stored as.
std::vector<uint8_t> Text16Bytes(const char16_t* text) {
  std::vector<uint8_t> bytes;
  for (const char16_t* c = text;; ++c) {
    bytes.push_back(static_cast<uint8_t>(*c));
    bytes.push_back(static_cast<uint8_t>(*c >> 8));
    if (*c == u'\0') break;
  }
  return bytes;
}

std::vector<uint8_t> VersionData() {
  std::vector<uint8_t> data = {static_cast<uint8_t>(kHpcpadBuildNumber),
                               static_cast<uint8_t>(kHpcpadBuildNumber >> 8)};
  for (const char* c = kHpcpadVersion;; ++c) {
    data.push_back(static_cast<uint8_t>(*c));  // the version is ASCII
    data.push_back(0);
    if (*c == '\0') break;
  }
  return data;
}

// Appends one section, starting at the next 4-byte boundary of the file (the
// gap is zeros and belongs to no section).
bool AppendSection(uint8_t type, const std::vector<uint8_t>& data, std::vector<uint8_t>* file,
                   std::string* error) {
  while (file->size() % kFfsSectionAlignment != 0) file->push_back(0);
  uint64_t size = sizeof(EFI_COMMON_SECTION_HEADER) + uint64_t{data.size()};
  if (size > kFfsMaxSize24) {
    return Refuse(error, "section " + HexText(type) + " would be " + HexText(size) +
                             " bytes, more than a 24-bit size holds");
  }
  EFI_COMMON_SECTION_HEADER header{};
  PutSize24(static_cast<uint32_t>(size), header.Size);
  header.Type = type;
  const uint8_t* headerBytes = reinterpret_cast<const uint8_t*>(&header);
  file->insert(file->end(), headerBytes, headerBytes + sizeof header);
  file->insert(file->end(), data.begin(), data.end());
  return true;
}

}  // namespace

bool BuildDriverFile(const std::vector<uint8_t>& image, const std::vector<uint8_t>& dependencies,
                     std::vector<uint8_t>* file, std::string* error) {
  std::vector<uint8_t> bytes(sizeof(EFI_FFS_FILE_HEADER), 0);
  if (!AppendSection(EFI_SECTION_DXE_DEPEX, dependencies, &bytes, error) ||
      !AppendSection(EFI_SECTION_PE32, image, &bytes, error) ||
      !AppendSection(EFI_SECTION_USER_INTERFACE, Text16Bytes(kHpcpadFileUserInterfaceName), &bytes,
                     error) ||
      !AppendSection(EFI_SECTION_VERSION, VersionData(), &bytes, error)) {
    return false;
  }
  if (bytes.size() > kFfsMaxSize24) {
    return Refuse(error, "the firmware file would be " + HexText(bytes.size()) +
                             " bytes, more than a 24-bit size holds");
  }
  EFI_FFS_FILE_HEADER header{};
  header.Name = kHpcpadFileGuid;
  header.Type = EFI_FV_FILETYPE_DRIVER;
  header.Attributes = FFS_ATTRIB_CHECKSUM;
  PutSize24(static_cast<uint32_t>(bytes.size()), header.Size);
  // Both checksums and the state count as 0 while the header checksum is taken.
  header.HeaderChecksum = Checksum8(reinterpret_cast<const uint8_t*>(&header), sizeof header);
  header.FileChecksum = Checksum8(bytes.data() + sizeof header, bytes.size() - sizeof header);
  header.State = kCompleteFileState;
  std::memcpy(bytes.data(), &header, sizeof header);
  *file = std::move(bytes);
  return true;
}
