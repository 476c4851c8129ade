/*
 * Builds a fixed list of transformations from constant numbers, so repeated runs give the same
 * seeds in the same order. Plain models come straight from the factories, while the PSD, ZELT and
 * HPC ones wrap a fresh tof1(), and the last entry wraps the one before it. A seed generator
 * serializes the list and passes the bytes to writeSeed. Everything is inline because the code
 * lives in a header.
 */
#pragma once

// The transformations whose stored forms seed the fuzz targets of the calibration library: one of
// every model, with HPC corrections, index bounds, temperature compensation and odd values.

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_index_bounds_checker.hpp>

#include <boost/make_shared.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace qarn::calibration::fuzzseeds {

// Passes ownership from the factory's unique_ptr to the library's shared pointer type; release()
// leaves the shared pointer as the sole owner.
inline ICalibrationTransformatorPtr shared(std::unique_ptr<ICalibrationTransformator> t) { return ICalibrationTransformatorPtr(t.release()); }

// Every call creates a new object, so the models wrapped around it below do not share an inner
// transformation.
inline ICalibrationTransformatorPtr tof1(double c2 = 0.0, int mode = 3) {
  return shared(createTransformator(createCalibrationConstantsFunctionalTOF1(150.0, 4e5, c2, mode),
                                    createCalibrationConstantsPhysicalTOF(2000.0, 0.25)));
}

inline std::vector<ICalibrationTransformatorPtr> seedTransformations() {
  std::vector<ICalibrationTransformatorPtr> out;
  out.push_back(tof1());
  out.push_back(tof1(1e-3, 11));
  out.push_back(shared(createTransformator(createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 1e-3, 1e-7, 2.0, 15),
                                           createCalibrationConstantsPhysicalTOF(2000.0, 0.25))));
  // The factory returns a pointer to the compensation interface, so it is released and rewrapped
  // as the general functional constants that createTransformator accepts.
  out.push_back(shared(createTransformator(
      ICalibrationConstantsFunctionalPtr(
          createCalibrationConstantsFunctionalTOF1TemperatureCompensation(150.0, 4e5, 0.0, {25.0, 26.5, 27.0}, {0.5, -0.25, 1.0}, 1)
              .release()),
      createCalibrationConstantsPhysicalTOF(2000.0, 0.25))));
  out.push_back(shared(createTransformator(
      ICalibrationConstantsFunctionalPtr(
          createCalibrationConstantsFunctionalTOF2TemperatureCompensation(
              150.0, 4e5, 1e-3, 0.0, 0.0, {25.0, 26.0}, {0.5, 0.75},
              ICalibrationConstantsFunctionalTemperatureCompensation::TEMPERATURE_COMPENSATION_SEVERAL_TEMPERATURES)
              .release()),
      createCalibrationConstantsPhysicalTOF(2000.0, 0.25))));
  out.push_back(shared(createTransformator(createCalibrationConstantsFunctionalHalvery(0.5, 0.01, 1e-7, 2),
                                           createCalibrationConstantsPhysicalHalvery(50.0, 10.0))));
  out.push_back(shared(createTransformator(createCalibrationConstantsFunctionalLinear(3.0, 0.125, 1), createCalibrationConstantsPhysicalLinear())));
  // The two FTMS entries differ in the first constant, the size, the flag and both modes, so zero
  // and non-zero values are each stored once.
  out.push_back(createCalibrationTransformatorFTMS(0.0, -35.0, 1e5, 1.5e8, 9e5, 1001, false, 0, 0));
  out.push_back(createCalibrationTransformatorFTMS(2e5, -35.0, 1e5, 1.5e8, 9e5, 65536, true, 5, 1));
  out.push_back(createCalibrationTransformatorPSD(
      tof1(), createCalibrationPolynomialPSDFAST({0.5, 0.02, 0.98}, {1.0, 0.0, 0.0}, 2000.0, 1.0, 900.0, 1000.0, 0.0, 200000.0)));

  ICalibrationPolynomialZELT1Ptr const z1 = createCalibrationPolynomialZELT1();
  z1->SetZELTCoefficients({0.0, 0.0, 0.0, 1e-5, 1.2e-6});
  z1->SetParentMassCalib(800.0);
  z1->SetParentMass(600.0);
  z1->SetMinCalibTime(5000.0);
  z1->SetMaxCalibTime(50000.0);
  // The index bounds agree with the times set here and the grid of tof1 (delay 2000, time base
  // 0.25): (5000 + 10 - 2000) / 0.25 = 12040 and (50000 + 10 - 2000) / 0.25 = 192040, where 10 is
  // the time correction. Changing one of these numbers means recomputing the bounds.
  z1->SetMinIndex(12040);
  z1->SetMaxIndex(192040);
  z1->SetTimeCorr(10.0);
  z1->SetIgnoreIndexBounds(true);
  out.push_back(createCalibrationTransformatorZELT1(z1, tof1()));

  // Created empty and filled by setters before it is wrapped. The parent mass of 1000 lies midway
  // between the 500 and 1500 given to the two parent polynomials.
  ICalibrationPolynomialZELT2Ptr const z2 = createCalibrationPolynomialZELT2();
  z2->SetParentPolynomials({createCalibrationPolynomialSimple({150.0, 900.0, 0.05}, 500.0, 1.0, 60.0),
                            createCalibrationPolynomialSimple({160.0, 905.0, 0.04}, 1500.0, 1.0, 60.0)});
  z2->SetGlobalPolynomial(createCalibrationPolynomialSimple({0.001, 1.00002}, 1000.0, 0.0, 1e5));
  z2->SetVC0Coeffs({170.0, 0.01});
  z2->SetParentMassMeas(1000.0);
  z2->SetInterpolationMode(10);
  z2->SetTimeCorr(5.0);
  z2->SetIgnoreIndexBounds(true);
  out.push_back(createCalibrationTransformatorZELT2(z2, tof1()));

  // Three sizes of HPC correction: several coefficients, a single one, and a polynomial left as
  // its factory creates it.
  out.push_back(createCalibrationTransformatorHPC(tof1(), createCalibrationPolynomialHPC({1e-4, 2e-6, -1e-9}, 12.5, -0.25, 100.0, 2500.0)));
  out.push_back(createCalibrationTransformatorHPC(tof1(), createCalibrationPolynomialHPC({0.002}, 0, 0, 100.0, 2500.0)));
  out.push_back(createCalibrationTransformatorHPC(tof1(), createCalibrationPolynomialHPC()));
  // out.back() is the HPC entry pushed just above, so inserting a seed between them changes what
  // gets wrapped. Both list entries then refer to that same object.
  auto bounded = boost::make_shared<Transformation::CalibrationTransformatorIndexBoundsChecker>(out.back(), 10.0, 50000.0);
  bounded->SetIndexOffset(2.0);
  out.push_back(bounded);
  return out;
}

// Replaces an existing file. If opening fails, the write does nothing and the result is false. A
// size of 0 leaves an empty file, which the generator uses for its empty blob.
inline bool writeSeed(std::string const& path, void const* bytes, std::size_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(static_cast<char const*>(bytes), static_cast<std::streamsize>(size));
  return static_cast<bool>(file);
}

}  // namespace qarn::calibration::fuzzseeds
