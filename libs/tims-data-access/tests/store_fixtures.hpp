#pragma once

// Acquisitions for the tests: generated ones (tdf-synth) in a temporary folder, hand-made stores
// of a few rows, block bytes written from the format rules, and a file stream that counts its
// reads and seeks.

#include <tims-data-reader/file_path_info.hpp>

#include <tdfsynth/block_encoding.hpp>
#include <tdfsynth/generator.hpp>
#include <tdfsynth/options.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

namespace tims_test {

namespace fs = boost::filesystem;
using Bytes = std::vector<std::uint8_t>;

/// Small and quick: a few frames of few scans.
inline tdfsynth::Options smallOptions() {
  tdfsynth::Options o;
  o.frames = 9;
  o.scans = 40;
  o.bins = 60000;
  o.features = 4;
  o.threads = 1;
  return o;
}

/// A generated acquisition "run.d" in a fresh temporary folder.
struct Generated {
  qarn::test_support::TempDir dir{"tims-data"};
  tdfsynth::Options options;
  tdfsynth::GenerationResult result;

  explicit Generated(const tdfsynth::Options& o) : options(o) {
    result = tdfsynth::generate(o, std::filesystem::path(dir.path().string()) / "run.d");
  }
  fs::path d() const { return fs::path(result.dDirectory.string()); }
  bool tdf() const { return options.store == tdfsynth::StoreKind::FrameStore; }
  std::string binary() const { return (d() / (tdf() ? "analysis.tdf_bin" : "analysis.tsf_bin")).string(); }
  std::string database() const { return (d() / (tdf() ? "analysis.tdf" : "analysis.tsf")).string(); }
};

/// Runs fixed SQL of the test on a database file (created when missing).
inline void execSql(const std::string& path, const std::vector<std::string>& statements) {
  CppSQLite3DB db;
  db.open(path);
  for (const auto& sql : statements) db.execDML(sql);
}

inline void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void putU32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

/// A hand-made store in `dir`: GlobalMetadata with the schema version and `extraMetadata`, a
/// Frames table (every column any schema has) with `frameRows` as SQL value lists, and the
/// binary file `binary`.
inline void makeStore(const fs::path& dir, bool isTdf, int schemaMajor, const std::vector<std::string>& frameRows,
                      const Bytes& binary = {}, const std::vector<std::string>& extraMetadata = {}) {
  fs::create_directories(dir);
  std::vector<std::string> sql = {
      "CREATE TABLE GlobalMetadata (Key TEXT PRIMARY KEY, Value TEXT)",
      "INSERT INTO GlobalMetadata VALUES ('SchemaVersionMajor', '" + std::to_string(schemaMajor) + "')",
      "INSERT INTO GlobalMetadata VALUES ('SchemaVersionMinor', '0')",
      "CREATE TABLE Frames (Id INTEGER PRIMARY KEY, Time REAL, Polarity TEXT, TimsId INTEGER, NumScans INTEGER, "
      "NumPeaks INTEGER, AccumulationTime REAL, RampTime REAL, T1 REAL, T2 REAL)"};
  for (const auto& m : extraMetadata) sql.push_back("INSERT INTO GlobalMetadata VALUES " + m);
  for (const auto& r : frameRows) {
    sql.push_back("INSERT INTO Frames (Id, TimsId, Polarity, NumPeaks, AccumulationTime, RampTime, T1, T2) VALUES " + r);
  }
  execSql((dir / (isTdf ? "analysis.tdf" : "analysis.tsf")).string(), sql);
  writeBytes((dir / (isTdf ? "analysis.tdf_bin" : "analysis.tsf_bin")).string(), binary);
}

/// A binary file of blocks put one after the other in a temporary folder.
struct BlockFile {
  qarn::test_support::TempDir dir{"tims-blocks"};
  std::string path = dir.file("analysis.tdf_bin");
  Bytes bytes;
  /// Appends the block; returns its offset.
  std::int64_t add(const Bytes& b) {
    const auto at = static_cast<std::int64_t>(bytes.size());
    bytes.insert(bytes.end(), b.begin(), b.end());
    return at;
  }
  void write() const { writeBytes(path, bytes); }
};

/// A type 1 block: reserved word, numScans, the scan offsets (relative to the block) and the
/// payload bytes that follow the offset table.
inline Bytes type1Block(const std::vector<std::uint32_t>& offsets, const Bytes& payload, std::uint32_t reserved = 0) {
  Bytes b;
  putU32(b, reserved);
  putU32(b, static_cast<std::uint32_t>(offsets.size() - 1));
  for (std::uint32_t o : offsets) putU32(b, o);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

/// Scan offsets for payloads of the given lengths, the first right after the offset table.
inline std::vector<std::uint32_t> offsetsFor(const std::vector<std::uint32_t>& lengths) {
  std::vector<std::uint32_t> offsets{8 + 4 * static_cast<std::uint32_t>(lengths.size() + 1)};
  for (std::uint32_t l : lengths) offsets.push_back(offsets.back() + l);
  return offsets;
}

/// One zstd frame of `raw` (content size recorded unless told otherwise).
inline Bytes zstdFrame(const Bytes& raw, bool recordContentSize = true) {
  tdfsynth::BlockEncoder encoder;
  Bytes out;
  encoder.zstdCompress(raw.data(), raw.size(), recordContentSize, out);
  return out;
}

/// Byte planes of words.
inline Bytes planes(const std::vector<std::uint32_t>& words) {
  Bytes b;
  tdfsynth::toBytePlanes(words, b);
  return b;
}

/// A type 2 or type 3 style block: two header words and the data.
inline Bytes block(std::uint32_t word0, std::uint32_t word1, const Bytes& data) {
  Bytes b;
  putU32(b, word0);
  putU32(b, word1);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

/// A type 2 block of `numScans` whose decompressed content is `raw`.
inline Bytes type2Block(std::uint32_t numScans, const Bytes& raw, bool recordContentSize = true) {
  const Bytes z = zstdFrame(raw, recordContentSize);
  return block(static_cast<std::uint32_t>(8 + z.size()), numScans, z);
}

/// A zstd frame header (single segment, 8-byte content size) recording `content` bytes,
/// followed by one empty raw block: a frame that claims what it does not hold.
inline Bytes forgedZstdFrame(std::uint64_t content) {
  Bytes b = {0x28, 0xB5, 0x2F, 0xFD, 0xE0};
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(content >> (8 * i)));
  b.insert(b.end(), {0x01, 0x00, 0x00});
  return b;
}

/// A file stream that counts what reaches the file: reads (calls and bytes) and positioning
/// seeks (position queries are not counted). It can be told to fail the next read.
class CountingFile : public std::streambuf {
 public:
  explicit CountingFile(const std::string& path) { file_.open(path, std::ios::in | std::ios::binary); }

  int reads = 0;
  std::uint64_t bytesRead = 0;
  int seeks = 0;
  bool failNextRead = false;

  void resetCounts() { reads = 0, bytesRead = 0, seeks = 0; }

 protected:
  std::streamsize xsgetn(char* s, std::streamsize n) override {
    ++reads;
    if (failNextRead) {
      failNextRead = false;
      return 0;
    }
    const std::streamsize got = file_.sgetn(s, n);
    bytesRead += static_cast<std::uint64_t>(got);
    return got;
  }
  int_type underflow() override { return file_.sgetc(); }
  int_type uflow() override { return file_.sbumpc(); }
  pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override {
    if (!(off == 0 && dir == std::ios::cur)) ++seeks;
    return file_.pubseekoff(off, dir, which);
  }
  pos_type seekpos(pos_type pos, std::ios::openmode which) override {
    ++seeks;
    return file_.pubseekpos(pos, which);
  }

 private:
  std::filebuf file_;
};

/// An istream over a CountingFile.
struct CountingStream {
  explicit CountingStream(const std::string& path) : file(path), in(&file) {}
  CountingFile file;
  std::istream in;
};

/// Runs `f`, expecting an exception of type E whose message is `message`; returns the file path
/// attached to it (empty when none).
template <class E>
std::string expectThrow(const std::function<void()>& f, const std::string& message) {
  try {
    f();
  } catch (const E& e) {
    EXPECT_EQ(std::string(e.what()), message);
    const std::string* path = qarn::io::tims::attachedFilePath(e);
    return path ? *path : std::string();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected exception: " << e.what() << "; expected: " << message;
    return {};
  }
  ADD_FAILURE() << "no exception; expected: " << message;
  return {};
}

}  // namespace tims_test
