// The blob reader that derives a spectrum's calibration from the one read before it: every blob,
// read after another, gives the transformation (to the bits of its masses and of its stored form)
// or the error that reading it alone gives.

#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/serialization/legacy_blob.hpp>
#include <calibration-core/serialization/qdx_blob_reader.hpp>

#include <gtest/gtest.h>

#include <boost/pointer_cast.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

using namespace qarn::calibration;
using Bytes = std::vector<unsigned char>;

namespace {

/// The fields of a type-3 blob as the writer lays them out.
struct Type3 {
  double delay = 2000.0;
  double base = 0.25;
  double c0 = 150.0;
  double c1 = 4e5;
  double c2 = 0.011;
  std::int32_t code = 1;
  double recordTemperature = 25.0;
  bool info = true;
  std::int32_t calibMode = -1;
  std::int32_t nested = 0;
  /// The temperature extension (none when empty and `extension` is false).
  bool extension = true;
  std::int32_t extensionMode = 3;
  std::vector<double> temperatures = {25.0, 31.5};

  Bytes bytes() const {
    Bytes b;
    auto put = [&b](std::uint64_t v, int width) {
      // Bytes past the eighth are zero (a 64-bit value shifted by 64 or more bits is undefined).
      for (int i = 0; i < width; ++i) b.push_back(i < 8 ? static_cast<unsigned char>(v >> (8 * i)) : 0);
    };
    auto f64 = [&](double v) { put(std::bit_cast<std::uint64_t>(v), 8); };
    put(3, 2);
    put(0, 2);
    for (double v : {delay, base, c0, c1, c2}) f64(v);
    put(std::bit_cast<std::uint32_t>(code), 4);
    f64(recordTemperature);
    if (!info) return b;
    put(0xBFAC, 2);
    put(0, 2);
    put(std::bit_cast<std::uint32_t>(calibMode), 4);
    put(std::bit_cast<std::uint32_t>(nested), 4);
    put(0, 12);
    if (!extension) return b;
    put(0xCFA0, 2);
    put(0, 2);
    put(20 + 8 * temperatures.size(), 4);
    put(std::bit_cast<std::uint32_t>(extensionMode), 4);
    put(20, 4);
    put(temperatures.size(), 2);
    put(0, 2);
    for (double t : temperatures) f64(t);
    return b;
  }
};

std::string errorOf(std::function<void()> const& read) {
  try {
    read();
  } catch (std::exception const& e) {
    return e.what();
  }
  return "<no exception>";
}

ICalibrationConstantsFunctionalTemperatureCompensationPtr compensation(ICalibrationTransformator const& t) {
  return boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTemperatureCompensation>(t.GetFunctionalConstants());
}

std::vector<std::uint64_t> bitsOf(std::vector<double> const& values) {
  std::vector<std::uint64_t> bits;
  for (double v : values) bits.push_back(std::bit_cast<std::uint64_t>(v));
  return bits;
}

/// `derived` is what a full read of its blob gives: the model class, the stored form, the constants
/// the stored form leaves out and the bits of the masses.
void expectSameAsFullRead(ICalibrationTransformatorPtr const& derived, Bytes const& blob) {
  ICalibrationTransformatorPtr const full = deserializeFromQdxBlob(blob);
  ASSERT_TRUE(derived);
  ASSERT_TRUE(full);
  EXPECT_EQ(typeid(*derived), typeid(*full));
  EXPECT_EQ(serializeToQdxBlob(*derived), serializeToQdxBlob(*full));
  EXPECT_EQ(derived->GetFunctionalConstants()->ToString(), full->GetFunctionalConstants()->ToString());
  EXPECT_EQ(derived->GetPhysicalConstants()->ToString(), full->GetPhysicalConstants()->ToString());
  EXPECT_EQ(derived->GetCalibMode(), full->GetCalibMode());
  EXPECT_EQ(derived->GetStrategyID(), full->GetStrategyID());
  EXPECT_EQ(derived->GetIndexOffset(), full->GetIndexOffset());
  EXPECT_EQ(bool(derived->GetMeasurementModeInfo()), bool(full->GetMeasurementModeInfo()));
  auto const d = compensation(*derived);
  auto const f = compensation(*full);
  ASSERT_TRUE(d && f);
  EXPECT_EQ(bitsOf(d->GetTemperatures()), bitsOf(f->GetTemperatures()));
  EXPECT_EQ(bitsOf(d->GetCorrectionFactors()), bitsOf(f->GetCorrectionFactors()));
  EXPECT_EQ(d->GetCompensationMode(), f->GetCompensationMode());
  std::vector<double> const indices = {0.0, 1.0, 17.25, 5000.0, 123456.5, 399999.0};
  std::vector<double> a = indices;
  std::vector<double> b = indices;
  derived->DIndexToMass(a);
  full->DIndexToMass(b);
  EXPECT_EQ(bitsOf(a), bitsOf(b));
}

struct Variant {
  const char* name;
  std::function<void(Type3&)> change;
};

// Blobs that differ from the base in one field each: the numbers a derived read takes over, and the
// layout fields that make it read in full.
std::vector<Variant> const kVariants = {
    {"nothing", [](Type3&) {}},
    {"time delay", [](Type3& b) { b.delay = 1999.5; }},
    {"time base", [](Type3& b) { b.base = 0.125; }},
    {"c0", [](Type3& b) { b.c0 = -12.0; }},
    {"c1", [](Type3& b) { b.c1 = 4.0000001e5; }},
    {"c2", [](Type3& b) { b.c2 = 0.0125; }},
    {"c2 of 0 (the linear model)", [](Type3& b) { b.c2 = 0.0; }},
    {"c2 of -0", [](Type3& b) { b.c2 = -0.0; }},
    {"record temperature", [](Type3& b) { b.recordTemperature = 26.0; }},
    {"first temperature", [](Type3& b) { b.temperatures[0] = 24.75; }},
    {"second temperature", [](Type3& b) { b.temperatures[1] = -3.0; }},
    {"all numbers", [](Type3& b) {
       b.delay = 2001.0;
       b.base = 0.5;
       b.c0 = 149.0;
       b.c1 = 3.9e5;
       b.c2 = 0.02;
       b.recordTemperature = 20.0;
       b.temperatures = {30.0, 30.5};
     }},
    {"compensation code", [](Type3& b) { b.code = 0; }},
    {"calibration mode", [](Type3& b) { b.calibMode = 3; }},
    {"nested calibration mode", [](Type3& b) { b.nested = 2; }},
    {"extension mode", [](Type3& b) { b.extensionMode = 2; }},
    {"temperature count", [](Type3& b) { b.temperatures = {25.0, 31.5, 40.0}; }},
    {"no temperatures in the extension", [](Type3& b) { b.temperatures.clear(); }},
    {"no temperature extension", [](Type3& b) { b.extension = false; }},
    {"no info block", [](Type3& b) { b.info = false; }},
};

}  // namespace

TEST(QdxBlobReader, EachBlobReadsAsAloneAfterAnyOther) {
  for (Variant const& first : kVariants) {
    for (Variant const& second : kVariants) {
      SCOPED_TRACE(std::string(first.name) + ", then " + second.name);
      Type3 a;
      first.change(a);
      Type3 b;
      second.change(b);
      QdxBlobReader reader;
      expectSameAsFullRead(reader.read(a.bytes()), a.bytes());
      expectSameAsFullRead(reader.read(b.bytes()), b.bytes());
      // And back: the base the second one left (itself or the first) serves the first again.
      expectSameAsFullRead(reader.read(a.bytes()), a.bytes());
    }
  }
}

TEST(QdxBlobReader, BasesWithoutExtensionTakeTheRecordTemperature) {
  for (bool info : {false, true}) {
    SCOPED_TRACE(info ? "info block" : "record alone");
    Type3 a;
    a.info = info;
    a.extension = false;
    Type3 b = a;
    b.recordTemperature = 19.5;
    b.c1 = 4.1e5;
    QdxBlobReader reader;
    reader.read(a.bytes());
    ICalibrationTransformatorPtr const t = reader.read(b.bytes());
    expectSameAsFullRead(t, b.bytes());
    EXPECT_EQ(compensation(*t)->GetTemperatures(), std::vector<double>{19.5});
  }
}

TEST(QdxBlobReader, ResultsShareNothing) {
  Type3 a;
  Type3 b;
  b.c0 = 151.0;
  b.temperatures = {27.0, 28.0};
  QdxBlobReader reader;
  ICalibrationTransformatorPtr const first = reader.read(a.bytes());
  ICalibrationTransformatorPtr const second = reader.read(b.bytes());
  // Changing one result changes neither the other nor what the reader derives next.
  second->SetCalibMode(7);
  compensation(*second)->SetTemperatures({0.0});
  expectSameAsFullRead(first, a.bytes());
  expectSameAsFullRead(reader.read(b.bytes()), b.bytes());
  expectSameAsFullRead(reader.read(a.bytes()), a.bytes());
}

TEST(QdxBlobReader, DamagedBlobsFailAsAlone) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  double const inf = std::numeric_limits<double>::infinity();
  std::vector<Variant> const damaged = {
      {"time delay NaN", [nan](Type3& b) { b.delay = nan; }},
      {"time base infinite", [inf](Type3& b) { b.base = inf; }},
      {"c0 NaN", [nan](Type3& b) { b.c0 = nan; }},
      {"c1 of 0", [](Type3& b) { b.c1 = 0.0; }},
      {"c1 infinite", [inf](Type3& b) { b.c1 = -inf; }},
      {"c2 NaN", [nan](Type3& b) { b.c2 = nan; }},
      {"record temperature NaN without extension", [nan](Type3& b) {
         b.extension = false;
         b.recordTemperature = nan;
       }},
      {"extension temperature infinite", [inf](Type3& b) { b.temperatures[1] = inf; }},
      {"extension mode unknown", [](Type3& b) { b.extensionMode = 9; }},
  };
  for (Variant const& v : damaged) {
    SCOPED_TRACE(v.name);
    Type3 base;
    Type3 bad;
    v.change(bad);
    Bytes const blob = bad.bytes();
    std::string const alone = errorOf([&] { deserializeFromQdxBlob(blob); });
    ASSERT_NE(alone, "<no exception>");
    QdxBlobReader reader;
    reader.read(base.bytes());
    EXPECT_EQ(errorOf([&] { reader.read(blob); }), alone);
    // The reader still derives the good ones.
    expectSameAsFullRead(reader.read(base.bytes()), base.bytes());
  }
  // Cut blobs and a broken magic number differ from the base in their layout.
  Type3 base;
  Bytes const good = base.bytes();
  std::vector<Bytes> broken = {Bytes(good.begin(), good.end() - 1), Bytes(good.begin(), good.begin() + 90), good};
  broken[2][80] = 0xA1;
  for (Bytes const& blob : broken) {
    std::string const alone = errorOf([&] { deserializeFromQdxBlob(blob); });
    ASSERT_NE(alone, "<no exception>");
    QdxBlobReader reader;
    reader.read(good);
    EXPECT_EQ(errorOf([&] { reader.read(blob); }), alone);
  }
}

TEST(QdxBlobReader, OtherBlobsReadInFull) {
  // An empty blob and an unknown type make no transformation; other types read as alone, and a
  // type-3 blob after them is read as alone too.
  QdxBlobReader reader;
  EXPECT_FALSE(reader.read(Bytes{}));
  EXPECT_FALSE(reader.read(Bytes{5, 0, 0, 0}));
  Type3 a;
  Bytes plain = a.bytes();
  plain[0] = 1;  // a plain TOF1 record of the same numbers: 40 bytes, then the code and temperature
  plain.erase(plain.begin() + 44, plain.begin() + 56);
  plain.resize(4 + 40 + 24);
  ICalibrationTransformatorPtr const t = reader.read(plain);
  ASSERT_TRUE(t);
  EXPECT_EQ(serializeToQdxBlob(*t), serializeToQdxBlob(*deserializeFromQdxBlob(plain)));
  expectSameAsFullRead(reader.read(a.bytes()), a.bytes());
}
