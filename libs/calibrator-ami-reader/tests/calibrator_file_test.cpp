// Opening a whole calibrator file through CalibratorAmiReader: the files it declines, the files
// it refuses and where, every organizer version, and that it only reads.

#include "ami_file_support.hpp"

#include <qarn/binaryio/stream_error.hpp>
#include <qdxsynth/generator.hpp>
#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace ami_test;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
namespace errc = qarn::binaryio::errc;

// Log checks filter by this name, so lines from other loggers do not disturb them.
constexpr char const* kLogger = "qarn.io.amiReader";

TEST(CalibratorAmiFile, DeclinesUnknownFormatVersionsSilently) {
  AmiFiles files;
  // Both inputs are too short for the four-byte version. The two bytes start like a version 2 file
  // and must still be declined.
  std::vector<std::pair<std::string, Bytes>> cases = {{"empty file", {}}, {"two bytes", {2, 0}}};
  // Version 1 is absent because it is not declined but refused with an exception, as
  // RefusesVersion1AndDamagedHeadsNamingTheFile checks. The rest of each file is a standard one,
  // so the version alone decides.
  for (std::int32_t version : {0, 3, -1, 0x7FFFFFFF}) {
    ami::CalibratorFile f = standardFile();
    f.formatVersion = version;
    cases.emplace_back("version " + std::to_string(version), ami::encodeFile(f));
  }
  for (auto const& c : cases) {
    SCOPED_TRACE(c.first);
    CalibratorAmiReader reader;
    // Starts as true, so the false expected below has to come from open.
    bool result = true;
    std::string const log = capturedLog([&] { result = reader.open(files.writeBytes(c.second)); });
    EXPECT_FALSE(result);
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(linesOf(log, "INFO ", kLogger), "");
  }
}

TEST(CalibratorAmiFile, DeclinesPathsThatAreNoFileWithTheirMessage) {
  AmiFiles files;
  std::string const odd = files.dir.file("a\"b&c.ami");  // quotes and ampersands are escaped
  std::filesystem::create_directory(files.dir.file("folder.ami"));
  struct Case {
    std::string path;
    std::string message;
  };
  auto inQuotes = [](std::string const& p) { return "\"" + p + "\""; };
  std::string const missingDir = files.dir.file("missing") + "/Calibrator.ami";
  // Each quote and ampersand inside the path gains a leading ampersand: a"b&c is logged as
  // a&"b&&c. The enclosing quotes that inQuotes adds are not escaped.
  std::string const escaped = files.dir.file("a&\"b&&c.ami");
  // A missing parent directory gives the same message as a missing file; a directory in place of
  // the file gets a message of its own. None of them throws.
  Case const cases[] = {
      {files.dir.file("none.ami"), "Specified AMI file '" + inQuotes(files.dir.file("none.ami")) + "' doesn't exist."},
      {missingDir, "Specified AMI file '" + inQuotes(missingDir) + "' doesn't exist."},
      {odd, "Specified AMI file '" + inQuotes(escaped) + "' doesn't exist."},
      {files.dir.file("folder.ami"),
       "'" + inQuotes(files.dir.file("folder.ami")) + "' is not a regular file (expecting name of Calibrator.ami)."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.path);
    CalibratorAmiReader reader;
    bool result = true;
    std::string const log = capturedLog([&] { result = reader.open(c.path); });
    EXPECT_FALSE(result);
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(linesOf(log, "INFO ", kLogger), c.message + "\n");
  }
}

TEST(CalibratorAmiFile, AStatusQueryThatFailsOtherwiseThrowsTheFilesystemError) {
  AmiFiles files;
  // The name has 304 characters, where common file systems allow 255. The query then fails with an
  // error other than "not found", which reaches the caller as an exception instead of a false
  // result.
  std::string const tooLong = files.dir.file(std::string(300, 'x') + ".ami");  // beyond the name limit
  CalibratorAmiReader reader;
  EXPECT_THROW(reader.open(tooLong), boost::filesystem::filesystem_error);
  EXPECT_FALSE(reader.isOpen());
}

TEST(CalibratorAmiFile, OpensEveryOrganizerVersionWithAndWithoutItsOptionalRecords) {
  AmiFiles files;
  for (ami::Version v : {ami::Version{1, 0}, ami::Version{1, 1}, ami::Version{1, 2}}) {
    // Variant 0 is the plain file, variant 1 has neither reference calibrators nor lock-mass
    // entries, and 2 to 4 add a manager record with one list, with three lists of which one is
    // empty, and with no list.
    for (int variant = 0; variant < 5; ++variant) {
      SCOPED_TRACE(std::to_string(v.minor) + "/" + std::to_string(variant));
      ami::CalibratorFile f = standardFile(variant == 1 ? 0 : 2);
      f.organizer.version = v;
      if (variant == 1) f.organizer.references.reset();
      if (variant == 2) f.organizer.manager = ami::CalibratorManager{0, {0, 5}, {{1, 2, 3}}};
      if (variant == 3) f.organizer.manager = ami::CalibratorManager{1, {1, 1}, {{1}, {}, {2, 3}}};
      if (variant == 4) f.organizer.manager = ami::CalibratorManager{7, {1, 1}, {}};
      f.trailing = {0xFF, 0xFF, 0xFF};  // bytes after the blob are ignored
      CalibratorAmiReader reader;
      std::string const log = capturedLog([&] { EXPECT_TRUE(reader.open(files.write(f))); });
      EXPECT_TRUE(reader.isOpen());
      EXPECT_NE(linesOf(log, "DEBUG", kLogger).find("AMI file version = 2"), std::string::npos);
      // The logged flag is 0 only for variant 1, the one without references, whatever the version.
      // The lookup two lines on must agree with it.
      EXPECT_EQ(linesOf(log, "DEBUG", "qarn.io.amiReader.dataFileCalibrationOrganizer"),
                "version = 1." + std::to_string(v.minor) + ", flag = " + (variant == 1 ? "0" : "1") + "\n");
      EXPECT_EQ(static_cast<bool>(reader.getReferenceTransformator(CalibratorAmiReader::eNegative)), variant != 1);
    }
  }
}

TEST(CalibratorAmiFile, RefusesVersion1AndDamagedHeadsNamingTheFile) {
  AmiFiles files;
  ami::CalibratorFile v1;
  v1.formatVersion = 1;
  v1.records = {{1, 2, "calibrator", std::nullopt}};
  ami::CalibratorFile zeroLength = standardFile();
  // The stored length says 0 although the blob follows. The raw file class accepts such a length,
  // so the refusal appears as a stream error once the organizer is to be read.
  zeroLength.blobLengthOverride = 0;
  ami::CalibratorFile tooLong = standardFile();
  tooLong.blobLengthOverride = 0xFFFFFFFFu;  // refused before anything is allocated for it
  ami::CalibratorFile organizer13 = standardFile();
  organizer13.organizer.version = {1, 3};
  ami::CalibratorFile wrongTag = standardFile();
  wrongTag.formatVersion = 2;
  Bytes wrongTagBytes = ami::encodeFile(wrongTag);
  // Four bytes each of version, count and blob length come first, so byte 12 is the first one of
  // the blob and lies in the organizer's tag.
  wrongTagBytes[12] ^= 0x01;
  // Eight bytes of version and count, then one byte of the four that make up the blob length.
  Bytes const noLength = {2, 0, 0, 0, 0, 0, 0, 0, 9};
  struct Case {
    std::string name;
    Bytes bytes;
    std::string kind;
    std::string text;  ///< its start
  };
  Case const cases[] = {
      {"version 1", ami::encodeFile(v1), "runtime", "Untested code path."},
      {"blob length 0", ami::encodeFile(zeroLength), "binary", ""},
      {"blob beyond the file", ami::encodeFile(tooLong), "runtime", "Calibrator file \""},
      {"file ends in the blob length", noLength, "runtime", "Calibrator file \""},
      {"organizer 1.3", ami::encodeFile(organizer13), "version", "CACException Unsupported VersionNumber 1.3  0"},
      {"wrong organizer tag", wrongTagBytes, "binary", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const path = files.writeBytes(c.bytes);
    CalibratorAmiReader reader;
    Refusal const r = refusalOf(reader, path);
    EXPECT_EQ(r.kind, c.kind) << r.text;
    // Searching backwards from position 0 tests for a prefix. The empty text of the two "binary"
    // cases matches any message, so for those only the kind, the path and the closed state are
    // checked.
    EXPECT_EQ(r.text.rfind(c.text, 0), 0u) << r.text;
    EXPECT_EQ(r.path, path);
    EXPECT_FALSE(r.open);
  }
}

TEST(CalibratorAmiFile, ABlobShorterThanItsLengthIsRefusedNotReadAsZeros) {
  AmiFiles files;
  Bytes bytes = ami::encodeFile(standardFile());
  // The length field still states the full size, so the blob reaches three bytes beyond the end of
  // the file.
  bytes.resize(bytes.size() - 3);
  std::string const path = files.writeBytes(bytes);
  CalibratorAmiReader reader;
  Refusal const r = refusalOf(reader, path);
  EXPECT_EQ(r.kind, "runtime");
  EXPECT_NE(r.text.find("exceeds the"), std::string::npos) << r.text;
  EXPECT_NE(r.text.find(path), std::string::npos) << r.text;
}

TEST(CalibratorAmiFile, EveryCutOfTheBlobIsRefusedAndLeavesTheReaderNotOpen) {
  AmiFiles files;
  ami::CalibratorFile f = standardFile(2);
  f.organizer.version = {1, 1};
  f.organizer.manager = ami::CalibratorManager{1, {1, 1}, {{1, 2}}};
  // The optional records are filled so that the cuts below also fall inside the manager, the
  // lock-mass parameters and the stati.
  f.organizer.lockMass.params = ami::LockMassRecalibrationParams{};
  f.organizer.lockMass.params->list.masses = {{"a", 322.048121, 1, "b"}};
  f.organizer.lockMass.stati.stati = {fullStatus()};
  Bytes const blob = ami::encodeBlob(f);
  // A reader that was open before stays not open after a refused file.
  CalibratorAmiReader reader;
  ASSERT_TRUE(reader.open(files.write(f)));
  // Each proper prefix of the blob is tried, from the empty one to the one lacking a single byte.
  for (std::size_t cut = 0; cut < blob.size(); ++cut) {
    SCOPED_TRACE(cut);
    Bytes bytes = {2, 0, 0, 0, 0, 0, 0, 0};
    ami::TaggedWriter w(bytes);
    // The stored length matches the cut, so the file is consistent in itself and the length check
    // passes. The refusal has to come from reading the records, unlike in the test before this
    // one.
    w.u32(static_cast<std::uint32_t>(cut));
    w.raw(std::span<const std::uint8_t>(blob.data(), cut));
    std::string const path = files.writeBytes(bytes);
    Refusal const r = refusalOf(reader, path);
    // Where the cut falls decides which of the two kinds appears. A "version" refusal would mean
    // that missing bytes had been taken for a version number.
    EXPECT_TRUE(r.kind == "binary" || r.kind == "runtime") << r.kind << ": " << r.text;
    EXPECT_EQ(r.path, path);
    EXPECT_FALSE(r.open);
  }
}

TEST(CalibratorAmiFile, OnlyReadsTheFileAndCreatesNothingBesideIt) {
  qarn::test_support::TempDir dir("ami-acquisition");
  qdxsynth::Options options;
  options.threads = 1;
  options.features = 2;
  options.interleavedPairs = 0;
  options.weakFeatures = 0;
  qdxsynth::GenerationResult const run = qdxsynth::generate(options, dir.path().string() + "/run.d");
  std::filesystem::path const path = ami::placeCalibratorFile(run.dDirectory, standardFile());
  auto listing = [&] {
    std::set<std::string> names;
    for (auto const& e : std::filesystem::directory_iterator(run.dDirectory)) names.insert(e.path().filename().string());
    return names;
  };
  // Taken after the calibrator file was placed, so any other name that turns up later was created
  // by open.
  std::set<std::string> const before = listing();
  std::string const content = qarn::test_support::readFile(path.string());
  auto const written = std::filesystem::last_write_time(path);
  CalibratorAmiReader reader;
  ASSERT_TRUE(reader.open(path.string()));
  EXPECT_EQ(listing(), before);
  // Guards the listing itself: two empty sets would also compare equal.
  EXPECT_EQ(before.count("Calibrator.ami"), 1u);
  EXPECT_EQ(qarn::test_support::readFile(path.string()), content);
  // The modification time also reveals a rewrite with the same bytes, which the content check
  // alone would miss.
  EXPECT_EQ(std::filesystem::last_write_time(path), written);
}

TEST(CalibratorAmiFile, ASecondOpenDiscardsWhatTheFirstRead) {
  AmiFiles files;
  CalibratorAmiReader reader;
  ASSERT_TRUE(reader.open(files.write(standardFile(2), "first.ami")));
  ASSERT_TRUE(reader.getReferenceTransformator(CalibratorAmiReader::ePositive));
  ami::CalibratorFile second;  // no reference calibrators, no lock-mass entries
  ASSERT_TRUE(reader.open(files.write(second, "second.ami")));
  EXPECT_FALSE(reader.getReferenceTransformator(CalibratorAmiReader::ePositive));
  ICalibrationTransformatorPtr own = cal::deserializeFromQdxBlob(tofBlob());
  ICalibrationTransformatorPtr const original = own;
  // Position 5 lies beyond the two entries of the first file. Had they survived, the call would
  // throw the out-of-range error; with no entries and no references it returns false and leaves
  // the pointer.
  EXPECT_FALSE(reader.getCalibrator(5, CalibratorAmiReader::ePositive, own));
  EXPECT_EQ(own, original);
}

}  // namespace
