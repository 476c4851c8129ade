/*
 * Turns the constants and polynomials of a transformation into the bytes of legacy calibration
 * blocks. The builders cast the interfaces to the concrete kind where they need one, refuse a
 * wrong kind or too large a count with std::invalid_argument, fill a record of fixed size at
 * literal byte offsets and append the variable arrays behind it. Offsets stored in a block count
 * from the start of that block, or of the nested polynomial record that holds them, so a finished
 * block can go anywhere in a blob. The builders share no state and hand back RecordBytes for
 * appendBlock to pass on.
 */
#include "serialization/blob_records.hpp"

#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>
#include <calibration-core/interfaces/i_calibration_polynomial_psd.hpp>
#include <calibration-core/interfaces/i_calibration_polynomial_zelt2.hpp>

#include "transformation/model_forms.hpp"

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

namespace qarn::calibration::detail {

namespace {

// Both ZELT builders dereference the result at once, so absent constants and constants of another
// kind must end here: the cast gives null for either.
ICalibrationConstantsPhysicalTOFPtr zeltPhysical(ICalibrationTransformator const& transformation) {
  auto const physical = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(transformation.GetPhysicalConstants());
  if (!physical) QARN_THROW(std::invalid_argument("Physical constants not of type ICalibrationConstantsPhysicalTOF."));
  return physical;
}

/// The base record of both ZELT blocks: the physical time-of-flight constants and c0 0, c1 1, c2 0.
void zeltBase(RecordBytes& record, ICalibrationConstantsPhysicalTOF const& physical) {
  record.f64(0, physical.GetTimeDelay());
  record.f64(8, physical.GetTimeBase());
  // These three slots are fixed numbers; the functional constants of the transformation are not
  // consulted. The fields specific to ZELT start behind them, at byte 40.
  record.f64(16, 0.0);
  record.f64(24, 1.0);
  record.f64(32, 0.0);
}

/// A 32-bit whole number of an argument of the PSD record, truncated toward zero; a value that is
/// not a number or outside the int range has none and is refused.
std::int32_t wholeArgument(double value, char const* what) {
  // The range test is negated so that NaN, for which both comparisons are false, is refused too.
  // The bounds are open and lie one past the int range because the cast drops the fraction:
  // 2147483647.9 becomes 2147483647 and -2147483648.5 becomes -2147483648. Casting a double
  // outside this range would be undefined behaviour.
  if (!(value > -2147483649.0 && value < 2147483648.0)) {
    QARN_THROW(std::invalid_argument(std::string("CCOConversionUtil::MapCCO2QDX: the PSD polynomial's ") + what +
                                     " is not a 32-bit whole number: " + std::to_string(value)));
  }
  return static_cast<std::int32_t>(value);
}

/// A polynomial record (32 bytes) followed by its coefficients.
RecordBytes polynomialRecord(ICalibrationPolynomial const& polynomial) {
  std::vector<double> const coefficients = polynomial.GetPolynomialCoefficients();
  checkBlobCount(coefficients.size(), "polynomial coefficients");
  RecordBytes record(32);
  record.f64(0, polynomial.GetParentMass());
  record.f64(8, polynomial.GetMinArg());
  record.f64(16, polynomial.GetMaxArg());
  record.u16(26, static_cast<std::uint16_t>(coefficients.size()));
  // Counted from the start of this polynomial record, not of the ZELT2 block around it. With three
  // coefficients the piece is 32 + 24 = 56 bytes long.
  record.u32(28, 32);
  record.appendDoubles(coefficients);
  return record;
}

}  // namespace

// Must run before a count is narrowed to its 16-bit field: the cast alone would turn 65536 into 0
// while all the values were still appended. 65535 itself passes.
void checkBlobCount(std::size_t count, char const* what) {
  if (count > kMaxBlobCount) {
    QARN_THROW(std::invalid_argument(std::string("CCOConversionUtil::MapCCO2QDX: ") + std::to_string(count) + " " + what +
                                     " exceed the 65535 a legacy calibration block can count"));
  }
}

// psdBlock and the larger first-generation records copy these 40 bytes to their start, so moving a
// field here moves it in those layouts as well.
RecordBytes tofRecord(ICalibrationTransformator const& transformation) {
  auto const physical = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(transformation.GetPhysicalConstants());
  if (!physical) {
    QARN_THROW(std::invalid_argument(
        "qarn::calibration::CCOConversionUtil::MapCCO2QDX: transformer-GetPhysicalConstants() is not of type "
        "ICalibrationConstantsPhysicalTOF."));
  }
  auto const functional = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(transformation.GetFunctionalConstants());
  if (!functional) {
    QARN_THROW(std::invalid_argument(
        "qarn::calibration::CCOConversionUtil::MapCCO2QDX: transformer.GetFunctionalConstants() is not of type "
        "ICalibrationConstantsFunctionalTOF1Ptr."));
  }
  RecordBytes record(40);
  record.f64(0, physical->GetTimeDelay());
  record.f64(8, physical->GetTimeBase());
  record.f64(16, functional->GetC0());
  record.f64(24, functional->GetC1());
  record.f64(32, functional->GetC2());
  return record;
}

RecordBytes zelt1Block(ICalibrationTransformatorZELT const& transformation) {
  auto const polynomial = boost::dynamic_pointer_cast<ICalibrationPolynomialZELT1>(transformation.GetZELTPolynomial());
  if (!polynomial) QARN_THROW(std::invalid_argument("CCOConversionUtil::MapCCO2QDX: the ZELT polynomial is not a ZELT1 polynomial."));
  std::vector<double> const coefficients = polynomial->GetZELTCoefficients();
  checkBlobCount(coefficients.size(), "ZELT coefficients");
  RecordBytes record(104);
  zeltBase(record, *zeltPhysical(transformation));
  record.f64(40, polynomial->GetParentMassCalib());
  record.f64(48, polynomial->GetMinCalibTime());
  record.f64(56, polynomial->GetMaxCalibTime());
  record.f64(64, polynomial->GetParentMass());
  record.f64(72, polynomial->GetTimeZELT());
  record.f64(80, polynomial->GetTimeCorr());
  record.i32(88, polynomial->GetMinIndex());
  record.i32(92, polynomial->GetMaxIndex());
  record.u8(96, polynomial->GetIgnoreIndexBounds() ? 1 : 0);
  // This 32-bit offset takes bytes 98 to 101, right before the count at 102, so the field is not
  // aligned to four bytes. It is 104 even when there are no coefficients; the count of 0 then
  // tells that none follow.
  record.u32(98, 104);
  record.u16(102, static_cast<std::uint16_t>(coefficients.size()));
  record.appendDoubles(coefficients);
  return record;
}

RecordBytes zelt2Block(ICalibrationTransformatorZELT const& transformation) {
  auto const polynomial = boost::dynamic_pointer_cast<ICalibrationPolynomialZELT2>(transformation.GetZELTPolynomial());
  if (!polynomial) QARN_THROW(std::invalid_argument("CCOConversionUtil::MapCCO2QDX: the ZELT polynomial is not a ZELT2 polynomial."));
  std::vector<ICalibrationPolynomialSimplePtr> const& parents = polynomial->GetParentPolynomials();
  std::vector<double> const vc0 = polynomial->GetVC0Coeffs();
  checkBlobCount(parents.size(), "parent polynomials");
  checkBlobCount(vc0.size(), "VC0 coefficients");
  // Built before the block because its length decides where the parents begin.
  RecordBytes const global = polynomialRecord(*polynomial->GetGlobalPolynomial());
  RecordBytes record(100);
  zeltBase(record, *zeltPhysical(transformation));
  record.f64(40, polynomial->GetParentMassMeas());
  record.f64(48, polynomial->GetTimeZELT());
  record.f64(56, polynomial->GetTimeCorr());
  record.i32(64, polynomial->GetInterpolationMode());
  record.i32(68, transformation.GetCalibMode());
  record.i32(72, polynomial->GetMinIndex());
  record.i32(76, polynomial->GetMaxIndex());
  record.u8(80, polynomial->GetIgnoreIndexBounds() ? 1 : 0);
  record.u16(84, static_cast<std::uint16_t>(parents.size()));
  record.u16(86, static_cast<std::uint16_t>(vc0.size()));
  record.u32(88, 100);
  // Running position from the block start. A global polynomial of 56 bytes puts the first parent
  // at 156; two parents of 48 bytes each then move the offset to 252, where the VC0 coefficients
  // start.
  std::size_t offset = 100 + global.bytes().size();
  record.u32(92, parents.empty() ? 0u : static_cast<std::uint32_t>(offset));
  record.append(global);
  for (ICalibrationPolynomialSimplePtr const& parent : parents) {
    RecordBytes const block = polynomialRecord(*parent);
    offset += block.bytes().size();
    // Up to 65535 parents with up to 65535 coefficients each can pass the 32-bit range, so the sum
    // is tested after each parent. This keeps the narrowing of the VC0 offset below exact.
    if (offset > 0xFFFFFFFFu) QARN_THROW(std::invalid_argument("CCOConversionUtil::MapCCO2QDX: the ZELT2 block exceeds 4 GiB"));
    record.append(block);
  }
  // Known only after the last parent has been appended, hence written into the fixed part this
  // late. Zero stands for an empty list, as with the parents' offset above.
  record.u32(96, vc0.empty() ? 0u : static_cast<std::uint32_t>(offset));
  record.appendDoubles(vc0);
  return record;
}

// Only mode 2 is written; mode 1 gets its own message and any other value the general one. The
// polynomial is cast separately because the mode alone does not prove its type.
RecordBytes psdBlock(ICalibrationTransformatorPSD const& transformation) {
  int const mode = transformation.GetPSDMode();
  if (mode == 1) QARN_THROW(std::invalid_argument("CCOConversionUtil::MapCCO2QDX: psd classic mode is not supported."));
  if (mode != 2) {
    QARN_THROW(std::invalid_argument("CCOConversionUtil::MapCCO2QDX: Invalid PSD Mode: psd fast - MODE_SPCOCP (2) is valid"));
  }
  auto const fast = boost::dynamic_pointer_cast<ICalibrationPolynomialPSDFAST>(transformation.GetPSDPolynomial());
  if (!fast) QARN_THROW(std::invalid_argument("CCOConversionUtil::MapCCO2QDX: a PSD polynomial of mode 2 that is not a fast one."));
  std::vector<double> const spc = fast->GetSPCCoefficients();
  std::vector<double> const ocp = fast->GetOCPCoefficients();
  checkBlobCount(spc.size(), "SPC coefficients");
  checkBlobCount(ocp.size(), "OCP coefficients");
  // Both arguments are doubles in the model but 32-bit integers in the record, so a fraction is
  // lost: 12.7 is stored as 12.
  std::int32_t const minArg = wholeArgument(fast->GetMinArg(), "minimum argument");
  std::int32_t const maxArg = wholeArgument(fast->GetMaxArg(), "maximum argument");
  RecordBytes record(104);
  RecordBytes const base = tofRecord(transformation.GetInternalTransformator());
  // The time-of-flight part comes from the internal transformator, not from the PSD transformation
  // itself, and fills bytes 0 to 39.
  for (std::size_t i = 0; i < 40; ++i) record.u8(i, base.bytes()[i]);
  record.f64(40, fast->GetURefFull());
  record.f64(48, fast->GetUSegment());
  record.f64(56, fast->GetParentMass());
  record.f64(64, fast->GetCalibMass());
  record.i32(72, minArg);
  record.i32(76, maxArg);
  record.i32(80, 2);
  record.u32(84, 0);
  record.u32(88, spc.empty() ? 0u : 104u);
  // The OCP values follow the SPC values directly: five SPC coefficients put them at 104 + 40 =
  // 144. The two appends below must keep this order. An empty list gets offset 0.
  record.u32(92, ocp.empty() ? 0u : static_cast<std::uint32_t>(104 + 8 * spc.size()));
  record.u16(96, 0);
  record.u16(98, static_cast<std::uint16_t>(spc.size()));
  record.u16(100, static_cast<std::uint16_t>(ocp.size()));
  record.appendDoubles(spc);
  record.appendDoubles(ocp);
  return record;
}

RecordBytes hpcBlock(ICalibrationTransformatorHPC const& transformation) {
  ICalibrationPolynomialHPCPtr const polynomial = transformation.GetHPCPolynomial();
  std::vector<double> const coefficients = polynomial->GetPolynomialCoefficients();
  checkBlobCount(coefficients.size(), "HPC coefficients");
  RecordBytes record(40);
  record.f64(0, polynomial->GetC0());
  record.f64(8, polynomial->GetC2());
  record.f64(16, polynomial->GetGlobalMinMass());
  record.f64(24, polynomial->GetGlobalMaxMass());
  record.u8(32, transformation.GetUseHPC() ? 1 : 0);
  record.u16(34, static_cast<std::uint16_t>(coefficients.size()));
  // Set even without coefficients, unlike the offsets of the PSD block, which are 0 for an empty
  // list; the count at 34 tells whether values follow.
  record.u32(36, 40);
  record.appendDoubles(coefficients);
  return record;
}

void appendBlock(std::vector<unsigned char>& blob, RecordBytes const& block) { Transformation::detail::appendLegacyBlock(blob, block.bytes()); }

}  // namespace qarn::calibration::detail
