// Generations that fail: damaged acquisitions, inconsistent conditions, SQLite errors, a cache
// file that was not made for the cache, and a generation killed on the way.

#include "cache_fixture.hpp"

#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdx_file_walks.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <qdxsynth/calibration_blob.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include <boost/filesystem.hpp>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace cache_test;
using qarn::io::Qdx2SqlCacheError;
using qarn::io::Qdx2SqlFileFormatError;
using qarn::io::qdx2sql::generateSQLiteCache;
namespace fs = boost::filesystem;

/// Every file below `dir` with its content.
std::map<std::string, std::vector<std::uint8_t>> snapshot(const std::string& dir) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (fs::is_regular_file(e.symlink_status())) files[e.path().string()] = fileBytes(e.path().string());
  }
  return files;
}

/// Generates the cache of `a` expecting an error of type E with `message` (empty: any), naming
/// the file `file` (empty: none checked); afterwards the cache file is gone and every other file
/// of the acquisition is as it was.
template <class E>
void expectFailure(const Acquisition& a, const std::string& message, const std::string& file,
                   const qarn::io::qdx2sql::VariablesPrefs& prefs = {}) {
  createCacheFile(a.cacheFile());
  auto before = snapshot(a.directory());
  before.erase(a.cacheFile());
  try {
    qarn::test_support::capturedLog([&] { generateSQLiteCache(a.mainFile(), a.cacheFile(), prefs); });
    ADD_FAILURE() << "no error";
  } catch (const E& e) {
    if (!message.empty()) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    if (!file.empty()) {
      const std::string* attached = qarn::io::tims::attachedFilePath(e);
      ASSERT_NE(attached, nullptr) << e.what();
      EXPECT_EQ(fs::path(*attached).filename().string(), file) << e.what();
    }
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(a.cacheFile())));
  EXPECT_FALSE(fs::exists(fs::symlink_status(a.cacheFile() + "-journal")));
  EXPECT_EQ(snapshot(a.directory()), before);
}

/// Positions of the main file's top-level blocks of one type.
std::vector<std::uint64_t> blockOffsets(const std::string& mainFile, std::uint16_t type) {
  std::vector<std::uint64_t> offsets;
  qarn::io::QDXBlockedReader reader(mainFile);
  qarn::io::walkMainFile(reader, [&](const QARN::io::QDX::ResourceHeader& h, qarn::io::QDXBlockedReader& r) {
    if (h.type == type) offsets.push_back(r.tell());
    return true;
  });
  return offsets;
}

void patch(const std::string& path, std::uint64_t at, std::vector<std::uint8_t> bytes) {
  auto content = fileBytes(path);
  ASSERT_LE(at + bytes.size(), content.size());
  std::copy(bytes.begin(), bytes.end(), content.begin() + static_cast<std::ptrdiff_t>(at));
  writeBytes(path, content);
}

std::vector<std::uint8_t> le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

std::vector<std::uint8_t> le64(std::uint64_t v) {
  std::vector<std::uint8_t> bytes(8);
  for (int i = 0; i < 8; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  return bytes;
}

TEST(CacheGeneratorFailures, ACacheFileNotMadeForTheCacheIsRefusedAndLeftAlone) {
  const Acquisition a(Acquisition::small());
  const std::string other = a.directory() + "/../elsewhere.sqlite";
  qarn::test_support::writeFile(other, "someone else's data");
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const std::vector<Case> cases = {
      {"missing", [] {}},
      {"link to another file", [&] { fs::create_symlink(other, a.cacheFile()); }},
      {"not empty", [&] { qarn::test_support::writeFile(a.cacheFile(), "I can write!\n"); }},
      {"a directory", [&] { fs::create_directory(a.cacheFile()); }},
      {"with a journal beside it",
       [&] {
         createCacheFile(a.cacheFile());
         qarn::test_support::writeFile(a.cacheFile() + "-journal", "old journal");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const auto before = snapshot(a.directory());
    try {
      generateSQLiteCache(a.mainFile(), a.cacheFile(), {});
      ADD_FAILURE() << "no error";
    } catch (const Qdx2SqlCacheError& e) {
      EXPECT_NE(std::string(e.what()).find(a.cacheFile()), std::string::npos) << e.what();
    }
    EXPECT_EQ(snapshot(a.directory()), before);
    EXPECT_EQ(qarn::test_support::readFile(other), "someone else's data");
    fs::remove_all(a.cacheFile());
    fs::remove(a.cacheFile() + "-journal");
  }
}

TEST(CacheGeneratorFailures, DamageSwitchesOfTheGenerator) {
  struct Case {
    const char* damage;
    void (*adjust)(qdxsynth::Options&);
    const char* file;  ///< the file the error names; null: the cache is built
  };
  const std::vector<Case> cases = {
      {"zero-size", [](qdxsynth::Options& o) { o.damage.zeroBlockSize = true; }, "analysis.qdx"},
      {"short-size", [](qdxsynth::Options& o) { o.damage.shortBlockSize = true; }, "analysis.qdx"},
      {"pool-zero-size", [](qdxsynth::Options& o) { o.damage.poolZeroBlockSize = true; }, "analysis.qdx"},
      {"entry-short-size", [](qdxsynth::Options& o) { o.damage.entryShortSize = true; }, "analysis.qdx"},
      {"version", [](qdxsynth::Options& o) { o.damage.wrongVersion = true; }, "analysis.qdx"},
      {"truncated-idx", [](qdxsynth::Options& o) { o.damage.truncatedIndex = true; }, "analysis.qdx_idx"},
      {"truncated-xtr", [](qdxsynth::Options& o) { o.damage.truncatedExtra = true; }, "analysis.qdx_xtr"},
      {"no-compression-info", [](qdxsynth::Options& o) { o.damage.noCompressionInfo = true; }, "analysis.qdx"},
      // Faults inside spectrum blocks and arrays, which the cache points to but does not read.
      {"line-version", [](qdxsynth::Options& o) { o.damage.wrongLineVersion = true; }, nullptr},
      {"truncated-qdx", [](qdxsynth::Options& o) { o.damage.truncatedMain = true; }, nullptr},
      {"codec-count", [](qdxsynth::Options& o) { o.damage.codecCountExceedsData = true; }, nullptr},
      {"zlib-short",
       [](qdxsynth::Options& o) {
         o.codec = qdxsynth::Codec::Zlib;
         o.damage.zlibCutShort = true;
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    qdxsynth::Options o = Acquisition::small();
    c.adjust(o);
    const Acquisition a(o);
    if (c.file) {
      expectFailure<Qdx2SqlFileFormatError>(
          a, std::string(c.damage) == "no-compression-info" ? "Important blocks missing from main QDX file." : "",
          c.file);
    } else {
      a.generateCache();
      const std::uint32_t damaged = a.synth().damagedSpectrum();
      ASSERT_NE(damaged, 0u);
      EXPECT_EQ(integer(a.cacheFile(), "SELECT COUNT(*) FROM Spectra"), a.synth().spectrumCount());
      EXPECT_EQ(integer(a.cacheFile(), "SELECT COUNT(*) FROM Spectra WHERE Id = " + std::to_string(damaged) +
                                           " AND (LineIndexId IS NOT NULL OR ProfileIntensityId IS NOT NULL)"),
                1);
    }
  }
}

/// The entries of an acquisition's index file, with the positions of their containers.
std::vector<qarn::io::QdxIndexEntry> indexEntries(const std::string& indexFile) {
  std::vector<qarn::io::QdxIndexEntry> entries;
  qarn::io::QDXBlockedReader reader(indexFile);
  qarn::io::walkIndexFile(reader, [&](const qarn::io::QdxIndexEntry& e) { entries.push_back(e); });
  return entries;
}

/// The entry of `type` for `spectrum` (its EntryIndexNo + 1); the first segment entry for type
/// 0x2001 and spectrum 0.
qarn::io::QdxIndexEntry entryOf(const std::vector<qarn::io::QdxIndexEntry>& entries, std::uint16_t type,
                                std::uint32_t spectrum) {
  for (const auto& e : entries) {
    if (e.entryType == type && (type == 0x2001 || e.entryIndexNo + 1 == spectrum)) return e;
  }
  throw std::runtime_error("no such index entry");
}

// An index entry that does not fit the spectrum it belongs to, or the block it points to, is
// refused before anything of it goes into the cache, naming the index file and the entry: moved,
// swapped or repeated containers would otherwise give a spectrum another one's arrays, or a
// second row.
TEST(CacheGeneratorFailures, IndexEntriesThatDoNotFitTheirSpectrumOrBlockAreRefusedNamingTheEntry) {
  // Offsets inside an entry's container: type, EntryIndexNo, block position.
  constexpr std::uint64_t kType = 12, kNumber = 24, kOffset = 28;
  using Entries = std::vector<qarn::io::QdxIndexEntry>;
  struct Case {
    const char* name;
    void (*switches)(qdxsynth::Options&);
    /// Patches the index file (entries of the intact file, the damaged spectrum); null: none.
    std::function<void(const Acquisition&, const Entries&, std::uint32_t)> patchIndex;
    /// The message with "<k>" for the damaged spectrum, "<k+1>" for the one after it and "<at>"
    /// for the position of the entry named.
    std::string message;
  };
  const auto entryPosition = [](const Entries& e, std::uint16_t type, std::uint32_t spectrum) {
    return entryOf(e, type, spectrum).position;
  };
  const std::vector<Case> cases = {
      {"two condition containers swapped", [](qdxsynth::Options& o) { o.damage.indexSwappedConditions = true; }, nullptr,
       "the line-spectrum entry of spectrum <k> (EntryIndexNo <k-1>) at offset <at> follows the spectrum-condition "
       "entry of spectrum <k+1>"},
      {"two line containers swapped", [](qdxsynth::Options& o) { o.damage.indexSwappedLines = true; }, nullptr,
       "the line-spectrum entry of spectrum <k+1> (EntryIndexNo <k>) at offset <at> follows the spectrum-condition "
       "entry of spectrum <k>"},
      {"a condition container twice", [](qdxsynth::Options& o) { o.damage.indexDuplicateCondition = true; }, nullptr,
       "holds a duplicate entry: the spectrum-condition entry of spectrum <k> (EntryIndexNo <k-1>) at offset <at> "
       "names a spectrum the entry at offset "},
      {"a condition entry pointing to the next spectrum's condition",
       [](qdxsynth::Options& o) { o.damage.indexConditionOffset = true; }, nullptr,
       "the spectrum-condition entry of spectrum <k> at offset <at> points to position "},
      {"a condition entry pointing to a line block", nullptr,
       [&](const Acquisition& a, const Entries& e, std::uint32_t k) {
         patch(a.indexFile(), entryPosition(e, 0x2002, k) + kOffset, le64(entryOf(e, 0x1002, k).offset));
       },
       "the spectrum-condition entry of spectrum <k> at offset <at> points to position "},
      {"a condition entry pointing beyond the main file", nullptr,
       [&](const Acquisition& a, const Entries& e, std::uint32_t k) {
         patch(a.indexFile(), entryPosition(e, 0x2002, k) + kOffset, le64(fs::file_size(a.mainFile()) + 100));
       },
       "the spectrum-condition entry of spectrum <k> at offset <at> points to position "},
      {"a segment entry pointing to a spectrum condition", nullptr,
       [&](const Acquisition& a, const Entries& e, std::uint32_t) {
         patch(a.indexFile(), entryPosition(e, 0x2001, 0) + kOffset, le64(entryOf(e, 0x2002, 1).offset));
       },
       "the segment-condition entry of segment 1 at offset <at> points to position "},
      {"a line entry before any condition entry", nullptr,
       [&](const Acquisition& a, const Entries& e, std::uint32_t) {
         patch(a.indexFile(), entryPosition(e, 0x2002, 1) + kType, {0x03, 0x20});  // an ignored entry type
       },
       "the line-spectrum entry of spectrum 1 (EntryIndexNo 0) at offset <at> comes before any spectrum-condition "
       "entry."},
      {"a second line entry of one spectrum", nullptr,
       [&](const Acquisition& a, const Entries& e, std::uint32_t k) {
         const std::uint64_t at = entryPosition(e, 0x2002, k + 1);
         patch(a.indexFile(), at + kType, {0x02, 0x10});
         patch(a.indexFile(), at + kNumber, le32(k - 1));
       },
       "holds a duplicate entry: the line-spectrum entry of spectrum <k> (EntryIndexNo <k-1>) at offset <at> is the "
       "second of its kind for the spectrum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qdxsynth::Options o = Acquisition::small();
    o.segments = 2;
    if (c.switches) {
      c.switches(o);
    } else {
      o.damage.spectrum = 0;
    }
    const Acquisition a(o);
    // Spectra 3 and 4 lie in the first segment.
    const std::uint32_t k = c.switches ? a.synth().damagedSpectrum() : 3;
    ASSERT_GT(k, 1u);
    const Entries before = indexEntries(a.indexFile());
    if (c.patchIndex) c.patchIndex(a, before, k);
    std::string message = c.message;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"<k-1>", std::to_string(k - 1)},
                                   {"<k+1>", std::to_string(k + 1)}, {"<k>", std::to_string(k)}}) {
      for (std::size_t at = message.find(from); at != std::string::npos; at = message.find(from)) message.replace(at, from.size(), to);
    }
    createCacheFile(a.cacheFile());
    try {
      qarn::test_support::capturedLog([&] { generateSQLiteCache(a.mainFile(), a.cacheFile(), {}); });
      ADD_FAILURE() << "no error";
    } catch (const Qdx2SqlFileFormatError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("'" + a.indexFile() + "'", 0), 0u) << what;
      const std::size_t placeholder = message.find("<at>");
      ASSERT_NE(placeholder, std::string::npos);
      // The entry named is one of the index file's containers.
      const std::size_t head = what.find(message.substr(0, placeholder));
      ASSERT_NE(head, std::string::npos) << what;
      const std::uint64_t at = std::stoull(what.substr(head + placeholder));
      const Entries now = indexEntries(a.indexFile());
      EXPECT_TRUE(std::any_of(now.begin(), now.end(), [&](const auto& entry) { return entry.position == at; })) << what;
      EXPECT_NE(what.find(message.substr(placeholder + 4)), std::string::npos) << what;
      const std::string* attached = qarn::io::tims::attachedFilePath(e);
      ASSERT_NE(attached, nullptr);
      EXPECT_EQ(*attached, a.indexFile());
    }
    EXPECT_FALSE(fs::exists(a.cacheFile()));
  }
}

/// Every row of the cache's Spectra table, in id order, one text per row.
std::vector<std::string> spectraRows(const std::string& cacheFile) {
  CppSQLite3DB db;
  db.open(cacheFile, CppSQLite3DB::OpenMode::ReadOnly);
  CppSQLite3Query q = db.execQuery("SELECT * FROM Spectra ORDER BY Id");
  std::vector<std::string> rows;
  for (; !q.eof(); q.nextRow()) {
    std::string row;
    for (int f = 0; f < q.numFields(); ++f) row += std::string(q.fieldIsNull(f) ? "NULL" : q.getStringField(f)) + "|";
    rows.push_back(row);
  }
  return rows;
}

// The EntryIndexNo of a line or scan entry is the writer's own: an index whose data entries hold
// 0 there, or a running count of the data blocks, is read exactly as one whose data entries
// carry their spectrum's number.
TEST(CacheGeneratorFailures, DataEntriesThatHoldOtherNumbersThanTheirSpectrumsAreRead) {
  constexpr std::uint64_t kNumber = 24;  // EntryIndexNo inside an entry's container
  qdxsynth::Options o = Acquisition::small();
  o.segments = 2;
  o.damage.spectrum = 0;
  const Acquisition named(o);
  createCacheFile(named.cacheFile());
  qarn::test_support::capturedLog([&] { generateSQLiteCache(named.mainFile(), named.cacheFile(), {}); });
  const std::vector<std::string> expected = spectraRows(named.cacheFile());
  ASSERT_FALSE(expected.empty());
  for (bool counting : {false, true}) {
    SCOPED_TRACE(counting ? "a running count" : "0 in every data entry");
    const Acquisition a(o);
    std::uint32_t count = 0;
    for (const auto& e : indexEntries(a.indexFile())) {
      if (e.entryType == 0x1001 || e.entryType == 0x1002) patch(a.indexFile(), e.position + kNumber, le32(counting ? count++ : 0));
    }
    createCacheFile(a.cacheFile());
    qarn::test_support::capturedLog([&] { generateSQLiteCache(a.mainFile(), a.cacheFile(), {}); });
    EXPECT_EQ(spectraRows(a.cacheFile()), expected);
  }
}

TEST(CacheGeneratorFailures, InconsistentSegmentAndSpectrumConditions) {
  struct Case {
    const char* name;
    std::uint32_t segments;
    void (*damage)(const Acquisition&);
    const char* message;
  };
  const std::vector<Case> cases = {
      {"first segment numbered 2", 1,
       [](const Acquisition& a) { patch(a.mainFile(), blockOffsets(a.mainFile(), 0x2001)[0] + 16, le32(2)); },
       "Expected consecutive numbering of segments starting at one."},
      {"second segment numbered 3", 2,
       [](const Acquisition& a) { patch(a.mainFile(), blockOffsets(a.mainFile(), 0x2001)[1] + 16, le32(3)); },
       "Expected consecutive numbering of segments starting at one."},
      {"spectrum condition of another segment", 1,
       [](const Acquisition& a) { patch(a.mainFile(), blockOffsets(a.mainFile(), 0x2002)[2] + 12, le32(2)); },
       "Error parsing QDX spectrum condition #3: contains segment number #2, expected #1"},
      {"spectrum condition before any segment condition", 1,
       [](const Acquisition& a) { patch(a.mainFile(), blockOffsets(a.mainFile(), 0x2001)[0] + 4, {0x03, 0x20}); },
       "Error parsing QDX SPECTRUM_CONDITION #1: no SEGMENT_CONDITION specified yet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qdxsynth::Options o = Acquisition::small();
    o.segments = c.segments;
    const Acquisition a(o);
    c.damage(a);
    // All of them damage of the main file.
    expectFailure<qarn::io::Qdx2SqlFileFormatError>(a, c.message, "analysis.qdx");
  }
}

// The two errors that named no file before: a segment numbering error is damage of the main file,
// an m/z range bound without a 32-bit value one of the extra file, both format errors naming the
// file (the range error also names the spectrum).
TEST(CacheGeneratorFailures, SegmentNumbersAndImpossibleMzRangesAreFormatErrorsNamingTheFile) {
  {
    const Acquisition a(Acquisition::small());
    patch(a.mainFile(), blockOffsets(a.mainFile(), 0x2001)[0] + 16, le32(2));
    expectFailure<qarn::io::Qdx2SqlFileFormatError>(a, "Expected consecutive numbering of segments starting at one.",
                                                   "analysis.qdx");
  }
  const Acquisition a(Acquisition::small());
  std::vector<std::uint64_t> records;
  {
    qarn::io::QDXBlockedReader reader(a.extraFile());
    qarn::io::walkExtraFile(reader, [&](qarn::io::QDXBlockedReader& r, std::uint64_t) { records.push_back(r.tell()); });
  }
  ASSERT_FALSE(records.empty());
  const float huge = std::numeric_limits<float>::quiet_NaN();  // the first-ion position
  std::vector<std::uint8_t> bytes(4);
  std::memcpy(bytes.data(), &huge, 4);
  // The record lies behind the entry's prefix, at the offset its u16 at byte 4 gives.
  const auto content = fileBytes(a.extraFile());
  const std::uint64_t record = records[0] + (content[records[0] + 4] | content[records[0] + 5] << 8);
  patch(a.extraFile(), record + 28, bytes);
  try {
    createCacheFile(a.cacheFile());
    qarn::test_support::capturedLog([&] { generateSQLiteCache(a.mainFile(), a.cacheFile(), {}); });
    ADD_FAILURE() << "no error";
  } catch (const qarn::io::Qdx2SqlFileFormatError& e) {
    const std::string* attached = qarn::io::tims::attachedFilePath(e);
    ASSERT_NE(attached, nullptr) << e.what();
    EXPECT_EQ(fs::path(*attached).filename().string(), "analysis.qdx_xtr") << e.what();
    EXPECT_NE(std::string(e.what()).find("spectrum 1"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(a.cacheFile()));
}

TEST(CacheGeneratorFailures, InvalidAcquisitionTimesOfTheAnalysisHeader) {
  struct Case {
    const char* name;
    std::uint64_t at;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"offset of 24 hours", 52, {0xA0, 0x05}, "Time-zone offset > 23:59."},
      {"offset of minus 24 hours", 52, {0x60, 0xFA}, "Time-zone offset > 23:59."},
      {"30 February", 48, {30, 2}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Acquisition a(Acquisition::small());
    patch(a.mainFile(), blockOffsets(a.mainFile(), 0x3001).at(0) + c.at, c.bytes);
    expectFailure<std::out_of_range>(a, c.message, "analysis.qdx");
  }
}

/// Replaces every occurrence of `from` in the file by `to` (of the same length); returns how many.
int replaceAll(const std::string& path, const std::vector<std::uint8_t>& from, const std::vector<std::uint8_t>& to) {
  auto bytes = fileBytes(path);
  int replaced = 0;
  for (auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end()); it != bytes.end();
       it = std::search(it + static_cast<std::ptrdiff_t>(from.size()), bytes.end(), from.begin(), from.end())) {
    std::copy(to.begin(), to.end(), it);
    ++replaced;
  }
  writeBytes(path, bytes);
  return replaced;
}

std::vector<std::uint8_t> bytesOfText(const std::string& text) { return {text.begin(), text.end()}; }

TEST(CacheGeneratorFailures, ANameDeclaredTwiceWithDifferentTypesIsAFormatError) {
  // Found by fuzzing: the settings of one declaration met the type of the other.
  const Acquisition a(Acquisition::small());
  ASSERT_EQ(replaceAll(a.mainFile(), bytesOfText("Scan_Labels"), bytesOfText("Source_Type")), 1);
  qarn::io::qdx2sql::VariablesPrefs all;
  all.selection = qarn::io::qdx2sql::VariablesPrefs::kAllVariables;
  expectFailure<Qdx2SqlFileFormatError>(a, "Value of variable Source_Type does not match its declared type.",
                                        "analysis.qdx", all);
}

TEST(CacheGeneratorFailures, ACalibrationTheCalibrationLibraryRefusesIsAFormatError) {
  // Found by fuzzing: the calibration library raises argument and logic errors for invalid
  // constants; a spectrum's blob with an unknown Fourier-transform mode is one.
  qdxsynth::Options o = Acquisition::small();
  o.instrumentFamily = 512;
  const Acquisition a(o);
  qdxsynth::FtmsBlobConstants valid;
  qdxsynth::FtmsBlobConstants invalid;
  invalid.calibrationMode = 9;
  const auto good = qdxsynth::ftmsBlob(valid);
  const auto bad = qdxsynth::ftmsBlob(invalid);
  ASSERT_EQ(good.size(), bad.size());
  auto blob = a.synth().spectrumCalibrationBlob(1);
  auto damaged = blob;
  for (std::size_t i = 0; i < good.size() && i < damaged.size(); ++i) {
    if (good[i] != bad[i]) damaged[i] = bad[i];
  }
  ASSERT_NE(damaged, blob);
  ASSERT_GT(replaceAll(a.extraFile(), blob, damaged), 0);
  createCacheFile(a.cacheFile());
  try {
    qarn::test_support::capturedLog([&] { generateSQLiteCache(a.mainFile(), a.cacheFile(), {}); });
    ADD_FAILURE() << "no error";
  } catch (const Qdx2SqlFileFormatError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Invalid calibration: Invalid FTMS Mode", 0), 0u) << e.what();
    const std::string* attached = qarn::io::tims::attachedFilePath(e);
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(fs::path(*attached).filename(), "analysis.qdx_xtr");
  }
  EXPECT_FALSE(fs::exists(a.cacheFile()));
}

TEST(CacheGeneratorFailures, AnAnalysisHeaderWithoutItsDescriptionsOrTwoHeaders) {
  struct Case {
    const char* name;
    bool description;
    bool variables;
    bool twice;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no analysis description", false, true, false, "ANALYSIS_HEADER has no analysis description in its pool."},
      {"no variable descriptions", true, false, false, "ANALYSIS_HEADER has no variable descriptions in its pool."},
      {"two headers", true, true, true, "More than one ANALYSIS_HEADER in main QDX file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Acquisition a(Acquisition::small());
    auto bytes = fileBytes(a.mainFile());
    const std::uint32_t size =
        bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + size);
    if (c.twice) {
      bytes.insert(bytes.begin(), header.begin(), header.end());
    } else {
      // The pool's blocks are found by type; renaming one removes it from the pool.
      const std::vector<std::uint8_t> type = c.description ? std::vector<std::uint8_t>{0x02, 0x30, 0xA0, 0xBF}
                                                           : std::vector<std::uint8_t>{0x03, 0x30, 0xA0, 0xBF};
      const auto at = std::search(bytes.begin() + 8, bytes.begin() + size, type.begin(), type.end());
      ASSERT_NE(at, bytes.begin() + size);
      at[1] = 0x7F;
    }
    writeBytes(a.mainFile(), bytes);
    expectFailure<Qdx2SqlFileFormatError>(a, c.message, "analysis.qdx");
  }
}

TEST(CacheGeneratorFailures, AGenerationKilledOnTheWayLeavesNoReadableInfo) {
  qdxsynth::Options o;
  o.spectra = 6000;
  o.bins = 20000;
  o.spectraKind = qdxsynth::SpectraKind::Line;
  const Acquisition a(o);
  createCacheFile(a.cacheFile());
  const std::string journal = a.cacheFile() + "-journal";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    try {
      generateSQLiteCache(a.mainFile(), a.cacheFile(), {});
      _exit(0);
    } catch (...) {
      _exit(2);
    }
  }
  // Kill it as soon as its transaction has written something.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(journal) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the generation ended before it was killed";

  // The file stays (nobody was there to remove it) and holds no readable Info row.
  ASSERT_TRUE(fs::exists(a.cacheFile()));
  bool readable = false;
  try {
    CppSQLite3DB db;
    db.open(a.cacheFile(), CppSQLite3DB::OpenMode::ReadWrite);
    CppSQLite3Query q = db.execQuery("SELECT SchemaVersion FROM Info");
    readable = !q.eof() && !q.fieldIsNull(0);
  } catch (const CppSQLite3Exception& e) {
    EXPECT_NE(std::string(e.what()).find("no such table: Info"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(readable);
}

}  // namespace
