/*
 * Builds small block files in memory, writes each to a fixture, and runs the main, index or extra
 * walk over it through a QDXBlockedReader. What the callbacks receive is compared with what was
 * put into the file. The reader carries the position, so a walk leaves it moved and a second walk
 * on the same reader goes on from there. Log output is captured and compared as text, which ties
 * these tests to the wording of the messages and to the logger names. The last test gives each
 * walk a damaged block and expects an error that carries the path.
 */
#include "qdx_test_bytes.hpp"

#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdx_file_walks.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <qarn/test_support/log_capture.hpp>
#include <tims-data-reader/file_path_info.hpp>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace qdx_test;
using qarn::io::Qdx2SqlFileFormatError;
using qarn::io::QDXBlockedReader;
using qarn::io::QdxIndexEntry;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
using QARN::io::QDX::ResourceHeader;

// Logger name under which the walks report; linesOf uses it to leave out what other loggers, such
// as the reader's, wrote.
constexpr const char* kGenerator = "qarn.io.qdx2sql.CacheGenerator";

TEST(MainFileWalk, VisitsTopLevelBlocksInOrderAndGoesOnWhereItStopped) {
  // The block 0x5003 ends the walk, so the 0x2002 behind it must not turn up in the results. The
  // 0x2001 block sits inside a container, yet the callback sees the inner type.
  FileFixture f(concat({plainBlock(0x3001, 60), plainBlock(0x4003, 4), plainBlock(0x0024, 32),
                        container(plainBlock(0x2001, 12)), plainBlock(0x000A), plainBlock(0x2002), plainBlock(0x5003, 0),
                        plainBlock(0x2002)}));
  QDXBlockedReader reader(f.path());
  std::vector<std::uint16_t> first;
  qarn::io::walkMainFile(reader, [&](const ResourceHeader& h, QDXBlockedReader& r) {
    EXPECT_EQ(r.tell(), r.currentPos() + (h.type == 0x2001 ? 12 : 0));
    first.push_back(h.type);
    return h.type != 0x4003;
  });
  EXPECT_EQ(first, (std::vector<std::uint16_t>{0x3001, 0x4003}));
  // Returning false still consumes the current block: 60 + 8 header bytes for 0x3001, then 4 + 8
  // for 0x4003, so the reader stands at 80, the start of 0x0024.
  EXPECT_EQ(reader.currentPos(), 68u + 12);

  std::vector<std::uint16_t> second;
  qarn::io::walkMainFile(reader, [&](const ResourceHeader& h, QDXBlockedReader&) {
    second.push_back(h.type);
    return true;
  });
  EXPECT_EQ(second, (std::vector<std::uint16_t>{0x0024, 0x2001, 0x000A, 0x2002}));
}

TEST(IndexFileWalk, HandsOnTheEntriesItKnowsAndWarnsAboutTheRest) {
  // The entries proper start after 0x7002. Of those that follow, 0x3001, 0x0024, 0x2003 and 0x4004
  // are passed over without a warning, while 0xABCD causes one. The last entry lies behind the end
  // block 0x5003 and must stay unseen.
  FileFixture f(concat({plainBlock(0x4001), plainBlock(0x7001), plainBlock(0x1234), plainBlock(0x7002),
                        container(indexEntry(0x2001, 0, 100)), container(indexEntry(0x2002, 0, 200)),
                        container(indexEntry(0x1002, 0, 300)), container(indexEntry(0x3001, 0, 0)),
                        container(indexEntry(0x0024, 0, 0)), container(indexEntry(0x2003, 0, 0)),
                        container(indexEntry(0x4004, 0, 0)), container(indexEntry(0xABCD, 0x1F, 0)),
                        container(indexEntry(0x1001, 7, 0x123456789ULL), 60), plainBlock(0x5003, 0),
                        container(indexEntry(0x2002, 9, 9))}));
  QDXBlockedReader reader(f.path());
  std::vector<QdxIndexEntry> seen;
  const std::string log =
      capturedLog([&] { qarn::io::walkIndexFile(reader, [&](const QdxIndexEntry& e) { seen.push_back(e); }); });
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].entryType, 0x2001);
  EXPECT_EQ(seen[1].entryType, 0x2002);
  EXPECT_EQ(seen[1].offset, 200u);
  EXPECT_EQ(seen[2].entryType, 0x1002);
  EXPECT_EQ(seen[3].entryType, 0x1001);
  EXPECT_EQ(seen[3].entryIndexNo, 7u);
  // This offset is larger than 32 bits can hold, so a truncation to 0x23456789 on the way would
  // show here. The same entry holds 60 bytes of unexpected data, which costs a warning but does
  // not drop it.
  EXPECT_EQ(seen[3].offset, 0x123456789ULL);
  // The whole text is compared, so one warning more, or another order, fails too. The trace checks
  // further down merely search for a line.
  EXPECT_EQ(linesOf(log, "WARN ", kGenerator),
            "Skipping unexpected data in RESOURCE_HEADER with: Type = 0x1234\n"
            "Skipping unexpected data in FILE_CONTAINER_INDEX_ENTRY with: Type = 0xabcd, EntryIndexNo = 0x1f\n"
            "IDX: contained data size non-zero, expected zero.\n");
  EXPECT_NE(linesOf(log, "TRACE", kGenerator).find("IDX resource type = 0x7002\n"), std::string::npos);
  EXPECT_NE(linesOf(log, "TRACE", "qarn.io.qdx2sql.qdxblockedreader").find("We're now at position 0x10\n"),
            std::string::npos);
}

TEST(ExtraFileWalk, VisitsEveryEntryAfterTheMarkerWithItsEnd) {
  const Bytes head = concat({plainBlock(0x4001), plainBlock(0x7003), plainBlock(0x0BAD), plainBlock(0x7004)});
  // No end block follows the two containers: the walk has to finish at the end of the file.
  FileFixture f(concat({head, container(Bytes(72, 1)), container(Bytes(80, 2))}));
  QDXBlockedReader reader(f.path());
  std::vector<std::pair<std::uint64_t, std::uint64_t>> entries;
  const std::string log = capturedLog([&] {
    qarn::io::walkExtraFile(reader, [&](QDXBlockedReader& r, std::uint64_t end) { entries.emplace_back(r.tell(), end); });
  });
  const std::uint64_t first = head.size();
  // A container adds 24 bytes to its content: 72 + 24 = 96 for the first entry, 80 + 24 = 104 for
  // the second. The callback finds the reader 12 bytes into the container.
  const std::uint64_t second = first + 96;
  EXPECT_EQ(entries, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{first + 12, first + 96},
                                                                            {second + 12, second + 104}}));
  EXPECT_EQ(linesOf(log, "WARN ", kGenerator), "Skipping unexpected data in RESOURCE_HEADER with: Type = 0xbad\n");
}

/// The file attached to the format error a walk over `bytes` raises.
template <class Walk>
std::string fileOfFailure(const FileFixture& f, Walk walk) {
  // The reader is opened outside the try block, so a fixture that cannot be opened fails the test
  // instead of passing for a walk error.
  QDXBlockedReader reader(f.path());
  try {
    walk(reader);
  } catch (const std::exception& e) {
    const std::string* file = qarn::io::tims::attachedFilePath(e);
    // The fallback texts differ from any path, so a failed comparison tells a missing error from
    // an error without a file.
    return file ? *file : "no file attached";
  }
  return "no error";
}

TEST(FileWalks, EveryWalkEndsOnDamagedSizesWithAnErrorNamingTheFile) {
  Bytes zeroSize = plainBlock(0x4001);
  // Overwrites the leading size field with 0. A walk that trusted it would not move forward and
  // would loop on this block.
  setU32(zeroSize, 0, 0);
  const FileFixture index(concat({plainBlock(0x7002), container(indexEntry(0x2002, 0, 0)), zeroSize}), "a.qdx_idx");
  EXPECT_EQ(fileOfFailure(index, [](QDXBlockedReader& r) { qarn::io::walkIndexFile(r, [](const QdxIndexEntry&) {}); }),
            index.path());
  const FileFixture extra(concat({plainBlock(0x7004), zeroSize}), "a.qdx_xtr");
  EXPECT_EQ(fileOfFailure(extra, [](QDXBlockedReader& r) {
              qarn::io::walkExtraFile(r, [](QDXBlockedReader&, std::uint64_t) {});
            }),
            extra.path());
  const FileFixture main(concat({plainBlock(0x3001), zeroSize}));
  EXPECT_EQ(fileOfFailure(main, [](QDXBlockedReader& r) {
              qarn::io::walkMainFile(r, [](const ResourceHeader&, QDXBlockedReader&) { return true; });
            }),
            main.path());
  // Errors of a block read inside the walk carry the file too.
  EXPECT_EQ(fileOfFailure(main, [](QDXBlockedReader& r) {
              qarn::io::walkMainFile(r, [](const ResourceHeader&, QDXBlockedReader& rr) {
                // The callback runs on 0x3001, ahead of the damaged block, so the error comes from
                // this read past the end and not from the zero size.
                rr.SeekFromBeg(1000);
                char c;
                rr.read(&c, 1);
                return true;
              });
            }),
            main.path());
}

}  // namespace
