/*
 * Turns a transformator into its text form. serializeToString asks the object for its text, and
 * the decorators shown here answer through SerializeTransformatorTemplate, which joins three parts
 * in a fixed order: header with index offset and bounds, HPC block, model data.
 * SerializePraefixAndConstants supplies the prefix and constants of a model. The parts carry no
 * separators beyond their own blanks, so each one has to keep its field order and spacing.
 */
#include <calibration-core/serialization/transformation_text.hpp>

#include <calibration-core/interfaces/constants/serialization.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_decorator.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_index_bounds_checker.hpp>
#include <calibration-core/transformation/i_calibration_serialization_transformators.hpp>
#include <calibration-core/transformation/sample_index.hpp>
#include <calibration-core/utilities/serialize_vector.hpp>

#include "utilities/decorator_chain.hpp"

#include <qarn/diag/throw.hpp>

#include <limits>
#include <stdexcept>

namespace qarn::calibration {

namespace {

// Takes the place of the block from SerializeHPCBlock when no HPC decorator is found. Field names,
// their order and the double blank before Order match that block, so both cases share one layout.
char const* const kEmptyHpcBlock =
    " V1.0CHPCData  Order 0 vCoeff V1.0VectorDouble 0  c2 0 c0 0 minMass 0 maxMass 0 bUse 0 endCHPCData ";

std::string const kTwelveTabs(12, '\t');

}  // namespace

std::string serializeToString(ICalibrationTransformator const& transformation) {
  auto const* serializable = dynamic_cast<ICalibrationSerializationTransformators const*>(&transformation);
  if (serializable == nullptr) {
    QARN_THROW(std::invalid_argument("Cannot serialize transformator (is not of type ICalibrationSerializationTransformators)."));
  }
  std::string text;
  serializable->SerializeToString(text);
  return text;
}

namespace Transformation {

void SerializeAppendDefaultInfos(ICalibrationTransformator const& transformation, std::ostringstream& os) {
  // "Plus 0.5, truncated toward zero" is the sample index of a D-index (saturating outside the int
  // range, where a plain conversion would not be defined).
  os << "V3.0CCalibrator " << transformation.GetStrategyID() << " 1 " << dIndexToSampleIndex(transformation.GetIndexOffset())
     << ' ';
  // Only the object passed in is tested, not what it wraps. The bounds go out as whole sample
  // indices: an upper bound of 200.6 is written as 201.
  if (auto const* checker = dynamic_cast<ICalibrationTransformatorIndexBoundsChecker const*>(&transformation)) {
    os << 1 << ' ' << dIndexToSampleIndex(checker->GetLowerIndexBound()) << ' '
       << dIndexToSampleIndex(checker->GetUpperIndexBound()) << ' ';
  } else {
    // The flag 0 is still followed by two numbers, here the full int32 range, so the field count
    // does not depend on the flag.
    os << 0 << ' ' << std::numeric_limits<std::int32_t>::min() << ' ' << std::numeric_limits<std::int32_t>::max() << ' ';
  }
}

void SerializeHPCBlock(ICalibrationPolynomialHPC const& polynomial, bool useHpc, std::ostream& os) {
  std::vector<double> const coefficients = polynomial.GetPolynomialCoefficients();
  // Seventeen significant digits are enough to restore a double exactly. The precision stays set
  // on the stream for whatever the caller writes next.
  os.precision(18);
  // Order is the degree, one less than the number of coefficients: three coefficients give 2.
  os << " V1.0CHPCData " << " Order " << static_cast<std::uint64_t>(coefficients.size()) - 1 << " vCoeff ";
  SerializeVector(coefficients, os);
  os << " c2 " << polynomial.GetC2() << " c0 " << polynomial.GetC0() << " minMass " << polynomial.GetGlobalMinMass()
     << " maxMass " << polynomial.GetGlobalMaxMass() << " bUse " << (useHpc ? 1 : 0) << " endCHPCData ";
}

void SerializeTransformatorTemplate(ICalibrationTransformator const& transformation, std::string& out) {
  std::ostringstream os;
  SerializeAppendDefaultInfos(transformation, os);
  ICalibrationTransformator const* remaining = &transformation;
  if (ICalibrationTransformatorHPC const* hpc = detail::findHpcDecorator(transformation)) {
    // The temporary pointer from GetHPCPolynomial lives until the call ends, so the reference
    // passed on stays valid.
    SerializeHPCBlock(*hpc->GetHPCPolynomial(), hpc->GetUseHPC(), os);
    // The model data must come from behind the HPC decorator, whose own part is already written.
    // An HPC object that is no decorator makes this cast throw std::bad_cast.
    remaining = &dynamic_cast<ICalibrationTransformatorDecorator const&>(*hpc).GetInternalTransformator();
  } else {
    os << kEmptyHpcBlock;
  }
  auto const* serializable = dynamic_cast<ICalibrationSerializationTransformators const*>(remaining);
  if (serializable == nullptr) QARN_THROW(std::invalid_argument("remaining transformer does not offer serialization interface"));
  std::string data;
  serializable->SerializeDataToString(data);
  os << data;
  // Assigned last, so a throw above leaves the caller's string as it was; earlier content is
  // replaced, not extended.
  out = os.str();
}

// Both checks come before the first write, so a throw leaves os unchanged.
void SerializePraefixAndConstants(ICalibrationTransformator const& transformation, std::ostringstream& os) {
  auto const* serializable = dynamic_cast<ICalibrationSerializationTransformators const*>(&transformation);
  if (serializable == nullptr) {
    QARN_THROW(std::invalid_argument(
        "qarn::calibration::Transformation::SerializePraefixAndConstants(ICalibrationTransformatorPtr transformer, "
        "std::ostringstream &  os):\n" +
        kTwelveTabs + "transformator does not offer ICalibrationSerializationTransformatorsPtr"));
  }
  ICalibrationConstantsPhysicalPtr const physical = transformation.GetPhysicalConstants();
  ICalibrationConstantsFunctionalPtr const functional = transformation.GetFunctionalConstants();
  auto const* functionalText = dynamic_cast<ICalibrationSerializationConstants const*>(functional.get());
  // The cast of a null pointer is null too, so missing functional constants end here as well.
  if (functionalText == nullptr) {
    QARN_THROW(std::invalid_argument(
        "qarn::calibration::Transformation::SerializePraefixAndConstants( qarn::calibration::ICalibrationTransformatorPtr "
        "transformer, std::ostringstream &  os ):\n" +
        kTwelveTabs + "transformator does not hold valid physical and functional constants"));
  }
  std::string text = serializable->GetTransformatorSerializePraefix() + ' ';
  // Physical constants are optional: without a text interface they are skipped and the functional
  // constants follow the prefix directly.
  if (auto const* physicalText = dynamic_cast<ICalibrationSerializationConstants const*>(physical.get())) {
    physicalText->SerializeToString(text);
  }
  functionalText->SerializeToString(text);
  os << text;
}

}  // namespace Transformation
}  // namespace qarn::calibration
