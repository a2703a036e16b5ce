// The built image, firmware file and volume as tools no one here wrote see
// them: UEFIExtract parses the volume, says nothing of it but that it is no
// whole board image, and catches corrupted copies (the file's state, which
// it does not check, is read here from the layout), pefile
// parses the image, sbsign signs it and sbverify accepts the signature, and
// the signed image still boots. Each test skips when its tool is missing
// (scripts/bootstrap.sh installs them all).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "include/byte_access.h"
#include "include/pi_firmware_file.h"
#include "include/pi_firmware_volume.h"
#include "tests/support/sanitizer_build.h"
#include "tests/tools/package_fixture.h"
#include "tests/tools/shell_run.h"
#include "tools/image/pe_image.h"
#include "tools/package/dependency_expression.h"
#include "tools/package/firmware_file.h"
#include "tools/text/guid_text.h"

namespace {

// An absolute path, so the same interpreter runs whatever PATH holds.
constexpr char kPython[] = "/usr/bin/python3";

// status is the exit code. It stays -1 when the pipe cannot be opened, and is -1 as well when the
// shell does not exit normally.
struct ShellRun {
  int status = -1;
  std::string output;  // standard output and standard error together
};

// Inside single quotes the shell expands nothing, but a single quote cannot be escaped there. Each
// one therefore closes the quotes, adds an escaped quote and opens them again: it's becomes
// 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ShellRun Shell(const std::string& command) {
  ShellRun run;
  ShellOutput shell = RunShell(command + " 2>&1");
  run.status = shell.status;
  run.output = shell.text;
  return run;
}

// command -v looks the name up without running it, and takes a path such as kPython too.
bool HaveCommand(const std::string& name) {
  return Shell("command -v " + Quoted(name) + " >/dev/null").status == 0;
}

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper function it
// would leave the helper and the test would go on.
#define SKIP_WITHOUT(command, package)                                         \
  if (!HaveCommand(command)) {                                                 \
    GTEST_SKIP() << command << " is not installed (Debian package " << package \
                 << "; scripts/bootstrap.sh installs it)";                     \
  }

// What UEFIExtract says of every volume that is not a whole board image:
// there is no volume holding the reset vector's file to start from.
constexpr char kNotABoardImage[] =
    "parse: not a single Volume Top File is found, the image may be corrupted";

// Every line UEFIExtract wrote but the one it writes for any volume alone:
// each is a fault it found (a checksum, the block map, free space that is
// not erased, a GUID given twice), so a good volume has none.
std::vector<std::string> Messages(const std::string& output) {
  std::vector<std::string> messages;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line != kNotABoardImage) messages.push_back(line);
  }
  return messages;
}

const std::vector<std::string> kNoMessage;

// The state of the volume's first file, read from the layout here rather than
// by the packager's code: a volume of erase polarity 1 stores the bits
// inverted, and a file is complete when its header was built and is valid and
// so is its data, and no later state (marked for update, deleted, header
// invalid) is set. No outside tool here checks the State byte.
bool FirstFileIsComplete(const std::vector<uint8_t>& volume) {
  if (volume.size() < sizeof(EFI_FIRMWARE_VOLUME_HEADER)) return false;
  uint32_t attributes = ReadUint32(volume.data(), offsetof(EFI_FIRMWARE_VOLUME_HEADER, Attributes));
  uint16_t headerLength =
      ReadUint16(volume.data(), offsetof(EFI_FIRMWARE_VOLUME_HEADER, HeaderLength));
  size_t stateAt = size_t{headerLength} + offsetof(EFI_FFS_FILE_HEADER, State);
  if (stateAt >= volume.size()) return false;
  uint8_t state = volume[stateAt];
  if (attributes & EFI_FVB2_ERASE_POLARITY) state = static_cast<uint8_t>(~state);
  return state == (EFI_FILE_HEADER_CONSTRUCTION | EFI_FILE_HEADER_VALID | EFI_FILE_DATA_VALID);
}

// One row of UEFIExtract's report: type | subtype | base | size | crc | name.
struct ReportRow {
  std::string type, subtype, name;
};

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A report that cannot be opened gives no rows, so callers must check for an empty result before
// they index it.
std::vector<ReportRow> ReadReport(const std::string& path) {
  std::vector<ReportRow> rows;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // the column titles
  while (std::getline(in, line)) {
    std::vector<std::string> columns;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '|');) columns.push_back(Trimmed(field));
    if (columns.size() < 6) continue;
    std::string name = columns[5];
    // A name may itself hold '|' and was split there. Joining the rest with " | " puts back the
    // blanks that trimming removed, so "-- GUID | hpcpad" comes out as one name.
    for (size_t i = 6; i < columns.size(); ++i) name += " | " + columns[i];
    rows.push_back({columns[0], columns[1], name});
  }
  return rows;
}

// UEFIExtract's info.txt of the tree item whose folder name ends with
// suffix, anywhere under the dump folder; empty when there is none.
std::string DumpedInfo(const std::string& dump, const std::string& suffix) {
  // The iterator throws when the folder does not exist, so the caller checks that first. The order
  // of the walk is unspecified, so a suffix should fit one folder.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dump)) {
    std::string name = entry.path().filename();
    // The length test comes first: without it the subtraction would wrap for a name shorter than
    // the suffix.
    if (entry.is_directory() && name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      std::ifstream in(entry.path() / "info.txt");
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return "";
}

// The text after "key: " on the info's last line for key, or "(no key)". An
// item's info starts with its kind ("Type: File") and gives the raw type
// further down ("Type: 07h").
std::string InfoValue(const std::string& info, const std::string& key) {
  std::string start = key + ": ";
  // The leading newline ties the key to the start of a line, so "Type" is not found inside a
  // longer key that ends in it. The first line has no newline before it and is tried separately
  // below.
  size_t at = info.rfind("\n" + start);
  if (at != std::string::npos) {
    at += 1 + start.size();
  } else if (info.rfind(start, 0) == 0) {
    at = start.size();
  } else {
    return "(no " + key + ")";
  }
  // On a last line without a newline, find gives npos; the length is then larger than what is
  // left, and substr stops at the end of the text.
  return info.substr(at, info.find('\n', at) - at);
}

// UEFIExtract marks a checksum it recomputed and found equal ", valid".
#define EXPECT_THAT_VALID(value) EXPECT_NE((value).find(", valid"), std::string::npos) << (value)

using OutsideTools = PackageTest;

TEST_F(OutsideTools, UefiExtract_ReportsTheBuiltVolumesOneDxeDriverAndItsSectionsInOrder) {
  SKIP_WITHOUT("UEFIExtract", "uefitool-cli");
  std::vector<uint8_t> volume = ReadBytes(BuiltPath("hpcpad.fd"));
  ASSERT_FALSE(volume.empty()) << BuiltPath("hpcpad.fd") << " is missing: build the host preset";
  WriteBytes(Path("hpcpad.fd"), volume);
  ShellRun run = Shell("UEFIExtract " + Quoted(Path("hpcpad.fd")) + " report");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Messages(run.output), kNoMessage) << run.output;
  EXPECT_TRUE(FirstFileIsComplete(volume));

  std::vector<ReportRow> rows = ReadReport(Path("hpcpad.fd.report.txt"));
  std::vector<std::string> files, sections;
  for (const ReportRow& row : rows) {
    if (row.type == "File") files.push_back(row.subtype + " " + row.name);
    if (row.type == "Section") sections.push_back(row.subtype);
  }
  EXPECT_EQ(files,
            std::vector<std::string>{"DXE driver -- " + GuidText(kHpcpadFileGuid) + " | hpcpad"});
  EXPECT_EQ(sections, (std::vector<std::string>{"DXE dependency", "PE32 image", "UI", "Version"}));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.size() > 1 ? rows[1].subtype : "", "FFSv2");
}

struct DependencyDumpCase {
  const char* name;
  std::vector<std::string> depex;  // extra arguments
  std::string parsedExpression;
};

void PrintTo(const DependencyDumpCase& c, std::ostream* os) { *os << c.name; }

// The expressions are postfix: the two PUSH lines put a protocol GUID each on the stack and AND
// joins them. The Default case passes no --depex, so it pins what the packager writes unasked.
const DependencyDumpCase kDependencyDumps[] = {
    {"Default",
     {},
     "PUSH 1E5668E2-8481-11D4-BCF1-0080C73C8881\nPUSH C6AA1F27-5597-4802-9F63-D62836598635\nAND\n"
     "END\n"},
    {"True", {"--depex", "TRUE"}, "TRUE\nEND\n"},
};

// PackageTest already is a GoogleTest fixture, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class OutsideToolsDump : public PackageTest,
                         public ::testing::WithParamInterface<DependencyDumpCase> {};

// UEFIExtract's own reading of every field: the checksums, the state as
// stored in an erase-polarity-1 volume, the dependency expression, the
// image, the name and the version.
TEST_P(OutsideToolsDump, UefiExtract_ReadsEveryFieldAsWritten) {
  SKIP_WITHOUT("UEFIExtract", "uefitool-cli");
  const DependencyDumpCase& c = GetParam();
  std::vector<std::string> args = {Path("hpcpad.efi"), "-o", Path("hpcpad.ffs"), "--volume",
                                   Path("hpcpad.fd")};
  args.insert(args.end(), c.depex.begin(), c.depex.end());
  ASSERT_EQ(Package(args).status, 0);
  ShellRun run = Shell("UEFIExtract " + Quoted(Path("hpcpad.fd")) + " all");
  EXPECT_EQ(Messages(run.output), kNoMessage) << run.output;
  std::string dump = Path("hpcpad.fd.dump");
  ASSERT_TRUE(std::filesystem::is_directory(dump)) << run.output;

  std::string volume = DumpedInfo(dump, GuidText(EFI_FIRMWARE_FILE_SYSTEM2_GUID));
  EXPECT_EQ(InfoValue(volume, "Erase polarity"), "1") << volume;
  EXPECT_THAT_VALID(InfoValue(volume, "Checksum"));
  std::string file = DumpedInfo(dump, " hpcpad");
  EXPECT_EQ(InfoValue(file, "File GUID"), GuidText(kHpcpadFileGuid)) << file;
  EXPECT_EQ(InfoValue(file, "Type"), "07h") << file;
  EXPECT_EQ(InfoValue(file, "Attributes"), "40h") << file;
  EXPECT_EQ(InfoValue(file, "State"), "F8h") << file;
  EXPECT_THAT_VALID(InfoValue(file, "Header checksum"));
  EXPECT_THAT_VALID(InfoValue(file, "Data checksum"));
  std::string depex = DumpedInfo(dump, " DXE dependency section");
  EXPECT_NE(depex.find("Parsed expression:\n" + c.parsedExpression), std::string::npos) << depex;
  std::string version = DumpedInfo(dump, " Version section");
  EXPECT_NE(version.find("Build number: 4\nVersion string: 0.4.0\n"), std::string::npos) << version;
  EXPECT_NE(DumpedInfo(dump, " UI section").find("Text: hpcpad\n"), std::string::npos);
  std::string imageFolder;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dump)) {
    std::string name = entry.path().filename();
    if (name.find("PE32 image section") != std::string::npos) imageFolder = entry.path();
  }
  EXPECT_EQ(ReadBytes(imageFolder + "/body.bin"), image_);
}

// The case's name becomes part of the test's name, so it must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, OutsideToolsDump, ::testing::ValuesIn(kDependencyDumps),
                         [](const auto& info) { return std::string(info.param.name); });

// Where a corrupted copy of the volume differs from the good one, and what
// UEFIExtract must then say: the start of each of its lines, in order, and
// no other line. Its figures (the checksum it computed) follow the image.
struct CorruptionCase {
  const char* name;
  size_t offset;
  std::vector<std::string> messages;
  bool stateRead = true;  // whether the file's state still reads complete
};

void PrintTo(const CorruptionCase& c, std::ostream* os) { *os << c.name; }

// The file follows the volume header and its two block map entries (the
// blocks, then the terminator); the dependency expression follows the file
// header and its section's header, an opcode and then a GUID; the image's
// bytes follow the dependency section and the image section's header.
constexpr size_t kBlockMapInVolume = sizeof(EFI_FIRMWARE_VOLUME_HEADER);
constexpr size_t kFileInVolume = kBlockMapInVolume + 2 * sizeof(EFI_FV_BLOCK_MAP_ENTRY);
constexpr size_t kDependencyInVolume =
    kFileInVolume + sizeof(EFI_FFS_FILE_HEADER) + sizeof(EFI_COMMON_SECTION_HEADER);
const size_t kImageInVolume =
    kFileInVolume + sizeof(EFI_FFS_FILE_HEADER) +
    (sizeof(EFI_COMMON_SECTION_HEADER) + EncodeDependencyExpression(DriverDependencies()).size() +
     kFfsSectionAlignment - 1) /
        kFfsSectionAlignment * kFfsSectionAlignment +
    sizeof(EFI_COMMON_SECTION_HEADER);

constexpr char kHeaderChecksum[] = "parseVolumeHeader: volume header checksum is invalid";
constexpr char kDataChecksum[] = "parseFileHeader: invalid data checksum";
constexpr char kSizeFromBlockMap[] = "parseRawArea: volume size stored in header ";

const CorruptionCase kCorruptions[] = {
    {"VolumeHeaderChecksum", offsetof(EFI_FIRMWARE_VOLUME_HEADER, Checksum), {kHeaderChecksum}},
    // Its second byte: shorter than its blocks (7000h becomes 2A00h for a
    // volume of seven), and the rest is no longer its free space.
    {"VolumeLength",
     offsetof(EFI_FIRMWARE_VOLUME_HEADER, FvLength) + 1,
     {kHeaderChecksum, kSizeFromBlockMap,
      "parseVolumeNonUefiData: non-UEFI data found in volume's free space"}},
    {"BlockMapCount",
     kBlockMapInVolume + offsetof(EFI_FV_BLOCK_MAP_ENTRY, NumBlocks),
     {kHeaderChecksum, kSizeFromBlockMap}},
    {"FileHeaderChecksum",
     kFileInVolume + offsetof(EFI_FFS_FILE_HEADER, HeaderChecksum),
     {"parseFileHeader: invalid header checksum"}},
    {"FileChecksum", kFileInVolume + offsetof(EFI_FFS_FILE_HEADER, FileChecksum), {kDataChecksum}},
    // UEFIExtract takes the file whatever its state: only the reader here
    // sees it.
    {"FileState", kFileInVolume + offsetof(EFI_FFS_FILE_HEADER, State), {}, false},
    {"DependencyOpcode",
     kDependencyInVolume,
     {kDataChecksum, "parseDepexSectionBody: unknown opcode"}},
    {"DependencyGuidByte", kDependencyInVolume + 1, {kDataChecksum}},
    {"ImageByte", kImageInVolume + 0x400, {kDataChecksum}},
};

class OutsideToolsCorruption : public PackageTest,
                               public ::testing::WithParamInterface<CorruptionCase> {};

TEST_P(OutsideToolsCorruption, CorruptedCopy_IsCaughtByUefiExtractOrTheStateReader) {
  SKIP_WITHOUT("UEFIExtract", "uefitool-cli");
  const CorruptionCase& c = GetParam();
  ASSERT_EQ(
      Package({Path("hpcpad.efi"), "-o", Path("hpcpad.ffs"), "--volume", Path("good.fd")}).status,
      0);
  std::vector<uint8_t> volume = ReadBytes(Path("good.fd"));
  ASSERT_LT(c.offset, volume.size());
  volume[c.offset] ^= 0x5A;
  WriteBytes(Path("bad.fd"), volume);
  ShellRun good = Shell("UEFIExtract " + Quoted(Path("good.fd")) + " report");
  ShellRun bad = Shell("UEFIExtract " + Quoted(Path("bad.fd")) + " report");
  EXPECT_EQ(Messages(good.output), kNoMessage) << good.output;
  std::vector<std::string> said = Messages(bad.output);
  ASSERT_EQ(said.size(), c.messages.size()) << bad.output;
  for (size_t i = 0; i < said.size(); ++i) {
    EXPECT_EQ(said[i].rfind(c.messages[i], 0), 0u) << bad.output;
  }
  EXPECT_TRUE(FirstFileIsComplete(ReadBytes(Path("good.fd"))));
  EXPECT_EQ(FirstFileIsComplete(volume), c.stateRead);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutsideToolsCorruption, ::testing::ValuesIn(kCorruptions),
                         [](const auto& info) { return std::string(info.param.name); });

// pefile's reading of the built image, printed as JSON.
constexpr char kPefileScript[] = R"(import json, sys
import pefile
pe = pefile.PE(sys.argv[1])
print(json.dumps({
    "warnings": pe.get_warnings(),
    "subsystem": pe.OPTIONAL_HEADER.Subsystem,
    "machine": pe.FILE_HEADER.Machine,
    "relocations": sum(len(block.entries) for block in getattr(pe, "DIRECTORY_ENTRY_BASERELOC", [])),
    "relocationsStripped": bool(pe.FILE_HEADER.Characteristics & 0x0001),
    "sections": [{"name": s.Name.rstrip(b"\0").decode(), "characteristics": s.Characteristics}
                 for s in pe.sections],
}))
)";

TEST_F(OutsideTools, Pefile_ParsesTheImageWithoutWarnings) {
  SKIP_WITHOUT(kPython, "python3");
  if (Shell(std::string(kPython) + " -c 'import pefile'").status != 0) {
    GTEST_SKIP() << "pefile is not installed (Debian package python3-pefile; scripts/bootstrap.sh "
                    "installs it)";
  }
  {
    std::ofstream script(Path("read_image.py"));
    script << kPefileScript;
  }
  ShellRun run = Shell(std::string(kPython) + " " + Quoted(Path("read_image.py")) + " " +
                       Quoted(HPCPAD_IMAGE_PATH));
  ASSERT_EQ(run.status, 0) << run.output;
  nlohmann::json read = nlohmann::json::parse(run.output);
  EXPECT_EQ(read["warnings"], nlohmann::json::array());
  EXPECT_EQ(read["subsystem"], kPeSubsystemEfiBootServiceDriver);
  EXPECT_EQ(read["machine"], kPeMachineX64);
  // The image holds no absolute address, so it needs no base relocation,
  // and it is not marked as fixed at its base either.
  EXPECT_EQ(read["relocations"].get<int>(), 0);
  EXPECT_EQ(read["relocationsStripped"], false);
  ASSERT_FALSE(read["sections"].empty());
  for (const auto& section : read["sections"]) {
    uint32_t characteristics = section["characteristics"];
    EXPECT_FALSE((characteristics & kPeSectionWrite) && (characteristics & kPeSectionExecute))
        << section["name"] << " is both writable and executable";
  }
}

ShellRun SimulateImage(const std::string& image) {
  return Shell(Quoted(HPCPAD_TOOL_PATH) + " simulate --json --efi " + Quoted(image));
}

// A throwaway key signs the image; sbverify accepts it and refuses a copy
// changed after signing, and the signed image boots with the same answers
// and still packages.
TEST_F(OutsideTools, Sbsign_SignedImageVerifiesBootsAlikeAndPackages) {
  SKIP_WITHOUT("openssl", "openssl");
  SKIP_WITHOUT("sbsign", "sbsigntool");
  SKIP_WITHOUT("sbverify", "sbsigntool");
  std::string key = Quoted(Path("key.pem")), cert = Quoted(Path("cert.pem"));
  std::string signedImage = Path("signed.efi");
  ShellRun made = Shell(
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj '/CN=hpcpad test/'"
      " -keyout " +
      key + " -out " + cert);
  ASSERT_EQ(made.status, 0) << made.output;
  ShellRun signing = Shell("sbsign --key " + key + " --cert " + cert + " --output " +
                           Quoted(signedImage) + " " + Quoted(Path("hpcpad.efi")));
  ASSERT_EQ(signing.status, 0) << signing.output;
  ShellRun verified = Shell("sbverify --cert " + cert + " " + Quoted(signedImage));
  EXPECT_EQ(verified.status, 0) << verified.output;

  std::vector<uint8_t> tampered = ReadBytes(signedImage);
  PeImage headers;
  std::string error;
  ASSERT_TRUE(ParsePeImage(tampered, &headers, &error)) << error;
  ASSERT_FALSE(headers.sections.empty());
  tampered[headers.sections[0].pointerToRawData] ^= 0xFF;  // the first byte of the code
  WriteBytes(Path("tampered.efi"), tampered);
  EXPECT_NE(Shell("sbverify --cert " + cert + " " + Quoted(Path("tampered.efi"))).status, 0);

  PackageRun packaged = Package({signedImage, "-o", Path("signed.ffs")});
  EXPECT_EQ(packaged.status, 0) << packaged.err;

  if (kBuiltWithAddressSanitizer) {
    GTEST_SKIP() << "the sanitizer runtime reserves the windows' addresses, so the images are "
                    "not booted";
  }
  ShellRun plain = SimulateImage(Path("hpcpad.efi"));
  ShellRun signedRun = SimulateImage(signedImage);
  ASSERT_EQ(plain.status, 0) << plain.output;
  ASSERT_EQ(signedRun.status, 0) << signedRun.output;
  EXPECT_EQ(signedRun.output, plain.output);
}

}  // namespace
