/*
 * Builds small models by pairing two records, a functional one from the calibration coefficients
 * and a physical one from the numbers of the index grid, and handing both to the transformator.
 * The grid arguments have defaults, so a test can name just the coefficients; the FTMS builders
 * get their grid from an Axis through ftmsPhysical. The block readers put a value together byte by
 * byte, so the byte order of the machine does not matter. ScopedOmpThreads changes a setting that
 * outlives the object, so its destructor puts the old count back.
 */
#pragma once

// Fixtures of the linear, ion-trap and FTMS model tests: the models built from plain numbers, the
// decoding of little-endian block fields and a scoped OpenMP thread count.

#include <calibration-core/factories/ftms_constants_factory.hpp>
#include <calibration-core/factories/halvery_constants_factory.hpp>
#include <calibration-core/factories/linear_constants_factory.hpp>
#include <calibration-core/transformation/ftms/calibration_transformator_ftms04.hpp>
#include <calibration-core/transformation/ftms/calibration_transformator_ftms15.hpp>
#include <calibration-core/transformation/halvery/calibration_transformator_halvery_linear.hpp>
#include <calibration-core/transformation/halvery/calibration_transformator_halvery_quadratic.hpp>
#include <calibration-core/transformation/linear/calibration_transformator_linear.hpp>

#include <omp.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qarn::calibration::test {

using Transformation::CalibrationTransformatorFTMS04;
using Transformation::CalibrationTransformatorFTMS15;
using Transformation::CalibrationTransformatorHalveryLinear;
using Transformation::CalibrationTransformatorHalveryQuadratic;
using Transformation::CalibrationTransformatorLinear;

inline CalibrationTransformatorLinear linearModel(double c0, double c1, double origin = 0.0, double step = 1.0) {
  return {createCalibrationConstantsFunctionalLinear(c0, c1), createCalibrationConstantsPhysicalLinear(origin, step)};
}
// b is the begin raw mass and p the measurements per raw mass; p is a divisor (A1 = 1 / p), so it
// must not be 0.
inline CalibrationTransformatorHalveryLinear trapLinear(double c0, double c1, double c2, double b = 0.0, double p = 1.0,
                                                        int calibMode = -1) {
  return {createCalibrationConstantsFunctionalHalvery(c0, c1, c2, calibMode), createCalibrationConstantsPhysicalHalvery(b, p)};
}
inline CalibrationTransformatorHalveryQuadratic trapQuadratic(double c0, double c1, double c2, double b = 0.0, double p = 1.0,
                                                              int calibMode = -1) {
  return {createCalibrationConstantsFunctionalHalvery(c0, c1, c2, calibMode), createCalibrationConstantsPhysicalHalvery(b, p)};
}

/// The frequency axis of an FTMS spectrum.
struct Axis {
  double low = 100000.0;
  double width = 900000.0;
  int size = 1001;
};

inline ICalibrationConstantsPhysicalFTMSPtr ftmsPhysical(Axis a) {
  return createCalibrationConstantsPhysicalFTMS(a.low, a.width, a.size);
}
inline CalibrationTransformatorFTMS04 ftms04(double beta, double frequencyHigh, int calibMode = 0, int rawMode = 0, Axis a = {}) {
  return {createCalibrationConstantsFunctionalFTMS04(beta, frequencyHigh, calibMode, rawMode), ftmsPhysical(a)};
}
// calibMode defaults to 1 here but to 0 in ftms04.
inline CalibrationTransformatorFTMS15 ftms15(double alpha, double beta, double frequencyHigh, int calibMode = 1, int rawMode = 0,
                                             Axis a = {}) {
  return {createCalibrationConstantsFunctionalFTMS1356(alpha, beta, frequencyHigh, calibMode, rawMode), ftmsPhysical(a)};
}

/// The little-endian double or int32 at `offset` of a block.
inline double blockDouble(std::vector<unsigned char> const& bytes, std::size_t offset) {
  std::uint64_t bits = 0;
  // Each byte is widened before the shift, since shifts up to 56 do not fit an int. Bytes 00 00 00
  // 00 00 00 F0 3F give 0x3FF0000000000000, which is 1.0. A block that is too short throws
  // std::out_of_range from at().
  for (std::size_t i = 0; i < 8; ++i) bits |= std::uint64_t{bytes.at(offset + i)} << (8 * i);
  return std::bit_cast<double>(bits);
}
inline std::int32_t blockInt32(std::vector<unsigned char> const& bytes, std::size_t offset) {
  std::uint32_t bits = 0;
  // Assembled unsigned so that the top byte never shifts into a sign bit: FE FF FF FF gives
  // 0xFFFFFFFE, read as -2.
  for (std::size_t i = 0; i < 4; ++i) bits |= std::uint32_t{bytes.at(offset + i)} << (8 * i);
  return std::bit_cast<std::int32_t>(bits);
}

/// Sets the OpenMP thread count of the calling thread for one scope.
class ScopedOmpThreads {
public:
  // The old count is stored before the body sets the new one; nested scopes therefore unwind to
  // the outer count.
  explicit ScopedOmpThreads(int n) : previous_(omp_get_max_threads()) { omp_set_num_threads(n); }
  ~ScopedOmpThreads() { omp_set_num_threads(previous_); }
  // A copy would restore the count a second time, possibly in the middle of another scope.
  ScopedOmpThreads(ScopedOmpThreads const&) = delete;
  ScopedOmpThreads& operator=(ScopedOmpThreads const&) = delete;

private:
  int previous_;
};

}  // namespace qarn::calibration::test
