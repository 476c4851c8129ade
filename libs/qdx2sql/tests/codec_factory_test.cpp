/*
 * Checks that the compressor factory turns an id into the right codec and refuses other ids. One
 * table of codecs drives both the test of ids, texts and supported types and the test of
 * unsupported types, where each call must fail with a message that names the codec. The error
 * texts are read through messageOf, so a wrong exception type shows up as a text mismatch.
 */
#include "codec_test_support.hpp"

#include <qdx2sql/compressor_factory.hpp>

#include <boost/exception/get_error_info.hpp>
#include <boost/throw_exception.hpp>
#include <boost/uuid/nil_generator.hpp>
#include <boost/uuid/string_generator.hpp>

#include <gtest/gtest.h>

namespace {

using namespace codec_test;
using qarn::compression::createCompressor;

struct Codec {
  const char* guid;
  const char* description;
  // The position is the code minus 5: {true, true, false, false, true, false} means routines for
  // the codes 5, 6 and 9.
  std::vector<bool> routines;  // for the codes 5, 6, 7, 8, 9, 10
};

// The order matters: the last test pairs its message prefixes with these entries by index and
// treats the first two differently. The ids are spelled as GetGuid returns them, mixed letter case
// included, because the texts are compared exactly.
const std::vector<Codec> kCodecs = {
    {"4F1EA0CB-5A6A-43ED-9562-D6D873034577", "DPCM/VLC based compressor", {true, true, false, false, false, false}},
    {"7F88E97F-2038-40ba-8F3A-FCA9A9719569", "Variable VLI2 based compressor",
     {true, true, false, false, false, false}},
    {"6BB2E64A-27A0-4575-A66A-4E312C8B9AD7", "ZLib based compressor", {true, true, false, false, true, false}},
};

TEST(CompressorFactory, MakesEachCodecByItsIdWithItsTextsAndRoutines) {
  for (const auto& c : kCodecs) {
    SCOPED_TRACE(c.guid);
    const auto codec = createCompressor(boost::uuids::string_generator()(std::string(c.guid)));
    ASSERT_TRUE(codec);
    // Starts with content so that a codec which appended to the string instead of replacing it
    // would be noticed.
    std::string text = "old";
    codec->GetGuid(text);
    EXPECT_EQ(text, c.guid);
    codec->GetDescription(text);
    EXPECT_EQ(text, c.description);
    for (std::uint32_t code = 5; code <= 10; ++code) {
      EXPECT_EQ(codec->HasRoutineFor(static_cast<QARN::PODataTypeFlag>(code)), c.routines[code - 5]) << code;
    }
    EXPECT_FALSE(codec->HasRoutineFor(static_cast<QARN::PODataTypeFlag>(0xFF)));
    // Every call makes an object of its own.
    EXPECT_NE(codec, createCompressor(boost::uuids::string_generator()(std::string(c.guid))));
  }
}

TEST(CompressorFactory, RejectsOtherIds) {
  EXPECT_EQ(messageOf<std::runtime_error>([] { createCompressor(boost::uuids::nil_uuid()); }),
            "unknown compressor id: 00000000-0000-0000-0000-000000000000");
  // The stored form of the VLC id read without turning its first fields around is another id.
  EXPECT_EQ(messageOf<std::runtime_error>(
                [] { createCompressor(boost::uuids::string_generator()(std::string("cba01e4f-6a5a-ed43-9562-d6d873034577"))); }),
            "unknown compressor id: cba01e4f-6a5a-ed43-9562-d6d873034577");
  // The id comes from the acquisition, so the error says where it was raised.
  try {
    // The first check of this test has already shown that this call throws; here only the data
    // attached to the exception is of interest.
    createCompressor(boost::uuids::nil_uuid());
  } catch (const std::runtime_error& e) {
    // Catching by reference keeps the full exception object, in which get_error_info looks for the
    // Boost part. It gives null if no file was attached at the throw.
    EXPECT_NE(boost::get_error_info<boost::throw_file>(e), nullptr);
  }
}

TEST(CompressorFactory, TypesWithoutRoutinesFailAtOnceAndLeaveTheOutputAlone) {
  // In the order of kCodecs, since both are read with the same index k.
  const std::vector<std::string> prefixes = {"vlc compressor: ", "vli2 compressor: ", "ZLib compressor: "};
  for (std::size_t k = 0; k < kCodecs.size(); ++k) {
    SCOPED_TRACE(kCodecs[k].guid);
    const auto codec = createCompressor(boost::uuids::string_generator()(std::string(kCodecs[k].guid)));
    // Filled beforehand so that the check after the failed call can tell an untouched output from
    // one that was cleared.
    std::vector<double> doubles = {1.5};
    EXPECT_EQ(messageOf<std::runtime_error>([&] { codec->Decompress(Bytes{1, 2, 3}, doubles); }),
              prefixes[k] + "double decompression not supported");
    EXPECT_EQ(doubles, std::vector<double>{1.5});
    std::vector<std::int64_t> longs;
    EXPECT_EQ(messageOf<std::runtime_error>([&] { codec->Decompress(Bytes{1}, longs); }),
              prefixes[k] + "int64_t decompression not supported");
    const std::int64_t value = 1;
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    EXPECT_EQ(messageOf<std::runtime_error>([&] { codec->Compress(&value, 1, data, length); }),
              prefixes[k] + "int64_t compression not supported");
    const double d = 1;
    EXPECT_EQ(messageOf<std::runtime_error>([&] { codec->Compress(&d, 1, data, length); }),
              prefixes[k] + "double compression not supported");
    const float f = 1;
    std::vector<float> floats;
    // Only the first two codecs are expected to refuse float values; the ZLib one at index 2 is
    // left out.
    if (k < 2) {
      EXPECT_EQ(messageOf<std::runtime_error>([&] { codec->Compress(&f, 1, data, length); }),
                prefixes[k] + "float compression not supported");
      EXPECT_EQ(messageOf<std::runtime_error>([&] { codec->Decompress(Bytes{1}, floats); }),
                prefixes[k] + "float decompression not supported");
    }
  }
}

}  // namespace
