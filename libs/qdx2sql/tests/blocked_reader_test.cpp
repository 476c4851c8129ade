/*
 * Pins down how QDXBlockedReader and its helpers resolve a path, read, seek, walk over blocks and
 * verify them, including the exact wording of the errors they raise. Tests build a small byte
 * image, hand it to FileFixture and open the resulting path. failure() turns an expected exception
 * into strings to compare, walkSizes() drives a walk to its end, and DenyingFileSystem replaces
 * the real file access. The expected positions and sizes follow from the bytes built at the top of
 * a test, so the two must change together.
 */
#include "qdx_test_bytes.hpp"

#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdx_path.hpp"
#include "qdx2sql/qdxlib/qdx_util.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace qdx_test;
using qarn::io::Qdx2SqlCannotOpenFileError;
using qarn::io::Qdx2SqlFileFormatError;
using qarn::io::Qdx2SqlFileNotFoundError;
using qarn::io::QDXBlockedReader;
using qarn::io::QdxFileSystem;
using qarn::io::tims::attachedFilePath;
using QARN::io::QDX::CQDXUtil;
using QARN::io::QDX::ResourceHeader;
namespace fs = boost::filesystem;

/// The message of the exception `f` throws as E, and the file attached to it.
template <class E, class F>
std::pair<std::string, std::string> failure(F&& f) {
  // Only E is caught; an exception of another type leaves the helper and fails the calling test
  // with its own text.
  try {
    f();
  } catch (const E& e) {
    // The attached path is optional: without one the second string is empty. Both strings are
    // copied while the exception still exists.
    const std::string* file = attachedFilePath(e);
    return {e.what(), file ? *file : std::string()};
  }
  // The fatal gtest macros need a function returning void, so this records a failure and goes on
  // to return an empty pair.
  ADD_FAILURE() << "no exception of the expected type";
  return {};
}

// --- path resolution -------------------------------------------------------------------------

TEST(QdxPath, DirectoryResolvesToTheMainFileInside) {
  // The folder and the file inside it must resolve to the same path, and the reader must report
  // the resolved file even when it was given the folder.
  FileFixture f(plainBlock(0x5003, 0));
  EXPECT_EQ(qarn::io::checkAndGetQdxPath(f.dir().path()), fs::path(f.path()));
  EXPECT_EQ(qarn::io::checkAndGetQdxPath(f.path()), fs::path(f.path()));
  QDXBlockedReader reader(f.dir().path());
  EXPECT_EQ(reader.path(), fs::path(f.path()));
}

// The wording depends on what was looked for: a folder lacking its main file is reported by the
// name of the file expected inside, a path that is neither folder nor file as a "path", and the
// plain existence check says "file".
TEST(QdxPath, MissingEntriesAndOtherKindsFailWithTheirTexts) {
  qarn::test_support::TempDir dir("qdx2sql-path");
  const std::string inside = dir.file("analysis.qdx");
  EXPECT_EQ(failure<Qdx2SqlFileNotFoundError>([&] { qarn::io::checkAndGetQdxPath(dir.path()); }).first,
            "Specified QDX file '" + inside + "' doesn't exist.");
  const std::string missing = dir.file("nothing.d");
  EXPECT_EQ(failure<Qdx2SqlFileNotFoundError>([&] { qarn::io::checkAndGetQdxPath(missing); }).first,
            "Specified QDX path '" + missing + "' doesn't exist.");
  EXPECT_EQ(failure<Qdx2SqlFileNotFoundError>([&] { qarn::io::checkIfQdxExists(missing); }).first,
            "Specified QDX file '" + missing + "' doesn't exist.");

  // A FIFO exists but is neither a folder nor a regular file, so it gets past the existence check
  // and reaches the check of the file kind.
  const std::string pipe = dir.file("pipe.qdx");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(failure<Qdx2SqlFileNotFoundError>([&] { qarn::io::checkAndGetQdxPath(pipe); }).first,
            "'" + pipe + "' is not a regular file (expecting name of analysis.qdx).");
  // The reader names the path it was given.
  const auto opened = failure<Qdx2SqlFileNotFoundError>([&] { QDXBlockedReader r(pipe); });
  EXPECT_EQ(opened.second, pipe);
}

/// A file system whose status or opening fails as it would for an unreadable folder or file.
class DenyingFileSystem : public QdxFileSystem {
 public:
  // With false, status lookups go to the real file system, so path resolution succeeds and the
  // failure comes from the opening alone.
  explicit DenyingFileSystem(bool denyStatus) : denyStatus_(denyStatus) {}
  fs::file_status status(const fs::path& p) const override {
    if (denyStatus_) {
      throw fs::filesystem_error("boost::filesystem::status", p,
                                 boost::system::errc::make_error_code(boost::system::errc::permission_denied));
    }
    return QdxFileSystem::status(p);
  }
  // A null stream is how a failed opening is signalled; the reader has to turn it into an
  // exception.
  std::unique_ptr<std::istream> openForReading(const fs::path&) const override { return nullptr; }

 private:
  bool denyStatus_;
};

// The Boost exception must arrive with its own type, error code and path, not wrapped in one of
// the Qdx2Sql errors. The try block is written out because failure() returns neither the code nor
// the path.
TEST(QdxPath, AnUnreadableFolderRaisesTheFileSystemErrorUnchanged) {
  FileFixture f(plainBlock(0x5003, 0));
  const DenyingFileSystem denying(true);
  try {
    QDXBlockedReader reader(f.dir().path(), denying);
    FAIL() << "no error";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.code(), boost::system::errc::make_error_code(boost::system::errc::permission_denied));
    EXPECT_EQ(e.path1(), f.dir().path());
  }
}

TEST(QdxPath, AnUnreadableFileCannotBeOpened) {
  FileFixture f(plainBlock(0x5003, 0));
  const DenyingFileSystem denying(false);
  const auto [message, file] = failure<Qdx2SqlCannotOpenFileError>([&] { QDXBlockedReader r(f.path(), denying); });
  EXPECT_EQ(message, "Can't open file: " + f.path());
  EXPECT_EQ(file, f.path());
}

// --- reads, seeks and the error report -------------------------------------------------------

TEST(QdxBlockedReader, AReadPastTheEndReportsTheStreamStateAndTheReaderStaysUsable) {
  FileFixture f(concat({plainBlock(0x4001, 4), plainBlock(0x5003, 0)}));
  QDXBlockedReader reader(f.path());
  // The file has 12 + 8 = 20 bytes, so from 14 only 6 of the 8 requested are left. The failed
  // stream then reports tellg as -1.
  reader.SeekFromBeg(14);
  char buffer[8];
  EXPECT_EQ(failure<Qdx2SqlFileFormatError>([&] { reader.read(buffer, 8); }).first,
            "Error while reading 8 bytes: eof=1 fail=1 bad=0 tellg=-1 current_pos=0");
  // This works only if seeking clears the eof and fail bits left by the failed read. The 8-byte
  // header at 12 then ends at 20, the end of the file.
  reader.SeekFromBeg(12);
  const ResourceHeader h = ResourceHeader::read(reader);
  EXPECT_EQ(h.type, 0x5003);
  EXPECT_EQ(reader.tell(), 20u);
}

TEST(QdxBlockedReader, CountsBeyondTheFileFailBeforeAnythingIsAllocated) {
  FileFixture f(plainBlock(0x4001, 8));
  QDXBlockedReader reader(f.path());
  reader.SeekFromBeg(4);
  std::vector<double> values;
  // 2^30 doubles of 8 bytes make the 8589934592 bytes in the message. The capacity of 0 checked
  // next shows that the count was compared with the file before the vector grew.
  EXPECT_EQ(failure<Qdx2SqlFileFormatError>([&] { reader.readValues(values, 1u << 30); }).first,
            "Error while reading 8589934592 bytes: eof=1 fail=1 bad=0 tellg=-1 current_pos=0");
  EXPECT_EQ(values.capacity(), 0u);
  // Here count times 8 does not fit in 64 bits, so a check on the wrapped product could let the
  // count through.
  EXPECT_THROW(reader.readValues(values, ~std::uint64_t{0}), Qdx2SqlFileFormatError);
  // One double from 8 ends exactly at byte 16, the file's end, and has to be accepted.
  reader.SeekFromBeg(8);
  reader.readValues(values, 1);
  EXPECT_EQ(values.size(), 1u);
}

// Both failures set fail without eof, unlike a read past the end. The second seek runs on the
// reader the first failure left behind, and its message shows the position as an unsigned number.
TEST(QdxBlockedReader, SeekAndSkipFailuresNameWhatWasTried) {
  FileFixture f(plainBlock(0x4001, 8));
  QDXBlockedReader reader(f.path());
  EXPECT_EQ(failure<Qdx2SqlFileFormatError>([&] { reader.skip(-1); }).first,
            "Error while skipping -1 bytes: eof=0 fail=1 bad=0 tellg=-1 current_pos=0");
  EXPECT_EQ(failure<Qdx2SqlFileFormatError>([&] { reader.SeekFromBeg(~std::uint64_t{0}); }).first,
            "Error while seeking to position 18446744073709551615: eof=0 fail=1 bad=0 tellg=-1 current_pos=0");
}

// --- walk steps --------------------------------------------------------------------------------

/// The sizes the walk steps return, up to the end of the walk.
std::vector<std::uint64_t> walkSizes(QDXBlockedReader& reader) {
  std::vector<std::uint64_t> sizes;
  // A size of 0 is the end mark, so currentBlock() must come before each advance(). Format errors
  // pass through to the caller, which the test of damaged sizes relies on.
  for (std::uint64_t s = reader.currentBlock(); s != 0; s = reader.currentBlock()) {
    sizes.push_back(s);
    reader.advance();
  }
  return sizes;
}

// The blocks start at 0, 12 and 60 in a file of 68 bytes. For a plain block the step returns the
// whole size, header included, and stays at its start; for a container it returns the wrapped size
// and stands 12 bytes in, at 12 + 12 = 24. advance() still moves by the container's full 48 bytes.
TEST(QdxBlockedReader, WalkStepsOverPlainBlocksAndContainers) {
  const Bytes wrapped = indexEntry(0x2002, 3, 99);
  FileFixture f(concat({plainBlock(0x4001, 4), container(wrapped), plainBlock(0x7001, 0)}));
  QDXBlockedReader reader(f.path());
  EXPECT_EQ(reader.currentBlock(), 12u);
  EXPECT_EQ(reader.tell(), 0u);
  reader.advance();
  EXPECT_EQ(reader.currentBlock(), 24u);  // 48 contained bytes less 24
  EXPECT_EQ(reader.tell(), 24u);          // the wrapped data
  EXPECT_EQ(reader.currentBlockSize(), 48u);
  reader.advance();
  EXPECT_EQ(reader.currentBlock(), 8u);
  reader.advance();
  EXPECT_EQ(reader.currentBlock(), 0u);  // end of the file
}

// In the first and last case a further block follows, so the walk must stop at the 0x5003 block or
// the empty container and not at the end of the file. The container's contained size of 24 leaves
// 24 - 24 = 0, which reads as the end mark.
TEST(QdxBlockedReader, EndBlocksEmptyFilesAndEmptyContainersEndTheWalk) {
  {
    FileFixture f(concat({plainBlock(0x5003, 0), plainBlock(0x4001)}));
    QDXBlockedReader reader(f.path());
    EXPECT_TRUE(walkSizes(reader).empty());
  }
  {
    FileFixture f(Bytes{});
    QDXBlockedReader reader(f.path());
    EXPECT_TRUE(walkSizes(reader).empty());
  }
  {
    FileFixture f(concat({plainBlock(0x4001, 0), container({}, 24), plainBlock(0x4001)}));
    QDXBlockedReader reader(f.path());
    EXPECT_EQ(walkSizes(reader), std::vector<std::uint64_t>{8});
  }
}

// Sizes are changed to lie just outside the limits. A plain block of 16 bytes gets 7 (below its
// 8-byte header) or 17 (one past the end), and a container of 48 bytes gets a contained size of 23
// or 49 at offset 8.
TEST(QdxBlockedReader, DamagedSizesEndTheWalkWithAFormatError) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string message;
  };
  // A size of 0 must be an error, since a walk stepping by it would never leave the block.
  Bytes zeroSize = plainBlock(0x4001, 8);
  setU32(zeroSize, 0, 0);
  Bytes negativeSize = plainBlock(0x4001, 8);
  // Read as signed this is -16, but the size is taken as unsigned, so it fails as 4294967280 bytes
  // running past the end.
  setU32(negativeSize, 0, 0xFFFFFFF0u);
  Bytes belowHeader = plainBlock(0x4001, 8);
  setU32(belowHeader, 0, 7);
  Bytes pastEnd = plainBlock(0x4001, 8);
  setU32(pastEnd, 0, 17);
  Bytes smallContainer = container(indexEntry(0x2002, 0, 0));
  setU32(smallContainer, 8, 23);
  Bytes longContainer = container(indexEntry(0x2002, 0, 0));
  setU32(longContainer, 8, 49);
  // tellg tells how far the step had come: 0 when the block's own size is refused, 12 once the
  // contained size has been read, -1 when the header itself is cut off.
  const std::vector<Case> cases = {
      {"size 0", zeroSize,
       "Error while verifying block size: 0 bytes is less than its 8-byte header: eof=0 fail=0 bad=0 tellg=0 "
       "current_pos=0"},
      {"negative size", negativeSize,
       "Error while verifying block size: 4294967280 bytes run past the end of the file (16 bytes): eof=0 fail=0 "
       "bad=0 tellg=0 current_pos=0"},
      {"size below the header", belowHeader,
       "Error while verifying block size: 7 bytes is less than its 8-byte header: eof=0 fail=0 bad=0 tellg=0 "
       "current_pos=0"},
      {"size past the file", pastEnd,
       "Error while verifying block size: 17 bytes run past the end of the file (16 bytes): eof=0 fail=0 bad=0 "
       "tellg=0 current_pos=0"},
      {"contained size below 24", smallContainer,
       "Error while verifying contained_data_size < 0: eof=0 fail=0 bad=0 tellg=12 current_pos=0"},
      {"contained size past the file", longContainer,
       "Error while verifying contained_data_size: 49 bytes run past the end of the file (48 bytes): eof=0 fail=0 "
       "bad=0 tellg=12 current_pos=0"},
      {"truncated header", Bytes{0x10, 0, 0, 0, 0x01},
       "Error while reading 8 bytes: eof=1 fail=1 bad=0 tellg=-1 current_pos=0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileFixture f(c.bytes);
    QDXBlockedReader reader(f.path());
    EXPECT_EQ(failure<Qdx2SqlFileFormatError>([&] { walkSizes(reader); }).first, c.message);
  }
}

// A position exactly at the end finishes a walk quietly, but 40 lies beyond the 16 bytes and must
// fail. The message carries 40 as current_pos, the walk position, separate from the stream's
// tellg.
TEST(QdxBlockedReader, AWalkPositionBeyondTheFileFailsAsAReadOf8Bytes) {
  FileFixture f(plainBlock(0x4001, 8));
  QDXBlockedReader reader(f.path());
  reader.setCurrentPos(40);
  EXPECT_EQ(failure<Qdx2SqlFileFormatError>([&] { reader.currentBlock(); }).first,
            "Error while reading 8 bytes: eof=1 fail=1 bad=0 tellg=-1 current_pos=40");
}

// --- verification and text fields --------------------------------------------------------------

TEST(QdxUtil, BlockVerifyNamesTypesOffsetAndVersions) {
  // The arguments after the header are expected type, offset and expected version. Messages print
  // them in decimal (0x1001 is 4097, 0xBFA0 is 49056) and give both pairs even if only one
  // differs.
  EXPECT_NO_THROW(CQDXUtil::BlockVerify(ResourceHeader{52, 0x1001, 0xBFA0}, 0x1001, 52, 0xBFA0));
  EXPECT_EQ(failure<Qdx2SqlFileFormatError>(
                [] { CQDXUtil::BlockVerify(ResourceHeader{52, 0x1002, 0xBFA0}, 0x1001, 44, 0xBFA0); })
                .first,
            "QDX: expected resource type: 4097, got: 4098 current offset: 44; expected version: 49056, got: 49056");
  EXPECT_EQ(failure<Qdx2SqlFileFormatError>(
                [] { CQDXUtil::BlockVerify(ResourceHeader{52, 0x1001, 0xBFA1}, 0x1001, 0, 0xBFA0); })
                .first,
            "QDX: expected resource type: 4097, got: 4097 current offset: 0; expected version: 49056, got: 49057");
}

TEST(QdxUtil, TextFieldsStripNulsAndStayAbsentForOffsetOrLengthZero) {
  ByteWriter w;
  // Layout of the 16 bytes: "head" at 0, "ab" at 4, seven NULs from 6 to 12, "xyz" from 13 to 15.
  w.text("head").text("ab").zeros(3).zeros(4).text("xyz");
  FileFixture f(w.data());
  QDXBlockedReader reader(f.path());
  std::string text = "kept";
  CQDXUtil::ReadSequence(text, 0, 0, 5, reader, 16);
  EXPECT_EQ(text, "kept");
  CQDXUtil::ReadSequence(text, 0, 4, 0, reader, 16);
  EXPECT_EQ(text, "kept");
  // The base and the offset add up to position 2 + 2 = 4; the five bytes there are "ab" and three
  // NULs, which are dropped.
  CQDXUtil::ReadSequence(text, 2, 2, 5, reader, 16);
  EXPECT_EQ(text, "ab");
  // Four NULs from position 9 give an empty text, which replaces the old value, whereas an absent
  // field leaves it untouched.
  CQDXUtil::ReadSequence(text, 0, 9, 4, reader, 16);
  EXPECT_EQ(text, "");
  // A text that runs past its block fails before anything is read.
  EXPECT_EQ(failure<Qdx2SqlFileFormatError>([&] { CQDXUtil::ReadSequence(text, 0, 13, 4, reader, 16); }).first,
            "QDX: text field (4 x 1 bytes at position 13) runs past the end of its block at position 16");
  // 1 plus the largest 64-bit value wraps to 0, so comparing a plain sum with the block end of 16
  // would accept this length.
  EXPECT_THROW(CQDXUtil::ReadSequence(text, 0, 1, ~std::uint64_t{0}, reader, 16), Qdx2SqlFileFormatError);
}

}  // namespace
