/*
 * Checks the binary form of ramp transformators in both directions against blobs assembled by
 * hand. BlobBuilder and the two layout helpers supply expected bytes that don't depend on the
 * serializer, so an error made alike in writing and reading still shows. The tests then cover
 * round trips, the older type-1 layout, and three kinds of failure: bytes that can't be read,
 * readable bytes with values the model rejects, and objects the layout can't hold.
 */
#include <tims-calibration/transformator_blob.hpp>
#include <tims-calibration/transformators.hpp>

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace qarn::calibration::tims {
namespace {

using test::FakeLvrTransformator;
using test::FakeTransformator;
using test::thrownMessage;
using Bytes = std::vector<unsigned char>;

/// Builds blobs byte by byte, little-endian, independently of the streams the code uses.
struct BlobBuilder {
  Bytes bytes;

  BlobBuilder& raw(std::initializer_list<unsigned char> b) {
    bytes.insert(bytes.end(), b);
    return *this;
  }
  // Low byte first: 0x0102 becomes 02 01.
  BlobBuilder& u16(std::uint16_t v) {
    return raw({static_cast<unsigned char>(v & 0xff), static_cast<unsigned char>(v >> 8)});
  }
  BlobBuilder& f64(double v) {
    auto const bits = std::bit_cast<std::uint64_t>(v);
    // Shifting the integer value, instead of copying memory, gives the same byte order on any
    // host.
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    return *this;
  }
};

/// A type-2 blob: ramp, transit time, degree, coefficients.
Bytes type2(std::uint16_t ndelay, std::uint16_t ncycles, double vstart, double vend, double tt,
            std::vector<double> const& c = {0.2, 300, 100, 2000}, std::uint16_t degree = 1) {
  BlobBuilder b;
  // Offsets: signature and type 0, ndelay 4, ncycles 6, vstart 8, vend 16, transit time 24, degree
  // 32, coefficients from 34. With four coefficients that makes 34 + 32 = 66 bytes.
  b.raw({'T', 'C', 'A', 2}).u16(ndelay).u16(ncycles).f64(vstart).f64(vend).f64(tt).u16(degree);
  for (double x : c) b.f64(x);
  return b.bytes;
}

/// A type-1 blob: the ramp as reference voltage a with start and end differences.
Bytes type1(std::uint16_t ndelay, std::uint16_t ncycles, double a, double b, double c, double tt,
            std::vector<double> const& coefficients = {0.2, 300, 100, 2000}, std::uint16_t degree = 1) {
  BlobBuilder out;
  // One more double than type 2 moves the transit time to 32, the degree to 40 and the
  // coefficients to 42, for 74 bytes in all.
  out.raw({'T', 'C', 'A', 1}).u16(ndelay).u16(ncycles).f64(a).f64(b).f64(c).f64(tt).u16(degree);
  for (double x : coefficients) out.f64(x);
  return out.bytes;
}

TEST(TransformatorBlob, WritesTheFixedLittleEndianLayout) {
  auto const t = makeLvrTransformatorLinear(LinearVoltageRamp(0, 100, 240.0, 40.0), 0, 0.2, 300, 100, 2000);
  Bytes const blob = serializeToBlob(*t);
  ASSERT_EQ(blob.size(), 66u);
  // The last four bytes are ndelay 0 and ncycles 100 (0x64), each low byte first.
  EXPECT_EQ(Bytes(blob.begin(), blob.begin() + 8), (Bytes{0x54, 0x43, 0x41, 0x02, 0x00, 0x00, 0x64, 0x00}));
  EXPECT_EQ(blob, type2(0, 100, 240.0, 40.0, 0.0));

  // Multi-byte counts show their byte order.
  auto const wide =
      makeLvrTransformatorLinear(LinearVoltageRamp(0x0102, 0xfe01, -240.0, -40.0), -1.5, 0.2, 300, 100, 2000);
  EXPECT_EQ(serializeToBlob(*wide), type2(0x0102, 0xfe01, -240.0, -40.0, -1.5));
}

TEST(TransformatorBlob, RoundTripsCompareEqualAndRewriteByteIdentically) {
  struct Case {
    LinearVoltageRamp ramp;
    double tt;
    std::vector<double> c;
  };
  // The cases take in both polarities, a negative transit time, counts at the 16-bit limit of
  // 65535 and very small doubles.
  Case const cases[] = {
      {LinearVoltageRamp(0, 100, 240.0, 40.0), 0.0, {0.2, 300, 100, 2000}},
      {LinearVoltageRamp(0, 100, -240.0, -40.0), 2.5, {0.2, 300, 100, 2000}},
      {LinearVoltageRamp(17, 927, 201.123456789, 33.3), -0.1, {-0.05, 123.456, 12.5, 2400}},
      {LinearVoltageRamp(65535, 65535, -1e-3, -1e-4), 1e-300, {1e-9, 1e-7, 1e-5, 1e-3}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(toString(c.ramp));
    auto const t = makeLvrTransformator(c.ramp, c.tt, c.c);
    Bytes const blob = serializeToBlob(*t);
    auto const back = deserializeFromBlob(blob);
    ASSERT_EQ(back->getStrategy(), 2);
    EXPECT_TRUE(*back == *t);
    // Comparing bytes is stricter than operator==, which can't tell 0.0 from -0.0.
    EXPECT_EQ(serializeToBlob(*back), blob);
    // A separately built model with the same values must give the same bytes, so nothing specific
    // to one object may reach the blob.
    EXPECT_EQ(serializeToBlob(*makeLvrTransformator(c.ramp, c.tt, c.c)), blob);
  }
}

TEST(TransformatorBlob, EveryBitOfADoubleReachesTheBytes) {
  LinearVoltageRamp const ramp(0, 100, 240.0, 40.0);
  Bytes const a = serializeToBlob(*makeLvrTransformatorLinear(ramp, 2.5, 0.2, 300, 100, 2000));
  // nextafter moves 2.5 by one unit in the last place. The lowest mantissa byte of 2.5 is 0, so it
  // becomes 1 without a carry and a single byte differs.
  Bytes const b = serializeToBlob(*makeLvrTransformatorLinear(ramp, std::nextafter(2.5, 3.0), 0.2, 300, 100, 2000));
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The transit time starts at 4 + 2 + 2 + 8 + 8 = 24, and its lowest byte comes first.
    if (i == 24) {
      EXPECT_NE(a[i], b[i]) << "lowest byte of the transit time";
    } else {
      EXPECT_EQ(a[i], b[i]) << i;
    }
  }
  // A NaN coefficient keeps its bits through the round trip, though it never compares equal.
  double const nan = std::bit_cast<double>(std::uint64_t{0x7ff8000000abcdefULL});
  // The NaN goes into c0, which the model accepts; a NaN vmax is refused, as a later test shows.
  auto const t = makeLvrTransformatorLinear(ramp, 0, nan, 300, 100, 2000);
  Bytes const blob = serializeToBlob(*t);
  EXPECT_EQ(blob, type2(0, 100, 240.0, 40.0, 0, {nan, 300, 100, 2000}));
  auto const back = deserializeFromBlob(blob);
  EXPECT_FALSE(*back == *t);
  // Since operator== fails on NaN, only the bytes can show that its payload survived.
  EXPECT_EQ(serializeToBlob(*back), blob);
}

TEST(TransformatorBlob, ReadsTheReferenceVoltageLayoutAndIgnoresTrailingBytes) {
  // The voltages are differences from the reference: 250 - 10 = 240 at the start and 250 - 210 =
  // 40 at the end.
  auto const t = deserializeFromBlob(type1(3, 200, 250.0, 10.0, 210.0, 1.25, {-0.1, 250, 40, 900}));
  auto const& lvr = asLinearVoltageRampBased(*t);
  EXPECT_EQ(lvr.getVoltageRamp(), LinearVoltageRamp(3, 200, 240.0, 40.0));
  EXPECT_EQ(lvr.getTransitTime(), 1.25);
  EXPECT_EQ(lvr.getCoefficients(), (std::vector<double>{-0.1, 250, 40, 900}));
  // It is written back in the current layout.
  EXPECT_EQ(serializeToBlob(*t), type2(3, 200, 240.0, 40.0, 1.25, {-0.1, 250, 40, 900}));

  // The loop takes each blob by value so that it can be lengthened after the plain version has
  // been read.
  for (Bytes blob : {type1(0, 100, 250.0, 10.0, 210.0, 0), type2(0, 100, 240.0, 40.0, 0)}) {
    auto const plain = deserializeFromBlob(blob);
    blob.insert(blob.end(), {0xde, 0xad, 0xbe, 0xef});
    EXPECT_TRUE(*deserializeFromBlob(blob) == *plain);
  }
}

TEST(TransformatorBlob, UnreadableBytesFailAsCantInterpretBlob) {
  std::string const shortRead = "binaryio error: Trying to read ";
  // The blob is 34 bytes long and holds no coefficients. The expected degree message therefore
  // proves that the degree is checked before they are read; otherwise a short read would be
  // reported.
  Bytes degree2 = type2(0, 100, 240, 40, 0, {}, 2);  // ends right after the degree
  Bytes cut = type2(0, 100, 240, 40, 0);
  // The coefficients start at 34, 42, 50 and 58. With 60 bytes the last one has only two of its
  // eight, so the read at offset 58 fails.
  cut.resize(60);
  Bytes cut1 = type1(0, 100, 250, 10, 210, 0);
  // One byte short of the full 74; the last coefficient starts at 42 + 3 * 8 = 66.
  cut1.resize(73);
  struct Case {
    char const* what;
    Bytes blob;
    std::string message;
  };
  // The first read takes signature and type together as 4 bytes, so a three-byte blob fails as a
  // short read even when its signature is wrong. The type is judged before anything behind it is
  // read: a bare four-byte blob of type 3 reports the type, while one of type 2 fails at offset 4.
  Case const cases[] = {
      {"empty", {}, "Empty blob."},
      {"one byte", {'T'}, shortRead + "4 bytes from buffer of size 1 at offset 0: Binary position out of bounds"},
      {"signature only",
       {'T', 'C', 'A'},
       shortRead + "4 bytes from buffer of size 3 at offset 0: Binary position out of bounds"},
      {"bad signature", {'T', 'C', 'B', 2}, "Missing signature 'TCA'."},
      {"bad signature, short",
       {'X', 'C', 'A'},
       shortRead + "4 bytes from buffer of size 3 at offset 0: Binary position out of bounds"},
      {"type 3", {'T', 'C', 'A', 3}, std::string("Unknown transformator type \x03")},
      // The type byte 0 ends the C text of the message.
      {"type 0", {'T', 'C', 'A', 0}, "Unknown transformator type "},
      {"type '2' as text", {'T', 'C', 'A', '2'}, "Unknown transformator type 2"},
      {"signature and type only",
       {'T', 'C', 'A', 2},
       shortRead + "2 bytes from buffer of size 4 at offset 4: Binary position out of bounds"},
      {"cut inside the coefficients", cut,
       shortRead + "8 bytes from buffer of size 60 at offset 58: Binary position out of bounds"},
      {"type 1 cut in the last coefficient", cut1,
       shortRead + "8 bytes from buffer of size 73 at offset 66: Binary position out of bounds"},
      {"degree 2 before the coefficients", degree2, "LVR: unsupported degree != 1."},
      {"degree 0", type1(0, 100, 250, 10, 210, 0, {0.2, 300, 100, 2000}, 0), "LVR: unsupported degree != 1."},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    std::string const m = thrownMessage<CantInterpretBlobError>([&] { deserializeFromBlob(c.blob); });
    EXPECT_EQ(m, c.message);
  }
}

TEST(TransformatorBlob, InvalidContentFailsWithTheModelsOwnErrors) {
  struct Case {
    char const* what;
    Bytes blob;
    char const* message;
  };
  // These blobs have full length and a known layout, so the failure comes from the values. The
  // flat type-1 ramp has 250 - 10 = 240 at both ends. NaN compares false with everything, and a
  // NaN vmax ends up with the ordering message.
  Case const cases[] = {
      {"ramp crosses zero", type2(0, 100, 5.0, -5.0, 0), "Voltage ramp has zero crossing (not allowed)."},
      {"no cycles", type2(0, 0, 240.0, 40.0, 0), "ncycles must be > 0."},
      {"flat type-1 ramp", type1(0, 100, 250, 10, 10, 0), "Vend must be != Vstart."},
      {"vmin above vmax", type2(0, 100, 240.0, 40.0, 0, {0.2, 300, 2000, 100}), "vmax must be larger than vmin."},
      {"c1 zero", type2(0, 100, 240.0, 40.0, 0, {0.2, 0, 100, 2000}), "c1, vmin and vmax must be strictly positive."},
      {"NaN vmax", type2(0, 100, 240.0, 40.0, 0, {0.2, 300, 100, std::numeric_limits<double>::quiet_NaN()}),
       "vmax must be larger than vmin."},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      deserializeFromBlob(c.blob);
      ADD_FAILURE() << "no exception";
    } catch (CantInterpretBlobError const& e) {
      ADD_FAILURE() << "CantInterpretBlobError " << e.what();
    } catch (std::invalid_argument const& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(TransformatorBlob, WritingRefusesWhatTheLayoutCannotHold) {
  auto const s1 = makeScanNumberLinearTransformator(1.6, -0.01);
  EXPECT_EQ(thrownMessage<std::invalid_argument>([&] { serializeToBlob(*s1); }),
            "No serialization support for this transformator type.");
  EXPECT_EQ(thrownMessage<std::invalid_argument>([&] { serializeToBlob(FakeTransformator(3)); }),
            "Unknown transformator type.");
  // Reporting strategy 2 isn't enough; the writer also needs the ramp interface.
  EXPECT_THROW(serializeToBlob(FakeTransformator(2)), std::bad_cast);
  LinearVoltageRamp const ramp(0, 100, 240.0, 40.0);
  EXPECT_EQ(thrownMessage<std::runtime_error>([&] { serializeToBlob(FakeLvrTransformator(2, ramp)); }),
            "LVR: Can't serialize degrees other than 1.");
  // With degree 1 the same fake is written like a real model, so the refusal above comes from the
  // degree alone.
  EXPECT_EQ(serializeToBlob(FakeLvrTransformator(1, ramp)), type2(0, 100, 240.0, 40.0, 0));

  struct Counts {
    int ndelay;
    int ncycles;
  };
  // 65536 is the first count that no longer fits 16 bits and would wrap to 0 if it were cut.
  for (Counts c : {Counts{70000, 100}, Counts{0, 65536}, Counts{65536, 65536}}) {
    auto const t =
        makeLvrTransformatorLinear(LinearVoltageRamp(c.ndelay, c.ncycles, 240.0, 40.0), 0, 0.2, 300, 100, 2000);
    // The model is built outside the lambda: such counts are valid for a ramp, and it is writing
    // that refuses them.
    EXPECT_EQ(thrownMessage<std::runtime_error>([&] { serializeToBlob(*t); }), "Range overflow.") << c.ndelay;
  }
}

}  // namespace
}  // namespace qarn::calibration::tims
