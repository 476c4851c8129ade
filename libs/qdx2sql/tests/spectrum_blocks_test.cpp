/*
 * Feeds hand-built scan and line spectrum blocks, whole and damaged, through a blocked file reader
 * and checks the decoded values and the exact error texts. For a single block, readScan and
 * selectField do the whole trip: the bytes go into a FileFixture, a QDXBlockedReader opens its
 * path, and the block object reads from there. Tests with several blocks join them into one file
 * and either read on with the same reader or reach a block through an ArrayId that holds its
 * position. Damage is made by overwriting header fields of a good block, such as the count at
 * offset 24.
 */
#include "codec_test_support.hpp"
#include "spectrum_test_bytes.hpp"

#include "compression/compress_variable_vli2_impl.hpp"
#include "compression/compress_vlc_impl.hpp"
#include "compression/compress_zlib_impl.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/line_spectrum_block.hpp"
#include "qdx2sql/qdxlib/scan_spectrum_block.hpp"
#include "qdx2sql/spectrum_arrays.hpp"

#include <qdx2sql/array_id.hpp>
#include <qdx2sql/qdx2sql_errors.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace qdx_test;
using codec_test::messageOf;
using qarn::compression::ICompressorPtr;
using qarn::io::ArrayId;
using qarn::io::Qdx2SqlFileFormatError;
using qarn::io::QDXBlockedReader;
using QARN::io::QDX::LineSpectrumBlock;
using QARN::io::QDX::ScanSpectrumBlock;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/// Reads the scan block at the start of `bytes` with `codec`.
ScanSpectrumBlock readScan(const Bytes& bytes, const ICompressorPtr& codec = nullptr) {
  // The fixture and the reader end with this call, so whatever callers convert afterwards must
  // come out of the returned block alone.
  FileFixture f(bytes);
  QDXBlockedReader reader(f.path());
  ScanSpectrumBlock block;
  block.Read(reader, codec);
  return block;
}

template <class T>
std::vector<T> converted(const ScanSpectrumBlock& block) {
  // One stale element goes in first. A conversion that appended instead of replacing would show up
  // as an extra value, and an empty spectrum has to clear it.
  std::vector<T> out = {T(123)};
  block.GetScanDataSave(out);
  return out;
}

struct ConversionCase {
  const char* name;
  Bytes block;
  // The high byte is the size of one value and the low byte its type code: 0x0807 is type 7 with
  // values of 8 bytes.
  std::uint16_t typeWord;
  std::vector<double> asDouble;
  // Integers keep their low 32 bits, so -1 gives 0xFFFFFFFF and 0x100000005 gives 5. Floating
  // values are cut towards zero and held to the range: 7.99 gives 7, -3.0 and NaN give 0,
  // 4294967296.0 gives 0xFFFFFFFF.
  std::vector<std::uint32_t> asUInt32;
};

// The compressed type 0xFF marks the data as raw. The count in the header is then a number of
// values, not bytes, and no codec is needed.
TEST(ScanSpectrumBlockRead, RawValuesOfEveryTypeConvert) {
  const std::vector<ConversionCase> cases = {
      {"s32", scanBlock(5, 0xFF, 3, bytesOf(std::vector<std::int32_t>{-1, 2, std::numeric_limits<std::int32_t>::min()})),
       0x0405, {-1, 2, -2147483648.0}, {0xFFFFFFFFu, 2, 0x80000000u}},
      {"u32", scanBlock(6, 0xFF, 2, bytesOf(std::vector<std::uint32_t>{4000000000u, 0})), 0x0406, {4e9, 0},
       {4000000000u, 0}},
      {"s64", scanBlock(7, 0xFF, 2, bytesOf(std::vector<std::int64_t>{0x100000005LL, -1})), 0x0807,
       {4294967301.0, -1}, {5, 0xFFFFFFFFu}},
      {"f32", scanBlock(9, 0xFF, 6, bytesOf(std::vector<float>{-0.5f, 2.9f, kNaN, 1e20f, -kInf, kInf})), 0x0409,
       {-0.5, static_cast<double>(2.9f), std::nan(""), 1e20f, -HUGE_VAL, HUGE_VAL},
       {0, 2, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu}},
      {"f64", scanBlock(10, 0xFF, 5, bytesOf(std::vector<double>{4294967295.5, 4294967296.0, -1e300, 7.99, -3.0})),
       0x080A, {4294967295.5, 4294967296.0, -1e300, 7.99, -3.0}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0, 7, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScanSpectrumBlock block = readScan(c.block);
    EXPECT_EQ(block.valueTypeWord(), c.typeWord);
    // Raw values are not expanded, so the size in the file and the size in memory agree.
    EXPECT_EQ(block.storedBytes, block.decodedBytes);
    const auto d = converted<double>(block);
    ASSERT_EQ(d.size(), c.asDouble.size());
    for (std::size_t i = 0; i < d.size(); ++i) {
      // NaN compares unequal to itself, so EXPECT_EQ would fail even on a correct result.
      if (std::isnan(c.asDouble[i])) {
        EXPECT_TRUE(std::isnan(d[i]));
      } else {
        EXPECT_EQ(d[i], c.asDouble[i]) << i;
      }
    }
    EXPECT_EQ(converted<std::uint32_t>(block), c.asUInt32);
    // Only the length is compared for float, since values such as 4294967295.5 have no exact float
    // form.
    EXPECT_EQ(converted<float>(block).size(), c.asDouble.size());
  }
}

TEST(ScanSpectrumBlockRead, CompressedWhenTheCodecHasARoutineForTheType) {
  const std::vector<std::int32_t> ints = {10, 20, -30, 40};
  const std::vector<float> floats = {1.5f, -2.5f};
  const auto vlc = std::make_shared<qarn::compression::CompressVLCImpl>();
  const auto vli2 = std::make_shared<qarn::compression::CompressVariableVLI2Impl>();
  const auto zlib = std::make_shared<qarn::compression::CompressZLibImpl>();
  struct Case {
    const char* name;
    ICompressorPtr codec;
    std::uint8_t type;
    Bytes data;
    std::uint16_t word;
    std::vector<double> values;
  };
  // The vlc case stores the same signed integers under the unsigned type 6, so -30 must come back
  // as 2^32 - 30 = 4294967266.
  const std::vector<Case> cases = {
      {"zlib s32", zlib, 5, codec_test::compressed(*zlib, ints), 0x0405, {10, 20, -30, 40}},
      {"zlib f32", zlib, 9, codec_test::compressed(*zlib, floats), 0x0409, {1.5, -2.5}},
      {"vlc u32", vlc, 6, codec_test::compressed(*vlc, ints), 0x0406, {10, 20, 4294967266.0, 40}},
      {"vli2 s32", vli2, 5, codec_test::compressed(*vli2, ints), 0x0405, {10, 20, -30, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // For compressed data the count field holds the number of stored bytes, not of values. The
    // number of values comes out of decoding.
    const ScanSpectrumBlock block =
        readScan(scanBlock(0xFF, c.type, static_cast<std::uint32_t>(c.data.size()), c.data), c.codec);
    EXPECT_EQ(block.valueTypeWord(), c.word);
    EXPECT_EQ(block.storedBytes, c.data.size());
    // The types used here are all 4 bytes wide, so four integers decode to 16 bytes whatever the
    // stored size was.
    EXPECT_EQ(block.decodedBytes, c.values.size() * 4);
    EXPECT_EQ(converted<double>(block), c.values);
  }
  // Compressed type 0xFF (or one the codec lacks) means raw values, whatever the codec.
  const ScanSpectrumBlock raw = readScan(scanBlock(10, 0xFF, 1, bytesOf(std::vector<double>{6.5})), zlib);
  EXPECT_EQ(converted<double>(raw), std::vector<double>{6.5});
  // Both type bytes say 9 (float), but the VLC codec has no routine for floats. The block falls
  // back to its raw type, and the count 1 means one value of 4 bytes.
  const ScanSpectrumBlock rawFloat = readScan(scanBlock(9, 9, 1, bytesOf(std::vector<float>{4.5f})), vlc);
  EXPECT_EQ(converted<double>(rawFloat), std::vector<double>{4.5});
}

// Read starts where the reader stands and must leave it at the end of the block. The empty block
// is just its 44-byte header, so the second one is found only if the first read stops exactly
// there.
TEST(ScanSpectrumBlockRead, EmptySpectraAndBlocksReadOneAfterAnother) {
  FileFixture f(concat({scanBlock(5, 0xFF, 0, {}), scanBlock(9, 0xFF, 1, bytesOf(std::vector<float>{2.0f}))}));
  QDXBlockedReader reader(f.path());
  ScanSpectrumBlock block;
  block.Read(reader, nullptr);
  EXPECT_TRUE(converted<double>(block).empty());
  block.Read(reader, nullptr);
  EXPECT_EQ(converted<std::uint32_t>(block), std::vector<std::uint32_t>{2});
}

TEST(ScanSpectrumBlockRead, ABlockReusedForEveryReadKeepsOnlyWhatItsLastSpectrumNeeds) {
  // A few bytes of VLI2 (one zero-run code) that decode to 2^20 values, then small spectra.
  const auto vli2 = std::make_shared<qarn::compression::CompressVariableVLI2Impl>();
  const Bytes large = codec_test::compressed(*vli2, std::vector<std::int32_t>(1u << 20, 0));
  // Guards the premise of the test: the stored size must be tiny next to the 4 MiB it decodes to,
  // so that stored bytes say nothing about the memory needed.
  ASSERT_LT(large.size(), 100u);
  const Bytes small = codec_test::compressed(*vli2, std::vector<std::int32_t>{1, 2, 3});
  FileFixture f(concat({scanBlock(0xFF, 5, static_cast<std::uint32_t>(large.size()), large),
                        scanBlock(0xFF, 5, static_cast<std::uint32_t>(small.size()), small),
                        scanBlock(0xFF, 5, static_cast<std::uint32_t>(large.size()), large),
                        scanBlock(9, 0xFF, 2, bytesOf(std::vector<float>{1.5f, 2.5f}))}));
  QDXBlockedReader reader(f.path());
  ScanSpectrumBlock block;
  block.Read(reader, vli2);
  EXPECT_EQ(converted<double>(block).size(), 1u << 20);
  // 2^20 values of 4 bytes each take at least 4 MiB.
  EXPECT_GE(block.retainedBytes(), 4u << 20);
  // The same value type, far fewer values.
  block.Read(reader, vli2);
  EXPECT_EQ(converted<double>(block), (std::vector<double>{1, 2, 3}));
  EXPECT_LT(block.retainedBytes(), 1u << 20);
  // Another value type: the large holder of the earlier one is given back.
  block.Read(reader, vli2);
  // The read just before filled the int32 holder with 4 MiB again. This one takes the float block,
  // so that holder must end up empty with a null pointer, and not merely unused.
  block.Read(reader, vli2);
  EXPECT_EQ(converted<double>(block), (std::vector<double>{1.5, 2.5}));
  EXPECT_LT(block.retainedBytes(), 1u << 20);
  EXPECT_TRUE(block.int32Values.data.empty());
  EXPECT_EQ(block.int32Values.pointer, nullptr);
}

// Each case compares the whole message, so the positions and counts in it are checked as well. Raw
// and compressed data share the range check but count in different units: values of 8 bytes in one
// case, single bytes in the other.
TEST(ScanSpectrumBlockRead, DamagedBlocksFailWithTheirMessages) {
  const auto zlib = std::make_shared<qarn::compression::CompressZLibImpl>();
  const auto vlc = std::make_shared<qarn::compression::CompressVLCImpl>();
  Bytes longRaw = scanBlock(10, 0xFF, 2, bytesOf(std::vector<double>{1.0, 2.0}));
  // 2^29 x 8 is 2^32, which would wrap to 0 in 32-bit arithmetic and seem to fit. The check has to
  // work in a wider type to see that the data passes position 44 + 16 = 60.
  setU32(longRaw, 24, 0x20000000);  // 2^29 doubles declared in a block of 16 data bytes
  Bytes longCompressed = scanBlock(0xFF, 5, 4, Bytes{1, 2, 3, 4});
  // Here the sum is the trap: 44 + 0xFFFFFFFF would wrap to 43 in 32 bits and look as if it lay
  // before the block end at 48.
  setU32(longCompressed, 24, 0xFFFFFFFF);
  Bytes wrongType = scanBlock(5, 0xFF, 0, {});
  // Offset 4 holds the block type. 0x1002 (4098) is that of a line block, where the scan reader
  // wants 0x1001 (4097).
  setU16(wrongType, 4, 0x1002);
  // In the two decoder cases the byte count matches the data, so they pass the range check and the
  // error comes from the codec, wrapped in the reader's own exception type.
  const std::vector<std::tuple<const char*, Bytes, ICompressorPtr, std::string>> cases = {
      {"unknown raw type", scanBlock(8, 0xFF, 0, {}), nullptr,
       "FAULT_BASE_UNKNOWN_DATA_TYPE, __FILE__,__LINE__, reading scan: unknown data type for intensities"},
      {"raw count beyond the block", longRaw, nullptr,
       "QDX: scan data (536870912 x 8 bytes at position 44) runs past the end of its block at position 60"},
      {"compressed count beyond the block", longCompressed, zlib,
       "QDX: compressed scan data (4294967295 x 1 bytes at position 44) runs past the end of its block at position "
       "48"},
      {"decoder failure", scanBlock(0xFF, 5, 9, codec_test::hex("a3bc0000 05000000 01")), vlc,
       "Decompression failed; std::exception::what() = !(originalSize == *integerInDestination)"},
      {"cut zlib stream", scanBlock(0xFF, 6, 4, Bytes{0x78, 0x01, 0x01, 0x08}), zlib,
       "Decompression failed; std::exception::what() = An error occurred during zlib inflation: compressed stream "
       "ends before its end marker."},
      {"line block", wrongType, nullptr,
       "QDX: expected resource type: 4097, got: 4098 current offset: 44; expected version: 49056, got: 49056"},
  };
  for (const auto& [name, bytes, codec, message] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(messageOf<Qdx2SqlFileFormatError>([&] { readScan(bytes, codec); }), message);
  }
  std::vector<double> out;
  // A block that was never read has no value type. Converting it must throw instead of handing
  // back an empty spectrum.
  EXPECT_EQ(messageOf<Qdx2SqlFileFormatError>([&] { ScanSpectrumBlock().GetScanDataSave(out); }),
            "FAULT_BASE_UNKNOWN_DATA_TYPE, __FILE__,__LINE__, unknown scan data type");
}

// --- line blocks -------------------------------------------------------------------------------

struct Selection {
  bool present;
  // 1 for floats, 2 for doubles. It is set even when the field is absent.
  std::uint32_t format;
  // Zero when the field is absent, even if the block itself has lines.
  std::uint64_t count;
  std::vector<double> values;
};

Selection selectField(const Bytes& bytes, std::uint8_t field) {
  FileFixture f(bytes);
  QDXBlockedReader reader(f.path());
  LineSpectrumBlock block;
  Selection s{};
  s.present = block.ReadHeaderAndSeekToFieldData(reader, field);
  s.format = block.fieldFormat();
  s.count = block.fieldCount();
  if (s.present) {
    // Reading the header must leave the reader on the first value of the field, because
    // ReadFieldValues is called next without a seek in between.
    EXPECT_EQ(block.fieldPosition(), reader.tell());
    block.ReadFieldValues(reader, s.values);
  }
  return s;
}

TEST(LineSpectrumBlockRead, FieldsOfEveryLayout) {
  // Field offsets are counted from the extended header at position 52. In layout 1 that header is
  // 40 bytes long, so field 16 has offset 40 (position 92) and field 17, after two floats, offset
  // 48 (position 100). A field that is not given keeps the offset 0, which means absent.
  const Bytes layout1 = lineBlock(1, 2, {{16, bytesOf(std::vector<float>{100.5f, 200.5f})},
                                         {17, bytesOf(std::vector<float>{7.0f, 8.0f})}});
  const Bytes layout2 = lineBlock(2, 2, {{16, bytesOf(std::vector<double>{100.25, 200.25})},
                                         {18, bytesOf(std::vector<double>{0.5, 0.75})}});
  const Bytes layout3 = lineBlock(3, 2, {{16, bytesOf(std::vector<double>{100.125, 200.125})},
                                         {17, bytesOf(std::vector<float>{9.0f, 10.0f})},
                                         {20, bytesOf(std::vector<float>{3.0f, 4.0f})}});
  struct Case {
    const char* name;
    const Bytes* block;
    std::uint8_t field;
    bool present;
    std::uint32_t format;
    std::vector<double> values;
  };
  // Layout 1 holds floats and layout 2 doubles, while layout 3 has doubles for field 16 and floats
  // for the others. An absent field still reports the format its layout would give it.
  const std::vector<Case> cases = {
      {"1: positions", &layout1, 16, true, 1, {100.5, 200.5}},
      {"1: intensities", &layout1, 17, true, 1, {7, 8}},
      {"1: widths absent", &layout1, 18, false, 1, {}},
      {"2: positions", &layout2, 16, true, 2, {100.25, 200.25}},
      {"2: widths", &layout2, 18, true, 2, {0.5, 0.75}},
      {"2: areas absent", &layout2, 19, false, 2, {}},
      {"3: positions as doubles", &layout3, 16, true, 2, {100.125, 200.125}},
      {"3: intensities as floats", &layout3, 17, true, 1, {9, 10}},
      {"3: signal-to-noise", &layout3, 20, true, 1, {3, 4}},
      {"3: sixth attribute absent", &layout3, 21, false, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Selection s = selectField(*c.block, c.field);
    EXPECT_EQ(s.present, c.present);
    EXPECT_EQ(s.format, c.format);
    EXPECT_EQ(s.count, c.present ? 2u : 0u);
    EXPECT_EQ(s.values, c.values);
  }
}

// A field id outside 16 to 21 is the caller's mistake and throws std::invalid_argument. Damage in
// the block itself throws the file format error.
TEST(LineSpectrumBlockRead, DamagedOrWrongRequestsFail) {
  const Bytes layout1 = lineBlock(1, 2, {{16, bytesOf(std::vector<float>{1.0f, 2.0f})}});
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { selectField(layout1, 22); }),
            "Requested field ID out of range: #22");
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { selectField(layout1, 15); }),
            "Requested field ID out of range: #15");
  EXPECT_EQ(messageOf<Qdx2SqlFileFormatError>([&] { selectField(lineBlock(4, 0, {}), 16); }), "Shouldn't happen");
  Bytes manyLines = layout1;
  // Offset 24 is the line count. The values start at 52 + 40 = 92 and the block ends at 100, so
  // there is room for two floats, not a million.
  setU32(manyLines, 24, 1000000);
  EXPECT_EQ(messageOf<Qdx2SqlFileFormatError>([&] { selectField(manyLines, 16); }),
            "QDX: line field values (1000000 x 4 bytes at position 92) runs past the end of its block at position 100");
  // A block too short for its extended header.
  Bytes shortBlock = lineBlock(2, 0, {});
  // Only the declared size at offset 0 shrinks to 60, while the file still holds all 96 bytes. The
  // limit must therefore be the end of the block, not of the file.
  setU32(shortBlock, 0, 60);
  EXPECT_EQ(messageOf<Qdx2SqlFileFormatError>([&] { selectField(shortBlock, 16); }),
            "QDX: extended line header (1 x 44 bytes at position 52) runs past the end of its block at position 60");
}

// --- array ids and reads by id ---------------------------------------------------------------

TEST(ArrayIdPacking, PositionAndTypeShareTheWord) {
  // The position takes the low 56 bits and the type the top 8. This is the largest position that
  // fits, with every position bit set.
  const ArrayId id((std::uint64_t{1} << 56) - 1, ArrayId::kProfileMz);
  EXPECT_EQ(id.value(), 0x43FFFFFFFFFFFFFFull);
  EXPECT_EQ(id.position(), (std::uint64_t{1} << 56) - 1);
  EXPECT_EQ(id.type(), 0x43);
  EXPECT_EQ(ArrayId::fromValue(0x1000000000001234ull).position(), 0x1234u);
  EXPECT_EQ(ArrayId::fromValue(0x1000000000001234ull).type(), 0x10);
  // One more would spill into the type byte: 2^56 with type 0x42 would read back as type 0x43 at
  // position 0.
  EXPECT_EQ(messageOf<Qdx2SqlFileFormatError>([] { ArrayId(std::uint64_t{1} << 56, 0x42); }), "Offset >= (1<<56).");
}

TEST(SpectrumArrays, ReadByIdAndErrorsNameTheFile) {
  const Bytes scan = scanBlock(6, 0xFF, 3, bytesOf(std::vector<std::uint32_t>{5, 6, 7}));
  const Bytes line = lineBlock(3, 2, {{16, bytesOf(std::vector<double>{1.5, 2.5})}});
  Bytes damaged = scanBlock(6, 0xFF, 1, bytesOf(std::vector<std::uint32_t>{1}));
  setU32(damaged, 24, 1000);
  FileFixture f(concat({plainBlock(0x4001), scan, line, damaged}));
  QDXBlockedReader reader(f.path());
  // The plain block in front takes 16 bytes. The scan block of 56 bytes then puts the line block
  // at 72, and its 108 bytes put the damaged one at 180.
  const std::uint64_t scanAt = 16;
  const std::uint64_t lineAt = scanAt + scan.size();
  const std::uint64_t damagedAt = lineAt + line.size();

  ScanSpectrumBlock scanBlockObject;
  std::vector<double> values;
  qarn::io::readProfileIntensities(reader, ArrayId(scanAt, ArrayId::kProfileIntensities), nullptr, scanBlockObject,
                                   values);
  EXPECT_EQ(values, (std::vector<double>{5, 6, 7}));
  LineSpectrumBlock lineBlockObject;
  EXPECT_TRUE(qarn::io::readLineArray(reader, ArrayId(lineAt, ArrayId::kLinePositions), lineBlockObject, values));
  EXPECT_EQ(values, (std::vector<double>{1.5, 2.5}));
  EXPECT_FALSE(qarn::io::readLineArray(reader, ArrayId(lineAt, ArrayId::kLineWidths), lineBlockObject, values));
  // The two positions from the previous read must be gone, so that a caller who ignores the result
  // does not take them for widths.
  EXPECT_TRUE(values.empty());

  try {
    qarn::io::readProfileIntensities(reader, ArrayId(damagedAt, ArrayId::kProfileIntensities), nullptr,
                                     scanBlockObject, values);
    FAIL() << "no error";
  } catch (const Qdx2SqlFileFormatError& e) {
    const std::string* file = qarn::io::tims::attachedFilePath(e);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(*file, f.path());
  }
  // The reader stays usable.
  qarn::io::readProfileIntensities(reader, ArrayId(scanAt, ArrayId::kProfileIntensities), nullptr, scanBlockObject,
                                   values);
  // The same block object went through the failed read, so nothing of that attempt may remain in
  // it either.
  EXPECT_EQ(values.size(), 3u);
}

}  // namespace
