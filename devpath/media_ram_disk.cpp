// Text of the RAM disk node: named by its disk type when the type is one of
// the four standard kinds, else the generic RamDisk form carrying the GUID.
#include "devpath/node_formatters.h"
#include "include/byte_access.h"

namespace {

// Both addresses are stored as two UINT32 halves, low half first, which reads
// as one little-endian UINT64.
constexpr UINTN kRamDiskStartingAddress = 4;  // 2 x UINT32
constexpr UINTN kRamDiskEndingAddress = 12;   // 2 x UINT32
constexpr UINTN kRamDiskTypeGuid = 20;        // 16 bytes
constexpr UINTN kRamDiskInstance = 36;        // UINT16
static_assert(kRamDiskMinimumLength == kRamDiskInstance + sizeof(UINT16));

constexpr EFI_GUID EFI_VIRTUAL_DISK_GUID = {
    0x77AB535A, 0x45FC, 0x624B, {0x55, 0x60, 0xF7, 0xB2, 0x81, 0xD1, 0xF9, 0x6E}};
constexpr EFI_GUID EFI_VIRTUAL_CD_GUID = {
    0x3D5ABD30, 0x4175, 0x87CE, {0x6D, 0x64, 0xD2, 0xAD, 0xE5, 0x23, 0xC4, 0xBB}};
constexpr EFI_GUID EFI_PERSISTENT_VIRTUAL_DISK_GUID = {
    0x5CEA02C9, 0x4D07, 0x69D3, {0x26, 0x9F, 0x44, 0x96, 0xFB, 0xE0, 0x96, 0xF9}};
constexpr EFI_GUID EFI_PERSISTENT_VIRTUAL_CD_GUID = {
    0x08018188, 0x42CD, 0xBB48, {0x10, 0x0F, 0x53, 0x87, 0xD5, 0x3D, 0xED, 0x3D}};

// The GUID and text are held in the rows, not pointed at: a pointer in a
// constant table would need a base relocation.
struct RamDiskType {
  EFI_GUID DiskType;
  CHAR8 Format[38];  // start, end, instance
};

// Compared in order; the first match names the disk.
constexpr RamDiskType kRamDiskTypes[] = {
    {EFI_VIRTUAL_DISK_GUID, "VirtualDisk(0x%lx,0x%lx,%d)"},
    {EFI_VIRTUAL_CD_GUID, "VirtualCD(0x%lx,0x%lx,%d)"},
    {EFI_PERSISTENT_VIRTUAL_DISK_GUID, "PersistentVirtualDisk(0x%lx,0x%lx,%d)"},
    {EFI_PERSISTENT_VIRTUAL_CD_GUID, "PersistentVirtualCD(0x%lx,0x%lx,%d)"},
};

}  // namespace

void RamDiskText(TextBuffer* buffer, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const UINT64 start = ReadUint64(node, kRamDiskStartingAddress);
  const UINT64 end = ReadUint64(node, kRamDiskEndingAddress);
  const UINT16 instance = ReadUint16(node, kRamDiskInstance);
  const UINT8* diskType = reinterpret_cast<const UINT8*>(node) + kRamDiskTypeGuid;

  // The node stores the GUID in the layout of EFI_GUID in memory, so the two
  // compare byte by byte.
  for (const RamDiskType& row : kRamDiskTypes) {
    if (GuidsEqual(diskType, &row.DiskType)) {
      AppendText(buffer, row.Format, start, end, instance);
      return;
    }
  }
  AppendText(buffer, "RamDisk(0x%lx,0x%lx,%d,%g)", start, end, instance, diskType);
}
