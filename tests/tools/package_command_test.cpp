// hpcpad package: the firmware file's and the volume's layout as firmware
// reads them, the dependency expressions, and refusals that leave no output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/byte_access.h"
#include "include/pi_dependency_expression.h"
#include "include/pi_firmware_file.h"
#include "include/pi_firmware_volume.h"
#include "include/platform_interfaces.h"
#include "tests/tools/package_fixture.h"
#include "tools/image/pe_image.h"
#include "tools/package/dependency_expression.h"
#include "tools/package/firmware_file.h"
#include "tools/package/firmware_volume.h"
#include "tools/package/version.h"
#include "tools/text/guid_text.h"

namespace {

// Where the PE32+ subsystem field lies: the PE signature's file offset is at
// 0x3C, the optional header follows the 4-byte signature and the 20-byte file
// header, and the subsystem is at 68 in it.
constexpr size_t kPeSignaturePointer = 0x3C;
constexpr size_t kOptionalHeaderFromSignature = 24;
constexpr size_t kSubsystemInOptionalHeader = 68;
// The value written over the built image's subsystem for the ApplicationNotDriver case, whose
// expected error quotes it as 10.
constexpr uint16_t kSubsystemEfiApplication = 10;
// The file header's characteristics, after the 4-byte signature.
constexpr size_t kSignatureSize = 4;
// The last two bytes of the 20-byte file header. With a signature at 0x80 the file header starts
// at 0x84 and the field lies at 0x96.
constexpr size_t kCharacteristicsInFileHeader = 18;

// The same GUID as kSaPortPolicyProtocolGuid, so the three-GUID case below names it twice and
// expects two pushes: a repeated GUID is kept, not merged.
constexpr char kOtherGuid[] = "C6AA1F27-5597-4802-9F63-D62836598635";

// Reads a 24-bit little-endian size, as file and section headers store it: bytes 34 12 00 give
// 0x1234. The largest value it can return is 0xFFFFFF.
uint32_t Size24(const uint8_t* field) { return field[0] | field[1] << 8 | field[2] << 16; }

// The sum wraps modulo 256, so 0xF0 and 0x20 give 0x10. A range that includes its own checksum
// byte must come out as 0; an empty range is 0 too.
uint8_t Sum8(const uint8_t* bytes, size_t count) {
  uint8_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  return sum;
}

// The text as little-endian 16-bit units with a terminating zero unit, which the sections store as
// well: "hpcpad" becomes 14 bytes, 12 for its letters and 2 for the terminator.
std::vector<uint8_t> Text16(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text + u'\0') {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

// One section as ReadSections found it. The data leaves out the 4-byte section header, so the
// section ends at offset + 4 + data.size().
struct Section {
  size_t offset;  // in the file
  uint8_t type;
  std::vector<uint8_t> data;
};

// Walks the sections as firmware does: each at the next 4-byte boundary,
// until the file's end.
std::vector<Section> ReadSections(const std::vector<uint8_t>& file) {
  std::vector<Section> sections;
  size_t at = sizeof(EFI_FFS_FILE_HEADER);
  // Fewer bytes than a section header end the walk without a failure. Stray bytes after the last
  // section are therefore caught only where a test compares that section's end with the file's
  // size.
  while (at + sizeof(EFI_COMMON_SECTION_HEADER) <= file.size()) {
    uint32_t size = Size24(&file[at]);
    // A size below the header's own would turn the data range below inside out, and a size of 0
    // would keep the walk in place for good. One that reaches past the file would read beyond the
    // vector. Either is recorded as a failure, and the caller gets the sections read so far.
    if (size < sizeof(EFI_COMMON_SECTION_HEADER) || at + size > file.size()) {
      ADD_FAILURE() << "section at " << at << " has a bad size " << size;
      break;
    }
    sections.push_back({at, file[at + offsetof(EFI_COMMON_SECTION_HEADER, Type)],
                        std::vector<uint8_t>(file.begin() + at + 4, file.begin() + at + size)});
    // Rounds the section's end up to the next boundary, counted from the file's start. With a
    // 24-byte file header and the 6-byte section of a TRUE expression the end is 30, and the next
    // section starts at 32. The recorded size does not include this padding.
    at = (at + size + kFfsSectionAlignment - 1) / kFfsSectionAlignment * kFfsSectionAlignment;
  }
  return sections;
}

// One push instruction: the opcode, then the GUID's 16 bytes as they lie in memory, 17 bytes in
// all. The text form differs in byte order: 1E5668E2 at its start is stored E2 68 56 1E on a
// little-endian host.
std::vector<uint8_t> Push(const EFI_GUID& guid) {
  std::vector<uint8_t> bytes = {EFI_DEP_PUSH};
  const uint8_t* g = reinterpret_cast<const uint8_t*>(&guid);
  bytes.insert(bytes.end(), g, g + sizeof guid);
  return bytes;
}

// Takes the parts as nested lists, so that bare opcodes in braces can stand between the results of
// Push.
std::vector<uint8_t> Concat(std::vector<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> bytes;
  for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

TEST_F(PackageTest, File_IsADxeDriverWithValidChecksumsAndItsSectionsInOrder) {
  PackageRun run = Package({Path("hpcpad.efi"), "-o", Path("hpcpad.ffs")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<uint8_t> file = ReadBytes(Path("hpcpad.ffs"));
  ASSERT_GT(file.size(), sizeof(EFI_FFS_FILE_HEADER));

  EFI_FFS_FILE_HEADER header;
  // Copied out rather than cast in place, so that the fields can be read whatever the alignment of
  // the vector's bytes.
  std::memcpy(&header, file.data(), sizeof header);
  EXPECT_TRUE(GuidsEqual(&header.Name, &kHpcpadFileGuid));
  EXPECT_EQ(header.Type, EFI_FV_FILETYPE_DRIVER);
  EXPECT_EQ(header.Attributes, FFS_ATTRIB_CHECKSUM);
  EXPECT_EQ(Size24(header.Size), file.size());
  // The file on its own stores the state uninverted; only the copy inside a volume has its bits
  // flipped, which the volume test checks.
  EXPECT_EQ(header.State, kCompleteFileState);
  // The header checksum is taken with the state and the file checksum as 0, because the state
  // changes over a file's life while the header checksum stays. Zeroing them in a copy keeps the
  // real file checksum for the data check below. The header checksum itself is part of the sum,
  // hence the expected 0.
  EFI_FFS_FILE_HEADER counted = header;
  counted.State = 0;
  counted.FileChecksum = 0;
  EXPECT_EQ(Sum8(reinterpret_cast<const uint8_t*>(&counted), sizeof counted), 0);
  // The file checksum makes the data sum to 0 modulo 256; it is 0 itself when
  // the data already does.
  EXPECT_EQ(static_cast<uint8_t>(Sum8(file.data() + sizeof header, file.size() - sizeof header) +
                                 header.FileChecksum),
            0);

  std::vector<Section> sections = ReadSections(file);
  // Fatal, because the checks below index the sections by number.
  ASSERT_EQ(sections.size(), 4u);
  EXPECT_EQ(sections[0].type, EFI_SECTION_DXE_DEPEX);
  EXPECT_EQ(sections[0].data, EncodeDependencyExpression(DriverDependencies()));
  EXPECT_EQ(sections[1].type, EFI_SECTION_PE32);
  EXPECT_EQ(sections[1].data, image_);
  EXPECT_EQ(sections[2].type, EFI_SECTION_USER_INTERFACE);
  EXPECT_EQ(sections[2].data, Text16(u"hpcpad"));
  EXPECT_EQ(sections[3].type, EFI_SECTION_VERSION);
  // The version section starts with the 16-bit build number, low byte first, so 4 is stored as 04
  // 00, and the text follows it directly.
  std::vector<uint8_t> version = {kHpcpadBuildNumber & 0xFF, kHpcpadBuildNumber >> 8};
  // Written out instead of taken from the version header, so this line has to change together with
  // the version.
  std::vector<uint8_t> versionText = Text16(u"0.4.0");
  version.insert(version.end(), versionText.begin(), versionText.end());
  EXPECT_EQ(sections[3].data, version);
  // No padding follows the last section: the rounding up to a boundary applies only between
  // sections.
  EXPECT_EQ(sections.back().offset + 4 + sections.back().data.size(), file.size())
      << "the file ends with its last section";
}

TEST_F(PackageTest, Volume_HoldsTheFileWithItsStateInvertedAndErasedFreeSpace) {
  // Both outputs come from one run, so the file on its own can serve below as the reference for
  // the copy in the volume.
  PackageRun run =
      Package({Path("hpcpad.efi"), "-o", Path("hpcpad.ffs"), "--volume", Path("hpcpad.fd")});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<uint8_t> file = ReadBytes(Path("hpcpad.ffs"));
  std::vector<uint8_t> volume = ReadBytes(Path("hpcpad.fd"));
  ASSERT_GT(volume.size(), sizeof(EFI_FIRMWARE_VOLUME_HEADER));

  EFI_FIRMWARE_VOLUME_HEADER header;
  std::memcpy(&header, volume.data(), sizeof header);
  EXPECT_TRUE(GuidsEqual(&header.FileSystemGuid, &EFI_FIRMWARE_FILE_SYSTEM2_GUID));
  EXPECT_EQ(header.Signature, EFI_FVH_SIGNATURE);
  EXPECT_EQ(header.FvLength, volume.size());
  // Erase polarity 1 means that erased bits read as 1. Both the inverted state and the 0xFF free
  // space checked below follow from it.
  EXPECT_NE(header.Attributes & EFI_FVB2_ERASE_POLARITY, 0u);
  // Fatal, because the reads that follow count on exactly two 8-byte block map entries after the
  // fixed header: one for the blocks and one as the terminator.
  ASSERT_EQ(header.HeaderLength, sizeof header + 2 * sizeof(EFI_FV_BLOCK_MAP_ENTRY));
  // A single entry covers the whole volume, as a count followed by a block length: a volume of
  // 7000h bytes in blocks of 1000h has a count of 7.
  EXPECT_EQ(ReadUint32(volume.data(), sizeof header), volume.size() / kFvBlockSize);
  EXPECT_EQ(ReadUint32(volume.data(), sizeof header + 4), kFvBlockSize);
  EXPECT_EQ(ReadUint64(volume.data(), sizeof header + 8), 0u) << "the block map's terminator";
  // Unlike the file's checksums this one is a sum of 16-bit words, and it covers the block map as
  // well as the fixed header. The stored checksum is among the words, so the total wraps to 0.
  uint16_t sum = 0;
  for (size_t i = 0; i < header.HeaderLength; i += 2) {
    sum = static_cast<uint16_t>(sum + ReadUint16(volume.data(), i));
  }
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(volume.size() % kFvBlockSize, 0u);

  // The file starts directly after the volume header, with no pad file before it, which works only
  // while the header's length is itself a multiple of the file alignment.
  size_t at = header.HeaderLength;
  EXPECT_EQ(at % kFvFileAlignment, 0u);
  ASSERT_GE(volume.size(), at + file.size());
  std::vector<uint8_t> stored(volume.begin() + at, volume.begin() + at + file.size());
  size_t state = offsetof(EFI_FFS_FILE_HEADER, State);
  // The cast matters: ~ works on an int, so for state 07h it gives -8, which would not equal the
  // stored byte F8h.
  EXPECT_EQ(stored[state], static_cast<uint8_t>(~kCompleteFileState));
  // With the one byte that may differ put back, the whole copy can be compared with the file at
  // once.
  stored[state] = file[state];
  EXPECT_EQ(stored, file);
  // The assertion is fatal so that a badly filled volume reports its first wrong byte and not
  // thousands of them.
  for (size_t i = at + file.size(); i < volume.size(); ++i) {
    ASSERT_EQ(volume[i], 0xFF) << "free space at " << i;
  }
}

// One value for --depex and the bytes its section must then hold. A case with no text runs without
// the option and checks the command's default.
struct DependencyCase {
  const char* name;
  std::string text;
  std::vector<uint8_t> expression;
};

// GoogleTest finds this by the argument's type, so it has to stay in the type's namespace. Without
// it a failure would show the case as raw bytes.
void PrintTo(const DependencyCase& c, std::ostream* os) { *os << c.name; }

const std::vector<uint8_t> kTrueEnd = {EFI_DEP_TRUE, EFI_DEP_END};

// Expressions are in postfix order: the first GUID is pushed, and each further one is pushed and
// followed by its own AND. Three GUIDs thus give push, push, AND, push, AND, END, while a single
// GUID needs no AND.
std::vector<DependencyCase> DependencyCases() {
  EFI_GUID other;
  ParseGuidText(kOtherGuid, &other);
  return {
      {"Default", "",
       Concat({Push(EFI_VARIABLE_ARCH_PROTOCOL_GUID),
               Push(kSaPortPolicyProtocolGuid),
               {EFI_DEP_AND, EFI_DEP_END}})},
      {"True", "TRUE", kTrueEnd},
      {"TrueInLowerCase", "true", kTrueEnd},
      {"OneGuid", kOtherGuid, Concat({Push(other), {EFI_DEP_END}})},
      {"ThreeGuidsInLowerCase",
       "1e5668e2-8481-11d4-bcf1-0080c73c8881,c6aa1f27-5597-4802-9f63-d62836598635," +
           std::string(kOtherGuid),
       Concat({Push(EFI_VARIABLE_ARCH_PROTOCOL_GUID),
               Push(kSaPortPolicyProtocolGuid),
               {EFI_DEP_AND},
               Push(other),
               {EFI_DEP_AND, EFI_DEP_END}})},
  };
}

class PackageDependencyTest : public PackageTest,
                              public ::testing::WithParamInterface<DependencyCase> {};

TEST_P(PackageDependencyTest, DependencySectionHoldsTheExpression) {
  const DependencyCase& c = GetParam();
  std::vector<std::string> args = {Path("hpcpad.efi"), "-o", Path("hpcpad.ffs")};
  if (!c.text.empty()) args.insert(args.end(), {"--depex", c.text});
  PackageRun run = Package(args);
  ASSERT_EQ(run.status, 0) << run.err;
  // The helper checks every size on the way, so a malformed file fails here even when its first
  // section holds the right bytes.
  std::vector<Section> sections = ReadSections(ReadBytes(Path("hpcpad.ffs")));
  ASSERT_FALSE(sections.empty());
  EXPECT_EQ(sections[0].type, EFI_SECTION_DXE_DEPEX);
  EXPECT_EQ(sections[0].data, c.expression);
}

// The case's name becomes part of the test's name, so it must be unique in its table and made of
// letters and digits only. The same holds for the refused cases below.
INSTANTIATE_TEST_SUITE_P(Cases, PackageDependencyTest, ::testing::ValuesIn(DependencyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// How a refused run's input is made in the test's folder.
enum class Input { kImage, kTextFile, kTruncatedImage, kApplicationImage, kStrippedImage };
// What stands at @/out.ffs before the run: a rename would replace any of
// these with a regular file (as root, /dev/full or /dev/stdout alike); or a
// hard link to the image, which is the image.
enum class AtOutput { kNothing, kFifo, kLinkToAFile, kDanglingLink, kFolder, kLinkToTheImage };

// One command line that must fail, with the state of the folder it runs in.
struct RefusedCase {
  const char* name;
  Input input;
  // "@" stands for the test's folder, "%" for it relative to the current one.
  std::vector<std::string> args;
  // 2 for a command line that is wrong in itself, such as a missing or repeated option or two
  // names for one file; 1 when the input, an output path or an item of --depex turns out to be
  // unusable.
  int status;
  // Only the beginning is compared, so a row may stop before a part that varies, such as the usage
  // text or the characteristics' value.
  std::string errorStart;  // "@" stands for the test's folder
  AtOutput atOutput = AtOutput::kNothing;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Rows with a line break in an argument expect it escaped in quotes, or the item given by its
// number, since each refusal must stay on one line. Where the volume is the output at fault, the
// -o path is usable by itself and still must not appear in the folder.
const RefusedCase kRefused[] = {
    {"NotAnImage",
     Input::kTextFile,
     {"@/in.efi", "-o", "@/out.ffs"},
     1,
     "hpcpad package: @/in.efi: not a PE image"},
    {"TruncatedImage",
     Input::kTruncatedImage,
     {"@/in.efi", "-o", "@/out.ffs"},
     1,
     "hpcpad package: @/in.efi: truncated file"},
    {"ApplicationNotDriver",
     Input::kApplicationImage,
     {"@/in.efi", "-o", "@/out.ffs"},
     1,
     "hpcpad package: @/in.efi: subsystem 10 is not an EFI boot-service driver"},
    {"MissingImage",
     Input::kImage,
     {"@/none.efi", "-o", "@/out.ffs"},
     1,
     "hpcpad package: cannot open @/none.efi (No such file or directory)"},
    {"ImageWithLineBreak",
     Input::kImage,
     {"@/no\nimage.efi", "-o", "@/out.ffs"},
     1,
     "hpcpad package: cannot open \"@/no\\nimage.efi\" (No such file or directory)"},
    {"FileInMissingFolder",
     Input::kImage,
     {"@/in.efi", "-o", "@/no/out.ffs"},
     1,
     "hpcpad package: cannot write @/no/out.ffs (No such file or directory)"},
    {"FileWithLineBreak",
     Input::kImage,
     {"@/in.efi", "-o", "@/a\nb/out.ffs"},
     1,
     "hpcpad package: cannot write \"@/a\\nb/out.ffs\" (No such file or directory)"},
    {"FileIsTheFolder",
     Input::kImage,
     {"@/in.efi", "-o", "@"},
     1,
     "hpcpad package: cannot write @ (it is a directory, not a regular file)"},
    {"FileIsAFifo",
     Input::kImage,
     {"@/in.efi", "-o", "@/out.ffs"},
     1,
     "hpcpad package: cannot write @/out.ffs (it is a FIFO, not a regular file)",
     AtOutput::kFifo},
    {"FileIsALink",
     Input::kImage,
     {"@/in.efi", "-o", "@/out.ffs"},
     1,
     "hpcpad package: cannot write @/out.ffs (it is a symbolic link, not followed: give the "
     "file it names)",
     AtOutput::kLinkToAFile},
    {"FileIsADanglingLink",
     Input::kImage,
     {"@/in.efi", "-o", "@/out.ffs"},
     1,
     "hpcpad package: cannot write @/out.ffs (it is a symbolic link",
     AtOutput::kDanglingLink},
    {"VolumeIsALink",
     Input::kImage,
     {"@/in.efi", "-o", "@/file.ffs", "--volume", "@/out.ffs"},
     1,
     "hpcpad package: cannot write @/out.ffs (it is a symbolic link",
     AtOutput::kLinkToAFile},
    {"VolumeIsAFolder",
     Input::kImage,
     {"@/in.efi", "-o", "@/file.ffs", "--volume", "@/out.ffs"},
     1,
     "hpcpad package: cannot write @/out.ffs (it is a directory, not a regular file)",
     AtOutput::kFolder},
    {"VolumeInMissingFolder",
     Input::kImage,
     {"@/in.efi", "-o", "@/out.ffs", "--volume", "@/no/out.fd"},
     1,
     "hpcpad package: cannot write @/no/out.fd (No such file or directory)"},
    {"DepexNotAGuid",
     Input::kImage,
     {"@/in.efi", "-o", "@/out.ffs", "--depex", "protocol"},
     1,
     "hpcpad package: --depex: protocol is not a GUID"},
    {"DepexEmpty",
     Input::kImage,
     {"@/in.efi", "-o", "@/out.ffs", "--depex", ""},
     2,
     "hpcpad package: --depex needs its value (--depex GUID,...|TRUE)"},
    {"DepexTrailingComma",
     Input::kImage,
     {"@/in.efi", "-o", "@/out.ffs", "--depex", std::string(kOtherGuid) + ","},
     1,
     "hpcpad package: --depex: \"\" is not a GUID"},
    {"DepexTrueInAList",
     Input::kImage,
     {"@/in.efi", "-o", "@/out.ffs", "--depex", std::string(kOtherGuid) + ",TRUE"},
     1,
     "hpcpad package: --depex: TRUE is not a GUID"},
    {"DepexGuidWithoutDashes",
     Input::kImage,
     {"@/in.efi", "-o", "@/out.ffs", "--depex", "C6AA1F2755974802-9F63-D62836598635X"},
     1,
     "hpcpad package: --depex: C6AA1F2755974802-9F63-D62836598635X is not a GUID"},
    {"DepexLineBreak",
     Input::kImage,
     {"@/in.efi", "-o", "@/out.ffs", "--depex", std::string(kOtherGuid) + ",x\ny"},
     1,
     "hpcpad package: --depex: item 2 is not a GUID"},
    {"NoOutput", Input::kImage, {"@/in.efi"}, 2, "hpcpad package: needs -o FILE.ffs (usage: "},
    {"NoImage", Input::kImage, {"-o", "@/out.ffs"}, 2, "hpcpad package: needs an image (usage: "},
    {"OutputWithoutPath",
     Input::kImage,
     {"@/in.efi", "-o"},
     2,
     "hpcpad package: -o needs its value"},
    {"UnknownOption",
     Input::kImage,
     {"@/in.efi", "-o", "@/out.ffs", "--sign"},
     2,
     "hpcpad package: unknown option --sign"},
    {"UnknownOptionWithLineBreak",
     Input::kImage,
     {"@/in.efi", "-o", "@/out.ffs", "--si\ngn"},
     2,
     "hpcpad package: unknown option \"--si\\ngn\""},
    // A second value would silently win over the first.
    {"FileTwice",
     Input::kImage,
     {"@/in.efi", "-o", "@/a.ffs", "-o", "@/b.ffs"},
     2,
     "hpcpad package: -o is given twice; one value at a time"},
    {"VolumeTwice",
     Input::kImage,
     {"@/in.efi", "-o", "@/out.ffs", "--volume", "@/a.fd", "--volume", "@/b.fd"},
     2,
     "hpcpad package: --volume is given twice"},
    {"DepexTwice",
     Input::kImage,
     {"@/in.efi", "-o", "@/out.ffs", "--depex", "TRUE", "--depex", "TRUE"},
     2,
     "hpcpad package: --depex is given twice"},
    {"TwoImages",
     Input::kImage,
     {"@/in.efi", "@/in.efi", "-o", "@/out.ffs"},
     2,
     "hpcpad package: one image at a time"},
    {"TwoImagesWithLineBreak",
     Input::kImage,
     {"@/in.efi", "@/a\nb.efi", "-o", "@/out.ffs"},
     2,
     "hpcpad package: one image at a time (@/in.efi, then \"@/a\\nb.efi\")"},
    // The volume overwrote the file, and either output the image, when the
    // two spellings were compared as they resolve without the file there.
    {"VolumeIsTheFile",
     Input::kImage,
     {"@/in.efi", "-o", "@/out.ffs", "--volume", "@/./out.ffs"},
     2,
     "hpcpad package: -o and --volume name the same file (@/out.ffs, @/./out.ffs); give each "
     "output its own"},
    {"VolumeIsTheFileRelative",
     Input::kImage,
     {"@/in.efi", "-o", "%/out.ffs", "--volume", "@/out.ffs"},
     2,
     "hpcpad package: -o and --volume name the same file (%/out.ffs, @/out.ffs)"},
    {"VolumeIsTheFileThroughAFolderThatIsNot",
     Input::kImage,
     {"@/in.efi", "-o", "@/sub/../out.ffs", "--volume", "%/out.ffs"},
     2,
     "hpcpad package: -o and --volume name the same file"},
    {"FileIsTheImage",
     Input::kImage,
     {"%/in.efi", "-o", "@/./in.efi"},
     2,
     "hpcpad package: -o names the same file as the image (%/in.efi); an output never replaces "
     "an input"},
    {"VolumeIsTheImageByAHardLink",
     Input::kImage,
     {"@/in.efi", "-o", "@/file.ffs", "--volume", "@/out.ffs"},
     2,
     "hpcpad package: --volume names the same file as the image (@/in.efi)",
     AtOutput::kLinkToTheImage},
    {"BothOnStandardOutput",
     Input::kImage,
     {"@/in.efi", "-o", "-", "--volume", "-"},
     2,
     "hpcpad package: -o and --volume name the same file (-, -)"},
    {"ImageWithoutRelocations",
     Input::kStrippedImage,
     {"@/in.efi", "-o", "@/out.ffs"},
     1,
     "hpcpad package: @/in.efi: its base relocations were stripped (file header characteristics "},
};

// With the folder /tmp/t and /tmp/w as the current one, "@/in.efi" becomes /tmp/t/in.efi and
// "%/in.efi" becomes ../t/in.efi. Both characters are replaced wherever they occur, so a case
// cannot use either literally.
std::string InFolder(std::string text, const std::string& folder) {
  std::string relative = std::filesystem::relative(folder).string();
  for (size_t at = text.find_first_of("@%"); at != std::string::npos;
       at = text.find_first_of("@%", at)) {
    const std::string& spelling = text[at] == '@' ? folder : relative;
    text.replace(at, 1, spelling);
    // Steps over the inserted path, so that an @ or % within the folder's own name is not expanded
    // again.
    at += spelling.size();
  }
  return text;
}

class PackageRefusedTest : public PackageTest, public ::testing::WithParamInterface<RefusedCase> {
 protected:
  // Starts from the good image and changes one thing, so the refusal can only be due to that. The
  // result is written as in.efi for every case, including those whose arguments name another
  // input.
  void MakeInput(Input input) {
    std::vector<uint8_t> bytes = image_;
    if (input == Input::kTextFile) {
      std::string text(100, 'x');
      bytes.assign(text.begin(), text.end());
    }
    // The start of the image is kept, so it is still recognised as one and the error must be about
    // truncation, not about the format.
    if (input == Input::kTruncatedImage) bytes.resize(200);
    if (input == Input::kStrippedImage) {
      size_t fileHeader = ReadUint32(bytes.data(), kPeSignaturePointer) + kSignatureSize;
      size_t characteristics = fileHeader + kCharacteristicsInFileHeader;
      // Adds the flag to those already set; overwriting the field would change other properties of
      // the image too.
      WriteUint16(bytes.data(), characteristics,
                  static_cast<uint16_t>(ReadUint16(bytes.data(), characteristics) |
                                        kPeFileRelocationsStripped));
    }
    if (input == Input::kApplicationImage) {
      // With a signature at 0x80 the optional header starts at 0x98 and the subsystem field lies
      // at 0xDC.
      size_t optionalHeader =
          ReadUint32(bytes.data(), kPeSignaturePointer) + kOptionalHeaderFromSignature;
      WriteUint16(bytes.data(), optionalHeader + kSubsystemInOptionalHeader,
                  kSubsystemEfiApplication);
    }
    WriteBytes(Path("in.efi"), bytes);
  }
  // Has to run after MakeInput, because the hard link needs in.efi to exist.
  void MakeOutput(AtOutput atOutput) {
    std::string out = Path("out.ffs");
    if (atOutput == AtOutput::kFifo) ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
    if (atOutput == AtOutput::kLinkToAFile) {
      WriteBytes(Path("target"), {1, 2, 3});
      // The link's target is relative, so it resolves from the link's own folder and not from the
      // current one.
      std::filesystem::create_symlink("target", out);
    }
    // Nothing creates "none", so the link exists while the file it names does not.
    if (atOutput == AtOutput::kDanglingLink) std::filesystem::create_symlink("none", out);
    if (atOutput == AtOutput::kFolder) std::filesystem::create_directory(out);
    // A second name for the same file: comparing the two paths as text would not show it, only
    // comparing the files themselves does.
    if (atOutput == AtOutput::kLinkToTheImage)
      std::filesystem::create_hard_link(Path("in.efi"), out);
  }
};

TEST_P(PackageRefusedTest, OneErrorLineAndNoOutputFile) {
  const RefusedCase& c = GetParam();
  MakeInput(c.input);
  MakeOutput(c.atOutput);
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(InFolder(arg, folder_));
  // Taken after the input and the obstacle are in place, so any difference afterwards comes from
  // the run itself.
  std::vector<std::string> before = FolderEntries(folder_);

  PackageRun run = Package(args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind(InFolder(c.errorStart, folder_), 0), 0u) << run.err;
  // Needed before the next check: for an empty text both find and size() - 1 give npos, and the
  // comparison would pass.
  ASSERT_FALSE(run.err.empty());
  // The first line break is also the last character, so the error is exactly one line.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_EQ(FolderEntries(folder_), before) << "no output and no temporary file is left";
  // With an error code these queries answer false for a path that is gone, where the plain form
  // could throw and hide which check failed.
  std::error_code code;
  if (c.atOutput == AtOutput::kFifo) EXPECT_TRUE(std::filesystem::is_fifo(Path("out.ffs"), code));
  if (c.atOutput == AtOutput::kLinkToAFile) {
    // This looks at the link itself, and the target's bytes then show that nothing was written
    // through it.
    EXPECT_TRUE(std::filesystem::is_symlink(Path("out.ffs"), code));
    EXPECT_EQ(ReadBytes(Path("target")), std::vector<uint8_t>({1, 2, 3}));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PackageRefusedTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// "-" is standard output, which then holds the file (or the volume) alone.
TEST_F(PackageTest, OutputDash_IsStandardOutput) {
  // These two files are the reference for the runs to standard output that follow.
  ASSERT_EQ(
      Package({Path("hpcpad.efi"), "-o", Path("hpcpad.ffs"), "--volume", Path("hpcpad.fd")}).status,
      0);
  PackageRun file = Package({Path("hpcpad.efi"), "-o", "-"});
  EXPECT_EQ(file.status, 0) << file.err;
  // The comparison is of all bytes, so a single report line mixed into standard output would fail
  // it. Converting each char to uint8_t keeps values from 0x80 up intact.
  EXPECT_EQ(std::vector<uint8_t>(file.out.begin(), file.out.end()), ReadBytes(Path("hpcpad.ffs")));
  PackageRun volume = Package({Path("hpcpad.efi"), "-o", Path("other.ffs"), "--volume", "-"});
  EXPECT_EQ(volume.status, 0) << volume.err;
  EXPECT_EQ(std::vector<uint8_t>(volume.out.begin(), volume.out.end()),
            ReadBytes(Path("hpcpad.fd")));
  // Sending the volume to standard output must leave the file written beside it unchanged.
  EXPECT_EQ(ReadBytes(Path("other.ffs")), ReadBytes(Path("hpcpad.ffs")));
}

TEST_F(PackageTest, Refusal_KeepsTheFileAlreadyThere) {
  WriteBytes(Path("hpcpad.ffs"), {1, 2, 3});
  // The -o path could be written; only the volume's folder is missing. The old three bytes survive
  // only if neither output is put in place before both are known to work.
  PackageRun run = Package(
      {Path("hpcpad.efi"), "-o", Path("hpcpad.ffs"), "--volume", Path("missing/hpcpad.fd")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadBytes(Path("hpcpad.ffs")), std::vector<uint8_t>({1, 2, 3}));
}

// Calls the builder directly, as no real image comes near 16 MiB. The first image fits its section
// exactly, but the file around it, with its header and the dependency section, does not.
TEST(PackageBuilders, FileAndSectionSizesBeyond24BitsAreRefused) {
  std::vector<uint8_t> file;
  std::string error;
  std::vector<uint8_t> image(kFfsMaxSize24 - 4, 0);  // a section of exactly 0xFFFFFF bytes
  EXPECT_FALSE(BuildDriverFile(image, kTrueEnd, &file, &error));
  EXPECT_NE(error.find("the firmware file would be"), std::string::npos) << error;
  // One byte more makes the section 0xFFFFFC + 4 = 0x1000000 bytes, the first size that 24 bits
  // cannot hold. The error must now name the section, not the file, and replace the earlier text.
  image.push_back(0);
  EXPECT_FALSE(BuildDriverFile(image, kTrueEnd, &file, &error));
  EXPECT_EQ(error.rfind("section 0x10 would be 0x1000000 bytes", 0), 0u) << error;
}

// The file the host build left is the one the command writes from the
// image now, with the build's dependency setting.
TEST_F(PackageTest, BuiltFile_IsWhatTheCommandWritesFromTheBuiltImage) {
  std::vector<std::string> args = {HPCPAD_IMAGE_PATH, "-o", Path("hpcpad.ffs"), "--volume",
                                   Path("hpcpad.fd")};
  // The option is passed only when the build has a setting, because --depex without a value is
  // refused.
  if (std::string(HPCPAD_FFS_DEPEX) != "") args.insert(args.end(), {"--depex", HPCPAD_FFS_DEPEX});
  ASSERT_EQ(Package(args).status, 0);
  // A difference here can mean an outdated build folder as well as a changed packager, hence the
  // hint in the message.
  EXPECT_EQ(ReadBytes(BuiltPath("hpcpad.ffs")), ReadBytes(Path("hpcpad.ffs")))
      << BuiltPath("hpcpad.ffs") << " is missing or stale: build the host preset";
  EXPECT_EQ(ReadBytes(BuiltPath("hpcpad.fd")), ReadBytes(Path("hpcpad.fd")));
}

TEST(GuidText, ReadsTheRegistryFormAndWritesItInUpperCase) {
  EFI_GUID guid{};
  ASSERT_TRUE(ParseGuidText("1e5668e2-8481-11d4-bcf1-0080c73c8881", &guid));
  EXPECT_TRUE(GuidsEqual(&guid, &EFI_VARIABLE_ARCH_PROTOCOL_GUID));
  EXPECT_EQ(GuidText(guid), "1E5668E2-8481-11D4-BCF1-0080C73C8881");
  // In turn: a digit too few, a digit too many, a wrong separator, a letter that is not
  // hexadecimal, and braces around an otherwise good GUID. The two wrong lengths are 35 and 37
  // characters against the valid 36.
  for (const char* bad :
       {"1E5668E2-8481-11D4-BCF1-0080C73C888", "1E5668E2-8481-11D4-BCF1-0080C73C88810",
        "1E5668E2+8481-11D4-BCF1-0080C73C8881", "1E5668E2-8481-11D4-BCF1-0080C73C888G",
        "{1E5668E2-8481-11D4-BCF1-0080C73C8881}"}) {
    EXPECT_FALSE(ParseGuidText(bad, &guid)) << bad;
  }
}

}  // namespace
