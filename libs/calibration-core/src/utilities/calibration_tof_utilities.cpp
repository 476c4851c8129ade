/*
 * Reads and replaces the functional constants of a time-of-flight calibration, in a three-constant
 * form (TOF1) and a five-constant form (TOF2). Each getter and setter first casts the
 * transformation's constants through functionalAs to the form its signature needs, and throws
 * std::invalid_argument when that gives nothing. The getters then copy the values out, while the
 * setters edit the constants object they were handed and have createTransformatorLike build a new
 * transformation from it. The class keeps no state between calls, so they can come in any order.
 */
#include "utilities/calibration_tof_utilities.hpp"

#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>
#include <calibration-core/utilities/tof_reciprocal.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <stdexcept>
#include <string>

namespace qarn::calibration {

namespace Utilities {

namespace {

// Runs of tabs that go into the text of the getters' exceptions; changing a length changes the
// message a caller sees.
std::string const kTabs5(5, '\t');
std::string const kTabs12(12, '\t');

/// The transformation's functional constants as T, empty when there are none or they are not a T.
template <class T>
boost::shared_ptr<T> functionalAs(ICalibrationTransformatorPtr const& transformer) {
  // A null transformation gives the same empty pointer as constants of another type, so the
  // callers need one test for both cases.
  if (!transformer) return {};
  return boost::dynamic_pointer_cast<T>(transformer->GetFunctionalConstants());
}

}  // namespace

std::unique_ptr<ICloneable> CalibrationTOFUtilities::Clone() const { return std::make_unique<CalibrationTOFUtilities>(*this); }

// Both directions go through tofReciprocal, so a change to that function moves the two conversions
// together.
double CalibrationTOFUtilities::TransformA1ToTOFC1(double a1) const { return tofReciprocal(a1); }

double CalibrationTOFUtilities::TransformC1ToTOFA1(double c1) const { return tofReciprocal(c1); }

void CalibrationTOFUtilities::GetMainCalibConstants(ICalibrationTransformatorPtr transformer, double& c0, double& c1,
                                                    double& c2) const {
  auto const tof1 = functionalAs<ICalibrationConstantsFunctionalTOF1>(transformer);
  if (!tof1) {
    QARN_THROW(std::invalid_argument("qarn::calibration::CalibrationTOFUtilities::GetMainCalibConstants( " + kTabs5 +
                                     "ICalibrationTransformatorPtr transformer, double & c0, double & c1, double & c2)\n"
                                     ": calibration transformer is not of type ICalibrationConstantsFunctionalTOF1Ptr"));
  }
  // Assigned only after the check above, so a call that fails there leaves the caller's variables
  // as they were.
  c0 = tof1->GetC0();
  c1 = tof1->GetC1();
  c2 = tof1->GetC2();
}

void CalibrationTOFUtilities::GetMainCalibConstants(ICalibrationTransformatorPtr transformer, double& c0, double& c1,
                                                    double& c2, double& c3, double& dm) const {
  // Constants that are not TOF2 end in the exception below; there is no fallback to the
  // three-constant form.
  auto const tof2 = functionalAs<ICalibrationConstantsFunctionalTOF2>(transformer);
  if (!tof2) {
    QARN_THROW(std::invalid_argument(
        "qarn::calibration::CalibrationTOFUtilities::GetMainCalibConstants(" + kTabs12 +
        "ICalibrationTransformatorPtr transformer, double & c0, double & c1, double & c2, double & c3, double & dm)\n: " +
        kTabs12 + "calibration transformer is not of type ICalibrationConstantsFunctionalTOF2Ptr."));
  }
  c0 = tof2->GetC0();
  c1 = tof2->GetC1();
  c2 = tof2->GetC2();
  c3 = tof2->GetC3();
  dm = tof2->GetDM();
}

std::unique_ptr<ICalibrationTransformator> CalibrationTOFUtilities::SetMainCalibConstants(ICalibrationTransformatorPtr transformer,
                                                                                          double c0, double c1,
                                                                                          double c2) const {
  // GetFunctionalConstants hands out a copy: setting it leaves the transformation alone.
  auto const tof1 = functionalAs<ICalibrationConstantsFunctionalTOF1>(transformer);
  if (!tof1) {
    QARN_THROW(std::invalid_argument(
        "qarn::calibration::CalibrationTOFUtilities::SetMainCalibConstants(ICalibrationTransformatorPtr transformer, double c0, "
        "double c1, double c2)\n: calibration transformer not of type ICalibrationConstantsFunctionalTOF1Ptr."));
  }
  tof1->SetC0(c0);
  tof1->SetC1(c1);
  tof1->SetC2(c2);
  // The dereference relies on the check above: a null transformer has already led to an empty tof1
  // and the exception. The factory gets a plain pointer, and tof1 keeps the edited constants alive
  // until the call returns.
  return createTransformatorLike(*transformer, tof1.get(), nullptr);
}

std::unique_ptr<ICalibrationTransformator> CalibrationTOFUtilities::SetMainCalibConstants(ICalibrationTransformatorPtr transformer,
                                                                                          double c0, double c1, double c2,
                                                                                          double c3, double dm) const {
  // As in the three-constant overload, the edits below go to a copy of the constants, so the
  // caller sees them only in the returned transformation.
  auto const tof2 = functionalAs<ICalibrationConstantsFunctionalTOF2>(transformer);
  if (!tof2) {
    QARN_THROW(std::invalid_argument(
        "qarn::calibration::CalibrationTOFUtilities::SetMainCalibConstants(ICalibrationTransformatorPtr transformer, double c0, "
        "double c1, double c2, double c3, double dm)\n: calibration transformer not of type "
        "ICalibrationConstantsFunctionalTOF2Ptr."));
  }
  tof2->SetC0(c0);
  tof2->SetC1(c1);
  tof2->SetC2(c2);
  tof2->SetC3(c3);
  tof2->SetDM(dm);
  return createTransformatorLike(*transformer, tof2.get(), nullptr);
}

}  // namespace Utilities

ICalibrationTOFUtilitiesPtr createCalibrationTOFUtilities() { return boost::make_shared<Utilities::CalibrationTOFUtilities>(); }

}  // namespace qarn::calibration
