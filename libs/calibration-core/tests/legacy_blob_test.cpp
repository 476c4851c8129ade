// The legacy calibration blob: byte-exact blobs of the form's examples, the reader's edge cases and
// errors, offsets that a 32-bit position would wrap, temperature extensions on constants that
// cannot take them, counts beyond the 16-bit fields, the PSD argument range, and allocations that
// stay within what a hostile blob holds.

#include "allocation_probe.hpp"
#include "calibration_test_support.hpp"
#include "decorator_test_support.hpp"
#include "model_test_support.hpp"

#include <calibration-core/factories/linear_constants_factory.hpp>
#include <calibration-core/factories/measurement_mode_info_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/serialization/legacy_blob.hpp>
#include <calibration-core/serialization/transformation_text.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/ftms/calibration_transformator_ftms04.hpp>
#include <calibration-core/transformation/psd/calibration_transformator_psd.hpp>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <bit>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using Bytes = std::vector<unsigned char>;

namespace {

std::string const kReadError = "ReadAndThrow: fileAccess.Read(pBuffer, Bytes) is false: CVXQBaseException::READ_NUMBER_OF_BYTES";

/// Little-endian fields appended one after the other.
struct Blob {
  Bytes bytes;
  Blob& u8(unsigned v) {
    bytes.push_back(static_cast<unsigned char>(v));
    return *this;
  }
  Blob& u16(unsigned v) { return put(v, 2); }
  Blob& u32(std::uint32_t v) { return put(v, 4); }
  Blob& i32(std::int32_t v) { return put(std::bit_cast<std::uint32_t>(v), 4); }
  Blob& f64(double v) { return put(std::bit_cast<std::uint64_t>(v), 8); }
  Blob& zeros(std::size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
  Blob& tof(double delay = 2000.0, double base = 0.25, double c0 = 150.0, double c1 = 4e5, double c2 = 0.0) {
    return f64(delay).f64(base).f64(c0).f64(c1).f64(c2);
  }
  Blob& info(int calibMode, int nested) { return u16(0xBFAC).u16(0).i32(calibMode).i32(nested).zeros(12); }
  Blob& put(std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    return *this;
  }
};

ModelPtr tof(int calibMode = -1) {
  ModelPtr t = boost::make_shared<CalibrationTransformatorTOFLinear>(tof1Linear(150.0, 4e5, 0.0, instrumentGrid()));
  t->SetCalibMode(calibMode);
  return t;
}

ICalibrationTransformatorPtr compensated(std::vector<double> const& temperatures, int mode) {
  auto constants = createCalibrationConstantsFunctionalTOF1TemperatureCompensation(150.0, 4e5, 0.0, temperatures, mode);
  return ICalibrationTransformatorPtr(
      createTransformator(ICalibrationConstantsFunctionalPtr(constants.release()), physical(instrumentGrid())).release());
}

std::string readError(Bytes const& blob) {
  try {
    deserializeFromQdxBlob(blob);
  } catch (std::exception const& e) {
    return e.what();
  }
  return "<no exception>";
}

int compensationMode(ICalibrationTransformator const& t) {
  return boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTemperatureCompensation>(t.GetFunctionalConstants())
      ->GetCompensationMode();
}

}  // namespace

TEST(LegacyBlob, ByteExactBlobsOfTheFormsExamples) {
  // First-generation TOF, calibration mode 3, no decorator: header, record, info block.
  EXPECT_EQ(serializeToQdxBlob(*tof(3)), Blob().u16(1).u16(0).tof().info(3, 0).bytes);
  // As a reference blob: type 4, the tail in the order polarity, acquisition, MS/MS level, scan.
  Bytes const reference = serializeToQdxBlob(*tof(3), 1, 2, 3, 4);
  EXPECT_EQ(reference, Blob().u16(4).u16(0).tof().u8(1).u8(2).u8(4).u8(3).info(3, -1).bytes);
  // One temperature: type 3 with it in the record, no extension; three: all in the extension (44).
  EXPECT_EQ(serializeToQdxBlob(*compensated({25.5}, 2)), Blob().u16(3).u16(0).tof().i32(0).f64(25.5).info(-1, 0).bytes);
  Bytes const three = serializeToQdxBlob(*compensated({25.0, 26.0, 27.0}, 3));
  EXPECT_EQ(three, Blob().u16(3).u16(0).tof().i32(1).f64(25.0).info(-1, 0).u16(0xCFA0).u16(0).u32(44).i32(3).u32(20).u16(3).u16(0)
                       .f64(25.0).f64(26.0).f64(27.0).bytes);
  // Mode 3 is stored as code 1; the one-temperature record reads it back as mode 1.
  EXPECT_EQ(compensationMode(*deserializeFromQdxBlob(serializeToQdxBlob(*compensated({25.5}, 3)))), 1);
  // A temperature-compensated TOF2 without temperatures: offset 0 and count 0.
  auto tof2 = createCalibrationConstantsFunctionalTOF2TemperatureCompensation(150.0, 4e5, 1e-3, 0.0, 0.0, std::vector<double>{});
  ModelPtr const compensated2(createTransformator(ICalibrationConstantsFunctionalPtr(tof2.release()), physical(instrumentGrid())).release());
  EXPECT_EQ(serializeToQdxBlob(*compensated2),
            Blob().u16(10).u16(0).tof(2000.0, 0.25, 150.0, 4e5, 1e-3).f64(0).f64(0).i32(2).u32(0).u16(0).u16(0).info(-1, 0).bytes);

  // PSD with three SPC and three OCP values: offsets 0, 104, 128, counts 0, 3, 3, 48 bytes behind.
  ICalibrationTransformatorPtr const psd = createCalibrationTransformatorPSD(
      tof(), createCalibrationPolynomialPSDFAST({1, 2, 3}, {4, 5, 6}, 2000.0, 1.0, 900.0, 1000.0, 12.9, -3.7));
  Bytes block;
  dynamic_cast<ICalibrationSerializationTransformators const&>(*psd).SerializeToBlob(block);
  EXPECT_EQ(block, Blob().tof().f64(2000.0).f64(1.0).f64(900.0).f64(1000.0).i32(12).i32(-3).i32(2).u32(0).u32(104).u32(128).u16(0).u16(3)
                       .u16(3).u16(0).f64(1).f64(2).f64(3).f64(4).f64(5).f64(6).bytes);

  // ZELT1: the physical constants with c0 0, c1 1, c2 0; the coefficient offset 104 and the count.
  ICalibrationPolynomialZELT1Ptr const z1 = instrumentZelt1Polynomial(true);
  ICalibrationTransformatorPtr const zelt1 = createCalibrationTransformatorZELT1(z1, tof());
  Bytes const zeltBlob = serializeToQdxBlob(*zelt1);
  EXPECT_EQ(zeltBlob, Blob().u16(7).u16(0).tof(2000.0, 0.25, 0.0, 1.0, 0.0).f64(800).f64(5000).f64(50000).f64(600).f64(10).f64(10)
                          .i32(12040).i32(192040).u8(1).u8(0).u32(104).u16(5).f64(0).f64(0).f64(0).f64(1e-5).f64(1.2e-6).info(0, 0).bytes);

  // ZELT2: global polynomial at 100, the parents behind it, then the VC0 coefficients.
  ICalibrationPolynomialZELT2Ptr const z2 = instrumentZelt2Polynomial(true);
  z2->SetVC0Coeffs({0.5});
  ICalibrationTransformatorPtr const zelt2 = createCalibrationTransformatorZELT2(z2, tof());
  auto polynomialRecord = [](Blob& b, double pm, double lo, double hi, std::vector<double> const& c) {
    b.f64(pm).f64(lo).f64(hi).u16(0).u16(static_cast<unsigned>(c.size())).u32(32);
    for (double v : c) b.f64(v);
  };
  Blob expected;
  expected.u16(8).u16(0).tof(2000.0, 0.25, 0.0, 1.0, 0.0).f64(1000).f64(5).f64(5).i32(0).i32(0).i32(0).i32(200000).u8(1).zeros(3)
      .u16(2).u16(1).u32(100).u32(132 + 16).u32(132 + 16 + 32 + 24 + 32 + 24);
  polynomialRecord(expected, 1000, 0, 1e5, {0.001, 1.00002});
  polynomialRecord(expected, 500, 1, 60, {150, 900, 0.05});
  polynomialRecord(expected, 1500, 1, 60, {160, 905, 0.04});
  expected.f64(0.5).info(0, 0);
  EXPECT_EQ(serializeToQdxBlob(*zelt2), expected.bytes);

  // HPC over TOF1: extension kind 1, the HPC block behind the record with its coefficients.
  auto const hpc = createCalibrationTransformatorHPC(tof(3), createCalibrationPolynomialHPC({1e-4, 2e-6}, 12.5, -0.25, 100, 2500));
  hpc->SetUseHPC(false);
  EXPECT_EQ(serializeToQdxBlob(*hpc),
            Blob().u16(1).u16(1).tof().f64(12.5).f64(-0.25).f64(100).f64(2500).u8(0).u8(0).u16(2).u32(40).f64(1e-4).f64(2e-6).info(3, 0).bytes);
}

TEST(LegacyBlob, ReaderEdgeCases) {
  EXPECT_FALSE(deserializeFromQdxBlob({}));
  for (Bytes const& b : {Bytes{1}, Bytes{1, 0}, Bytes{1, 0, 0}}) EXPECT_EQ(readError(b), kReadError);
  for (unsigned type : {0u, 5u, 0x102u, 0xFFFFu}) {
    EXPECT_FALSE(deserializeFromQdxBlob(Blob().u16(type).u16(7).zeros(8).bytes)) << type;
  }

  // A 44-byte type-1 blob has no extension; one to 23 more bytes cannot be read; 24 without magic.
  Bytes const plain = Blob().u16(1).u16(0).tof().bytes;
  ICalibrationTransformatorPtr const t = deserializeFromQdxBlob(plain);
  EXPECT_EQ(typeid(*t), typeid(CalibrationTransformatorTOFLinear));
  EXPECT_EQ(t->GetCalibMode(), -1);
  for (std::size_t extra : {1u, 12u, 23u}) EXPECT_EQ(readError(Blob{plain}.zeros(extra).bytes), kReadError) << extra;
  EXPECT_EQ(readError(Blob{plain}.zeros(24).bytes), "qarn::calibration::DeserializeExtension: invalid serialization: id unknown");

  // Codes of the TOF1 correction record: 0 mode 2, 1 mode 1, anything else mode 0.
  for (auto [code, mode] : {std::pair{0, 2}, std::pair{1, 1}, std::pair{255, 0}, std::pair{-7, 0}}) {
    EXPECT_EQ(compensationMode(*deserializeFromQdxBlob(Blob().u16(3).u16(0).tof().i32(code).f64(25).bytes)), mode) << code;
  }
  // A tail of 1, 2, 3, 4: polarity 1, acquisition 2, MS/MS level 3, scan mode 4.
  IMeasurementModeInfoPtr const info = deserializeFromQdxBlob(Blob().u16(4).u16(0).tof().u8(1).u8(2).u8(3).u8(4).bytes)->GetMeasurementModeInfo();
  EXPECT_EQ(info->GetPolarity(), 1);
  EXPECT_EQ(info->GetAcquisitionMode(), 2);
  EXPECT_EQ(info->GetMSMSLevel(), 3);
  EXPECT_EQ(info->GetScanMode(), 4);

  // Arrays: a count with offset 0 reads nothing; an array past the end is invalid data.
  auto tof2Temperatures = [](std::uint32_t offset, unsigned count) {
    return Blob().u16(10).u16(0).tof().f64(0).f64(0).i32(1).u32(offset).u16(count).u16(0).bytes;
  };
  auto const noArray = deserializeFromQdxBlob(tof2Temperatures(0, 3));
  EXPECT_TRUE(boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTemperatureCompensation>(noArray->GetFunctionalConstants())
                  ->GetTemperatures()
                  .empty());
  EXPECT_EQ(readError(tof2Temperatures(68, 1)),
            "qarn::calibration::deserializeFromQdxBlob: Invalid serialization: data invalid. Was data written with newer software?");
  EXPECT_EQ(readError(Blob().u16(10).u16(0).tof().f64(0).f64(0).i32(7).u32(0).u16(0).u16(0).bytes),
            "ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt: No such compensation mode: 7");

  // Extension kind 1 without coefficients: an HPC decorator with an empty list; other kinds refused.
  ICalibrationTransformatorPtr const hpc =
      deserializeFromQdxBlob(Blob().u16(1).u16(1).tof().f64(0).f64(0).f64(100).f64(2000).u8(1).u8(0).u16(0).u32(40).bytes);
  auto const* decorator = dynamic_cast<ICalibrationTransformatorHPC const*>(hpc.get());
  ASSERT_NE(decorator, nullptr);
  EXPECT_TRUE(decorator->GetHPCPolynomial()->GetPolynomialCoefficients().empty());
  EXPECT_EQ(readError(Blob().u16(1).u16(2).tof().bytes), "Don't know how to deserialize calibration BLOB extension of type 2.");

  // A reference blob that ends with its block keeps the modes as built.
  EXPECT_EQ(deserializeFromQdxBlob(Blob().u16(4).u16(0).tof().u8(1).u8(2).u8(3).u8(4).bytes)->GetCalibMode(), -1);
  // The nested mode reaches the model under a decorator (here the PSD base), not a plain model.
  ICalibrationTransformatorPtr const nested =
      deserializeFromQdxBlob(Blob().u16(6).u16(0).tof().zeros(40).i32(3).zeros(20).info(5, 7).bytes);
  EXPECT_EQ(dynamic_cast<ICalibrationTransformatorDecorator const&>(*nested).GetInternalTransformator().GetCalibMode(), 7);
  EXPECT_EQ(deserializeFromQdxBlob(Blob{plain}.info(5, 7).bytes)->GetCalibMode(), 5);
}

TEST(LegacyBlob, ModelBlocksOnRead) {
  // Type 8 with no parents and global offset 0 reads the record's own first 32 bytes as the global
  // polynomial (no coefficients there), which the model refuses.
  EXPECT_EQ(readError(Blob().u16(8).u16(0).tof().zeros(60).bytes), "Bad global-poly coefficients.");
  // A chain of two parents with two coefficients each behind them is read block, coefficients,
  // block, coefficients.
  Blob chain;
  chain.u16(8).u16(0).tof(2000.0, 0.25, 0.0, 1.0, 0.0).f64(1000).f64(5).f64(5).i32(3).i32(0).i32(0).i32(100).u8(1).zeros(3).u16(2).u16(0)
      .u32(100).u32(148).u32(0);
  chain.f64(1000).f64(0).f64(1e5).u16(0).u16(2).u32(32).f64(0).f64(1);
  chain.f64(500).f64(1).f64(60).u16(0).u16(2).u32(32).f64(150).f64(900);
  chain.f64(1500).f64(1).f64(60).u16(0).u16(2).u32(32).f64(160).f64(905);
  ICalibrationTransformatorPtr const zelt2 = deserializeFromQdxBlob(chain.bytes);
  auto const polynomial = boost::dynamic_pointer_cast<ICalibrationPolynomialZELT2>(
      dynamic_cast<ICalibrationTransformatorZELT const&>(*zelt2).GetZELTPolynomial());
  ASSERT_EQ(polynomial->GetParentPolynomials().size(), 2u);
  EXPECT_EQ(polynomial->GetParentPolynomials()[1]->GetPolynomialCoefficients(), (std::vector<double>{160, 905}));
  EXPECT_EQ(polynomial->GetInterpolationMode(), 3);

  // FTMS: modes 0 and 4 ignore alpha and tilt; 2, 3, 6 and those outside 0 to 6 are refused.
  auto ftms = [](int mode) {
    return Blob().u16(0x101).u16(0).i32(mode).f64(7.0).f64(-35.0).f64(1.5e8).i32(1).i32(1001).i32(0).f64(1e5).f64(9e5).bytes;
  };
  ICalibrationTransformatorPtr const ftms0 = deserializeFromQdxBlob(ftms(0));
  EXPECT_EQ(typeid(*ftms0), typeid(Transformation::CalibrationTransformatorFTMS04));
  EXPECT_EQ(serializeToQdxBlob(*ftms0),
            Blob().u16(0x101).u16(0).i32(0).f64(0).f64(-35.0).f64(1.5e8).i32(0).i32(1001).i32(0).f64(1e5).f64(9e5).info(0, 0).bytes);
  EXPECT_EQ(readError(ftms(2)), "MapQDX2CCO: CalibMode 2 not implemented.");
  EXPECT_EQ(readError(ftms(3)), "MapQDX2CCO: CalibMode 3 and 6 not implemented.");
  EXPECT_EQ(readError(ftms(6)), "MapQDX2CCO: CalibMode 3 and 6 not implemented.");
  EXPECT_EQ(readError(ftms(7)), "Invalid FTMS Mode: 0, 1, 2, 3, 4, 5 and 6 are possible, got 7");
  EXPECT_EQ(readError(ftms(-1)), "Invalid FTMS Mode: 0, 1, 2, 3, 4, 5 and 6 are possible, got -1");
  // The extension info block may move an FTMS model between the modes its constants take (0 and
  // 4, 1 and 5); any other mode would be written into a record no reader takes back.
  auto ftmsWithInfo = [](int mode, int infoMode) {
    return Blob().u16(0x101).u16(0).i32(mode).f64(7.0).f64(-35.0).f64(1.5e8).i32(1).i32(1001).i32(0).f64(1e5).f64(9e5)
        .info(infoMode, 0)
        .bytes;
  };
  char const* const extensionInvalid =
      "qarn::calibration::DeserializeExtension: Invalid serialization: data invalid. Was data written with newer software?";
  for (auto const& [mode, infoMode] : {std::pair{5, 3}, {5, 6}, {5, 2}, {5, 0}, {1, 4}, {0, 5}, {4, 1}, {0, 3}, {5, 9}}) {
    EXPECT_EQ(readError(ftmsWithInfo(mode, infoMode)), extensionInvalid) << mode << " -> " << infoMode;
  }
  for (auto const& [mode, infoMode] : {std::pair{5, 1}, {1, 5}, {0, 4}, {4, 0}}) {
    ICalibrationTransformatorPtr const read = deserializeFromQdxBlob(ftmsWithInfo(mode, infoMode));
    EXPECT_EQ(read->GetCalibMode(), infoMode);
    ICalibrationTransformatorPtr const again = deserializeFromQdxBlob(serializeToQdxBlob(*read));
    EXPECT_EQ(serializeToQdxBlob(*again), serializeToQdxBlob(*read)) << mode << " -> " << infoMode;
  }

  // PSD modes: 1 refused, 0 a warning on standard output and no polynomial, 3 no polynomial.
  auto psd = [](int mode) { return Blob().u16(6).u16(0).tof().zeros(40).i32(mode).zeros(20).bytes; };
  EXPECT_EQ(readError(psd(1)), "CCOConversionUtil::MapQDX2CCO: classic psd mode (mode 1) is not supported any more.");
  ::testing::internal::CaptureStdout();
  ICalibrationTransformatorPtr const unknown = deserializeFromQdxBlob(psd(0));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "warning: CCOConversionUtil::MapQDX2CCO: unknown psd mode.\n");
  EXPECT_EQ(dynamic_cast<ICalibrationTransformatorPSD const&>(*unknown).GetPSDMode(), 3);
  ::testing::internal::CaptureStdout();
  ICalibrationTransformatorPtr const three = deserializeFromQdxBlob(psd(3));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(dynamic_cast<ICalibrationTransformatorPSD const&>(*three).GetPSDPolynomial());
  EXPECT_EQ(three->GetStrategyID(), 6);
}

TEST(LegacyBlob, ExtensionErrors) {
  Bytes const plain = Blob().u16(3).u16(0).tof().i32(0).f64(25).bytes;
  auto withExtension = [&](unsigned magic, std::uint32_t size) {
    return Blob{plain}.info(-1, 0).u16(magic).u16(0).u32(size).i32(2).u32(20).u16(2).u16(0).f64(25).f64(26).bytes;
  };
  std::string const newer = "qarn::calibration::DeserializeExtension: Invalid serialization: data invalid. Was data written with newer software?";
  EXPECT_TRUE(deserializeFromQdxBlob(withExtension(0xCFA0, 36)));
  EXPECT_EQ(readError(withExtension(0xCFA0, 30)), newer) << "size short of the end";
  EXPECT_EQ(readError(withExtension(0xCFA0, 40)), newer) << "size past the end";
  EXPECT_EQ(readError(withExtension(0xCFA1, 36)),
            "VerifyExtensionInfoHeader(const CALIB_EXTENSION_BLOCK_INFO& header): Magic number is not "
            "TOF_COR_CALIB_EXTENSION_BLOCK_MAGIC. Expected 53152 but m_Data.stHeader.usMagicNumber = 53153");

  Bytes const reference = Blob().u16(2).u16(0).tof().i32(0).u8(1).u8(2).u8(3).u8(4).f64(25).f64(0.5).bytes;
  EXPECT_EQ(readError(Blob{reference}.u16(0xBFAD).zeros(22).bytes),
            "qarn::calibration::DeserializeRefExtension: invalid serialization: id unknown: Should be CALIB_EXTENSION_BLOCK_INFO_MAGIC "
            "(49068) but is 49069.");
  EXPECT_EQ(readError(Blob{reference}.info(-1, -1).u16(0xCFA0).zeros(26).bytes),
            "Read(FileAccessPolicy& FileAccess): Magic number is not TOF_COR_CALIB_REF_EXTENSION_BLOCK_MAGIC. Expected 53153 but "
            "m_Data.stHeader.usMagicNumber = 53152");
  EXPECT_EQ(readError(Blob{reference}.info(-1, -1).u16(0xCFA1).u16(0).u32(29).u16(0).u16(0).i32(2).zeros(12).bytes),
            "qarn::calibration::DeserializeRefExtension: Invalid serialization: data invalid. Was data written with newer software?");
}

// A temperature extension can only apply to temperature-compensating constants: behind any other
// block it makes the blob invalid (it used to be applied on an unchecked assumption).
TEST(LegacyBlob, TemperatureExtensionNeedsCompensatingConstants) {
  Bytes const plain = Blob().u16(1).u16(0).tof().info(-1, 0).u16(0xCFA0).u16(0).u32(28).i32(2).u32(20).u16(1).u16(0).f64(25).bytes;
  EXPECT_EQ(readError(plain), "qarn::calibration::DeserializeExtension: Invalid serialization: data invalid. Was data written with newer software?");
  Bytes const reference = Blob().u16(4).u16(0).tof().u8(1).u8(2).u8(3).u8(4).info(-1, -1).u16(0xCFA1).u16(0).u32(36).u16(0).u16(0).i32(2)
                              .u32(28).u32(0).u16(1).u16(0).f64(25).bytes;
  EXPECT_EQ(readError(reference),
            "qarn::calibration::DeserializeRefExtension: Invalid serialization: data invalid. Was data written with newer software?");
  EXPECT_EQ(readError(Blob().u16(3).u16(0).tof().i32(0).f64(25).info(-1, 0).u16(0xCFA0).u16(0).u32(28).i32(9).u32(20).u16(1).u16(0)
                          .f64(25).bytes),
            "ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt: No such compensation mode: 9");
}

// Positions are record start plus a 32-bit offset, formed in 64 bits. An array or polynomial block
// that a record places outside the blob, also by an offset that a 32-bit position would wrap onto
// the blob's first bytes, is invalid data of the part that places it (not a short read: the bytes
// are there, the offset is wrong); one that ends at the blob's end reads. Running out of bytes while
// reading on from the position stays the read error.
TEST(LegacyBlob, OffsetsDoNotWrap) {
  std::string const dataInvalid = ": Invalid serialization: data invalid. Was data written with newer software?";
  std::string const block = "qarn::calibration::deserializeFromQdxBlob" + dataInvalid;
  std::string const plainExtension = "qarn::calibration::DeserializeExtension" + dataInvalid;
  std::string const referenceExtension = "qarn::calibration::DeserializeRefExtension" + dataInvalid;

  // Type 10 (record at 4, 68 bytes) with two temperatures behind it: the blob has 88 bytes.
  auto tof2 = [](std::uint32_t offset, unsigned count) {
    return Blob().u16(10).u16(0).tof().f64(0).f64(0).i32(1).u32(offset).u16(count).u16(0).f64(25).f64(26).bytes;
  };
  // Type 3 and a plain extension (at 72) of two temperatures.
  auto plain = [](std::uint32_t offset, unsigned count) {
    return Blob().u16(3).u16(0).tof().i32(0).f64(25).info(-1, 0).u16(0xCFA0).u16(0).u32(36).i32(2).u32(offset).u16(count).u16(0)
        .f64(25).f64(26).bytes;
  };
  // Type 2 and a reference extension (at 92) of one temperature and one correction factor.
  auto reference = [](std::uint32_t temperatures, std::uint32_t factors) {
    return Blob().u16(2).u16(0).tof().i32(0).u8(1).u8(2).u8(3).u8(4).f64(25).f64(0.5).info(-1, -1).u16(0xCFA1).u16(0).u32(44).u16(1)
        .u16(0).i32(2).u32(temperatures).u32(factors).u16(1).u16(1).f64(25).f64(0.5).bytes;
  };
  // ZELT2: global polynomial at 100 behind the record, a chain of two parents from 148, each block
  // with two coefficients at 32 behind it; 248 bytes.
  auto zelt2 = [](std::uint32_t global, std::uint32_t parents, std::uint32_t globalCoefficients) {
    Blob b;
    b.u16(8).u16(0).tof(2000.0, 0.25, 0.0, 1.0, 0.0).f64(1000).f64(5).f64(5).i32(3).i32(0).i32(0).i32(100).u8(1).zeros(3).u16(2).u16(0)
        .u32(global).u32(parents).u32(0);
    b.f64(1000).f64(0).f64(1e5).u16(0).u16(2).u32(globalCoefficients).f64(0).f64(1);
    b.f64(500).f64(1).f64(60).u16(0).u16(2).u32(32).f64(150).f64(900);
    b.f64(1500).f64(1).f64(60).u16(0).u16(2).u32(32).f64(160).f64(905);
    return b.bytes;
  };
  auto psd = [](std::uint32_t spc) { return Blob().u16(6).u16(0).tof().zeros(40).i32(2).u32(0).u32(spc).u32(0).u16(0).u16(1).u16(0).u16(0).bytes; };
  auto without = [](Bytes b, std::size_t last) {
    b.resize(b.size() - last);
    return b;
  };

  ASSERT_TRUE(deserializeFromQdxBlob(tof2(68, 2)));
  ASSERT_TRUE(deserializeFromQdxBlob(plain(20, 2)));
  ASSERT_TRUE(deserializeFromQdxBlob(reference(28, 36)));
  ASSERT_TRUE(deserializeFromQdxBlob(zelt2(100, 148, 32)));

  struct Case {
    char const* what;
    Bytes blob;
    std::string error;
  };
  std::vector<Case> const cases{
      {"array one value past the end", tof2(68, 3), block},
      {"array starting at the end", tof2(84, 1), block},
      {"array at 2^32 - 4, 0 in 32 bits", tof2(0xFFFFFFFCu, 1), block},
      {"array at 2^31 - 1", tof2(0x7FFFFFFFu, 1), block},
      {"array at 2^31, negative in 32 bits", tof2(0x80000000u, 1), block},
      {"PSD list at 2^32 - 4", psd(0xFFFFFFFCu), block},
      {"global polynomial at 2^32 - 4", zelt2(0xFFFFFFFCu, 148, 32), block},
      {"global polynomial past the end", zelt2(220, 148, 32), block},
      {"parent chain at 2^31 - 1", zelt2(100, 0x7FFFFFFFu, 32), block},
      {"polynomial coefficients wrapping onto the record", zelt2(100, 148, 0xFFFFFFE0u), block},
      {"last parent's coefficients cut short", without(zelt2(100, 148, 32), 8), block},
      {"last parent's block cut short, read on from the chain", without(zelt2(100, 148, 32), 40), kReadError},
      {"plain extension temperatures past the end", plain(20, 3), plainExtension},
      {"plain extension temperatures at 2^32 - 16", plain(0xFFFFFFF0u, 2), plainExtension},
      {"reference temperatures past the end", reference(40, 36), referenceExtension},
      {"reference factors at 2^32 - 1", reference(28, 0xFFFFFFFFu), referenceExtension},
  };
  for (Case const& c : cases) EXPECT_EQ(readError(c.blob), c.error) << c.what;
}

TEST(LegacyBlob, WriterRefusals) {
  // A plain blob of a reference calibration; a reference blob of what cannot be written.
  ModelPtr const reference = tof(3);
  reference->SetMeasurementModeInfo(createMeasurementModeInfo(1, 2, 3, 4));
  EXPECT_EQ(messageOf<std::logic_error>([&] { serializeToQdxBlob(*reference); }),
            "invalid serialization: a reference transformator is serialized as a normal one");
  ICalibrationTransformatorPtr const linear(
      createCalibrationTransformatorLinear(createCalibrationConstantsFunctionalLinear(0.0, 1.0), createCalibrationConstantsPhysicalLinear())
          .release());
  ForwardingFake const fake(linear);
  EXPECT_THROW(serializeToQdxBlob(fake), std::bad_cast);
  EXPECT_THROW(serializeToQdxBlob(fake, 1, 2, 3, 4), std::bad_cast) << "a reference blob used to come back empty";

  // Counts beyond the 16-bit fields.
  std::vector<double> const many(65536, 1.0);
  ICalibrationPolynomialZELT1Ptr const z1 = instrumentZelt1Polynomial(true);
  z1->SetZELTCoefficients(many);
  EXPECT_THROW(serializeToQdxBlob(*createCalibrationTransformatorZELT1(z1, tof())), std::invalid_argument);
  ICalibrationPolynomialZELT2Ptr const z2 = instrumentZelt2Polynomial(true);
  z2->SetParentPolynomials(std::vector<ICalibrationPolynomialSimplePtr>(65536, z2->GetParentPolynomials()[0]));
  ICalibrationTransformatorPtr const zelt2 = createCalibrationTransformatorZELT2(z2, tof());
  std::string const tooMany = messageOf<std::invalid_argument>([&] { serializeToQdxBlob(*zelt2); });
  EXPECT_EQ(tooMany, "CCOConversionUtil::MapCCO2QDX: 65536 parent polynomials exceed the 65535 a legacy calibration block can count");
  auto const hpc = createCalibrationTransformatorHPC(tof(), createCalibrationPolynomialHPC(many, 0, 0, 100, 2000));
  Bytes kept{9};
  EXPECT_THROW(dynamic_cast<ICalibrationSerializationTransformators const&>(*hpc).SerializeToBlob(kept), std::invalid_argument);
  EXPECT_EQ(kept, Bytes{9}) << "nothing appended";
  EXPECT_THROW(serializeToQdxBlob(*compensated(many, 2)), std::invalid_argument);

  // The PSD argument range is stored as 32-bit whole numbers: a value without one is refused.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), 3e9, -2147483649.0}) {
    ICalibrationTransformatorPtr const psd =
        createCalibrationTransformatorPSD(tof(), createCalibrationPolynomialPSDFAST({1}, {0}, 0, 1, 900, 1000, 0, 200000));
    boost::dynamic_pointer_cast<ICalibrationTransformatorPSD>(psd)->GetPSDPolynomial()->SetMaxArg(bad);
    EXPECT_THROW(serializeToQdxBlob(*psd), std::invalid_argument) << bad;
  }
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { serializeToQdxBlob(*createCalibrationTransformatorPSD(tof(), nullptr)); }),
            "CCOConversionUtil::MapCCO2QDX: Invalid PSD Mode: psd fast - MODE_SPCOCP (2) is valid");
  // The ZELT record holds time-of-flight physical constants only.
  EXPECT_EQ(messageOf<std::invalid_argument>(
                [&] { serializeToQdxBlob(*createCalibrationTransformatorZELT1(instrumentZelt1Polynomial(true), linear)); }),
            "Physical constants not of type ICalibrationConstantsPhysicalTOF.");
}

TEST(LegacyBlob, TranslationOfCompensationModes) {
  EXPECT_EQ(CCOConversionUtil::TranslateTOF1toTOF2TempCompMode(0), 0);
  EXPECT_EQ(CCOConversionUtil::TranslateTOF1toTOF2TempCompMode(1), 0);
  EXPECT_EQ(CCOConversionUtil::TranslateTOF1toTOF2TempCompMode(2), 1);
  EXPECT_EQ(CCOConversionUtil::TranslateTOF1toTOF2TempCompMode(3), 2);
  EXPECT_EQ(CCOConversionUtil::TranslateTOF2toTOF1TempCompMode(1), 2);
  EXPECT_EQ(CCOConversionUtil::TranslateTOF2toTOF1TempCompMode(2), 3);
  std::string const invalid = "Invalid temperature compensation mode: NONE, MODE1 and MODE2 are possible";
  EXPECT_EQ(messageOf<std::invalid_argument>([] { CCOConversionUtil::TranslateTOF1toTOF2TempCompMode(4); }), invalid);
  EXPECT_EQ(messageOf<std::invalid_argument>([] { CCOConversionUtil::TranslateTOF2toTOF1TempCompMode(3); }), invalid);
}

// Counts and offsets of a hostile input are checked against what it holds before anything is
// allocated for them: the largest allocation stays near the input's own size.
TEST(StoredFormsAllocation, HugeCountsAllocateNothingBeyondTheInput) {
  std::string const dataInvalid = ": Invalid serialization: data invalid. Was data written with newer software?";
  std::string const block = "qarn::calibration::deserializeFromQdxBlob" + dataInvalid;
  std::vector<std::pair<Bytes, std::string>> const blobs{
      {Blob().u16(10).u16(0).tof().f64(0).f64(0).i32(1).u32(68).u16(65535).u16(0).bytes, block},
      {Blob().u16(12).u16(0).tof().f64(0).f64(0).u8(1).u8(2).u8(3).u8(4).u32(0).i32(0).u32(80).u32(80).u16(65535).u16(65535).bytes, block},
      {Blob().u16(6).u16(0).tof().zeros(40).i32(2).u32(104).u32(104).u32(104).u16(65535).u16(65535).u16(65535).u16(0).bytes, block},
      {Blob().u16(7).u16(0).tof().zeros(58).u32(104).u16(65535).bytes, block},
      {Blob().u16(8).u16(0).tof().zeros(44).u16(65535).u16(65535).u32(100).u32(100).u32(100).f64(0).f64(0).f64(0).u16(0).u16(65535).u32(32).bytes,
       block},
      // The HPC coefficients follow the block directly: too few of them is a short read.
      {Blob().u16(1).u16(1).tof().zeros(34).u16(65535).u32(40).bytes, kReadError},
      {Blob().u16(1).u16(0).tof().info(0, 0).u16(0xCFA0).u16(0).u32(0xFFFFFFFFu).i32(2).u32(20).u16(65535).u16(0).bytes,
       "qarn::calibration::DeserializeExtension" + dataInvalid},
  };
  // The probe sees what a sound blob of 2000 temperatures needs.
  Blob sound;
  sound.u16(10).u16(0).tof().f64(0).f64(0).i32(1).u32(68).u16(2000).u16(0);
  for (int i = 0; i < 2000; ++i) sound.f64(25.0);
  EXPECT_GE(largestAllocationDuring([&] { deserializeFromQdxBlob(sound.bytes); }), 16000u);
  for (std::size_t i = 0; i < blobs.size(); ++i) {
    Bytes const& blob = blobs[i].first;
    largestAllocationDuring([&] { deserializeFromQdxBlob(blob); });
    std::size_t const largest = largestAllocationDuring([&] { deserializeFromQdxBlob(blob); });
    EXPECT_LE(largest, 4096u) << "blob " << i << " of " << blob.size() << " bytes";
    EXPECT_EQ(readError(blob), blobs[i].second) << i;
  }
  std::string const header = "V3.0CCalibrator 10 1 0 0 0 0 V1.0CHPCData Order 0 vCoeff V1.0VectorDouble 0 c2 0 c0 0 minMass 0 maxMass 0 "
                             "bUse 0 endCHPCData V1.0CZelt2CalibrationConstants V3.0CTOFCalibrationConstants 2000 0.25 150 400000 0 3 ";
  for (std::string const& text : {header + "2000000000 V1.0CCalibPolynomial", header + "1 V1.0CCalibPolynomial V1.0VectorDouble 2000000000 1",
                                  std::string("V3.0CCalibrator 1 1 0 0 0 0 V1.0CHPCData Order 5 vCoeff V1.0VectorDouble 2000000000 1")}) {
    // A first call sets up what a process does once (the logging configuration, read when the
    // first logger is made); the probe then sees only what the text itself costs.
    largestAllocationDuring([&] { deserializeFromString(text); });
    std::size_t const largest = largestAllocationDuring([&] { deserializeFromString(text); });
    EXPECT_LE(largest, 4096u) << text;
  }
}
