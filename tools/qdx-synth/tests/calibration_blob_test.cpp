/*
 * Pins down the byte layout of calibration blobs and checks that an m/z axis converts both ways.
 * The time-of-flight blob tests start from the constants of tof1(), change a copy, encode it and
 * read the fields back at fixed offsets. A blob is 4 leading bytes, a record whose length depends
 * on generation and options, a 24-byte info block and, with several temperatures, an extension.
 * Offsets stored in the extension count from its own start.
 */
#include <qdxsynth/byte_writer.hpp>
#include <qdxsynth/calibration_blob.hpp>
#include <qdxsynth/mz_axis.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using qdxsynth::readF64;
using qdxsynth::readU16;
using qdxsynth::readU32;
using Bytes = std::vector<std::uint8_t>;

qdxsynth::TofBlobConstants tof1() {
  qdxsynth::TofBlobConstants k;
  k.generation = 1;
  k.timeDelay = 12.5;
  k.timeBase = 0.1;
  k.c0 = 200.0;
  k.c1 = 312.25;
  k.c2 = 0.001;
  k.calibrationMode = 3;
  return k;
}

std::int32_t s32At(const Bytes& b, std::size_t at) { return static_cast<std::int32_t>(readU32(b, at)); }

// 68 = 4 + five doubles (40) + 24, so the info block starts at 44 and carries the calibration mode
// at its offset 4.
TEST(CalibrationBlob, PlainFirstGenerationIsTheWorkedExample) {
  const Bytes b = qdxsynth::tofBlob(tof1());
  ASSERT_EQ(b.size(), 68u);
  EXPECT_EQ(readU16(b, 0), 1);
  EXPECT_EQ(readU16(b, 2), 0);
  EXPECT_EQ(readF64(b, 4), 12.5);
  EXPECT_EQ(readF64(b, 12), 0.1);
  EXPECT_EQ(readF64(b, 20), 200.0);
  EXPECT_EQ(readF64(b, 28), 312.25);
  EXPECT_EQ(readF64(b, 36), 0.001);
  EXPECT_EQ(readU16(b, 44), 0xBFAC);
  EXPECT_EQ(readU16(b, 46), 0);
  EXPECT_EQ(s32At(b, 48), 3);
  EXPECT_EQ(s32At(b, 52), 0);
  EXPECT_EQ(Bytes(b.begin() + 56, b.end()), Bytes(12, 0));
}

// A reference blob ends its record with the four mode bytes. In the first generation they follow
// the five doubles at 44 and push the info block from 44 to 48.
TEST(CalibrationBlob, ReferenceBlobsCarryTheMeasurementModeLevelBeforeScanMode) {
  const Bytes b = qdxsynth::tofReferenceBlob(tof1(), {1, 2, 4, 3});
  ASSERT_EQ(b.size(), 4u + 44u + 24u);
  EXPECT_EQ(readU16(b, 0), 4);
  EXPECT_EQ(Bytes(b.begin() + 44, b.begin() + 48), (Bytes{1, 2, 4, 3}));
  EXPECT_EQ(s32At(b, 48 + 8), -1);

  auto k2 = tof1();
  k2.generation = 2;
  k2.c2 = 0.0;
  const Bytes r2 = qdxsynth::tofReferenceBlob(k2, {0, 1, 0, 0});
  ASSERT_EQ(r2.size(), 4u + 60u + 24u);
  EXPECT_EQ(readU16(r2, 0), 11);
  EXPECT_EQ(Bytes(r2.begin() + 60, r2.begin() + 64), (Bytes{0, 1, 0, 0}));
}

TEST(CalibrationBlob, TemperatureCompensatedLayouts) {
  auto one = tof1();
  one.temperature = qdxsynth::TemperatureCompensation{{25.5}, {}, 1};
  const Bytes b1 = qdxsynth::tofBlob(one);
  EXPECT_EQ(readU16(b1, 0), 3);
  ASSERT_EQ(b1.size(), 4u + 52u + 24u);  // one temperature: in the record, no extension
  EXPECT_EQ(s32At(b1, 44), 1);
  EXPECT_EQ(readF64(b1, 48), 25.5);

  auto three = tof1();
  three.temperature = qdxsynth::TemperatureCompensation{{25.0, 30.0, 35.0}, {}, 3};
  const Bytes b3 = qdxsynth::tofBlob(three);
  ASSERT_EQ(b3.size(), 4u + 52u + 24u + 44u);
  EXPECT_EQ(s32At(b3, 44), 1);  // mode 3 is stored as code 1
  // 4 + 52 + 24 = 80. The extension has a 20-byte head and three doubles, 44 bytes in all, and the
  // third temperature lies at 20 + 2 * 8.
  const std::size_t ext = 80;
  EXPECT_EQ(readU16(b3, ext), 0xCFA0);
  EXPECT_EQ(readU32(b3, ext + 4), 44u);
  EXPECT_EQ(s32At(b3, ext + 8), 3);
  EXPECT_EQ(readU32(b3, ext + 12), 20u);
  EXPECT_EQ(readU16(b3, ext + 16), 3);
  EXPECT_EQ(readF64(b3, ext + 20 + 16), 35.0);

  // The first temperature and the first correction factor go into the record. The extension has a
  // 28-byte head, then all three temperatures, then all three factors from 28 + 24 = 52.
  auto ref = three;
  ref.temperature->correctionFactors = {20.0, -6.0, 1.0};
  const Bytes r = qdxsynth::tofReferenceBlob(ref, {0, 1, 0, 0});
  EXPECT_EQ(readU16(r, 0), 2);
  EXPECT_EQ(readF64(r, 4 + 48), 25.0);
  EXPECT_EQ(readF64(r, 4 + 56), 20.0);
  const std::size_t refExt = 4 + 64 + 24;
  EXPECT_EQ(readU16(r, refExt), 0xCFA1);
  EXPECT_EQ(readU32(r, refExt + 4), 28u + 48u);
  EXPECT_EQ(readU32(r, refExt + 20), 28u + 24u);
  EXPECT_EQ(r.size(), refExt + 28 + 48);

  auto tof2 = tof1();
  tof2.generation = 2;
  tof2.c2 = 0.0;
  tof2.temperature = qdxsynth::TemperatureCompensation{{}, {}, 2};
  const Bytes none = qdxsynth::tofBlob(tof2);
  EXPECT_EQ(readU16(none, 0), 10);
  // The second generation stores mode 2 unchanged at this place, although compensationCode(2) is
  // 0.
  EXPECT_EQ(s32At(none, 4 + 56), 2);
  EXPECT_EQ(readU32(none, 4 + 60), 0u);
  EXPECT_EQ(readU16(none, 4 + 64), 0);
  tof2.temperature->temperatures = {24.0, 31.0};
  tof2.temperature->correctionFactors = {20.0, -6.0};
  const Bytes ref2 = qdxsynth::tofReferenceBlob(tof2, {1, 1, 0, 0});
  EXPECT_EQ(readU16(ref2, 0), 12);
  // Counted from byte 4: the temperatures start at 80, and two of them take 16 bytes, so the
  // factors start at 96.
  EXPECT_EQ(readU32(ref2, 4 + 68), 80u);
  EXPECT_EQ(readU32(ref2, 4 + 72), 96u);
  EXPECT_EQ(readF64(ref2, 4 + 96 + 8), -6.0);

  // Temperatures without factors are refused for a reference blob, while tofBlob accepted them
  // above.
  tof2.temperature->correctionFactors.clear();
  EXPECT_THROW(qdxsynth::tofReferenceBlob(tof2, {}), std::invalid_argument);
  EXPECT_EQ(qdxsynth::compensationCode(2), 0);
  EXPECT_EQ(qdxsynth::compensationCode(0), 255);
}

TEST(CalibrationBlob, FourierTransformRecord) {
  qdxsynth::FtmsBlobConstants k;
  k.calibrationMode = 4;
  k.alpha = 7.0;  // not stored for modes 0 and 4
  k.beta = -5.0;
  k.frequencyHigh = 1.0e8;
  k.size = 1000;
  k.frequencyLow = 5.0e4;
  k.frequencyWidth = 1.0e6;
  const Bytes b = qdxsynth::ftmsBlob(k);
  ASSERT_EQ(b.size(), 4u + 56u + 24u);
  EXPECT_EQ(readU16(b, 0), 0x101);
  EXPECT_EQ(s32At(b, 4), 4);
  EXPECT_EQ(readF64(b, 8), 0.0);
  EXPECT_EQ(readF64(b, 16), -5.0);
  EXPECT_EQ(readF64(b, 24), 1.0e8);
  EXPECT_EQ(s32At(b, 36), 1000);
  EXPECT_EQ(readF64(b, 44), 5.0e4);
  EXPECT_EQ(readF64(b, 52), 1.0e6);
  EXPECT_EQ(s32At(b, 64), 4);  // calibration mode in the info block
}

TEST(MzAxis, IndexAndMzAreInversesAndScalingShiftsEveryMz) {
  synthcommon::TofCalibration c;
  c.timebase = 0.1;
  c.coefficients.c0 = 200.0;
  c.coefficients.c1 = 1.0e12 / (2000.0 * 2000.0);
  c.coefficients.c2 = 0.02;
  c.delay = 10.0;
  const auto tof = qdxsynth::MzAxis::timeOfFlight(c, 1, false);
  qdxsynth::FtmsCalibration f;
  f.frequencyHigh = 1.0e8;
  f.beta = -3.0;
  f.frequencyLow = 5.0e4;
  f.frequencyWidth = 1.0e6;
  f.size = 500000;
  // The top frequency is 5.0e4 + 1.0e6 = 1.05e6, so index 0 lies near m/z 95.24, below the masses
  // tried here. The index rises with m/z because the frequency falls.
  const auto ftms = qdxsynth::MzAxis::fourierTransform(f);
  for (const auto* axis : {&tof, &ftms}) {
    // The scaled axis multiplies by 1 + 5.0e-6: the index that gave m/z 1500 now gives 1500.0075.
    const auto shifted = axis->scaled(5.0e-6);
    for (double mz : {150.0, 622.0289, 1500.0}) {
      const double index = axis->massToIndex(mz);
      EXPECT_NEAR(axis->indexToMass(index), mz, mz * 1e-12);
      EXPECT_NEAR(shifted.indexToMass(index), mz * (1.0 + 5.0e-6), mz * 1e-11);
      EXPECT_GT(axis->indexPerMz(mz), 0.0);
    }
  }
  // Index 0 of the frequency axis holds the highest frequency.
  EXPECT_NEAR(ftms.indexToMass(0.0), 1.0e8 / (1.05e6 - 3.0), 1e-9);
  // Same constants as the accepted axis above; just the generation changes from 1 to 2.
  auto second = c;
  EXPECT_THROW(qdxsynth::MzAxis::timeOfFlight(second, 2, false), std::invalid_argument);  // c2 != 0
}

}  // namespace
