#pragma once

#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/physical.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <cstddef>
#include <vector>

namespace qarn::calibration {

/// Reads legacy calibration blobs one after the other, each to the transformation and the errors
/// deserializeFromQdxBlob gives it, with less work for the stored calibrations of a run's spectra,
/// which differ from one spectrum to the next in their numbers alone (the temperatures and the
/// coefficients compensated for them).
///
/// A first-generation temperature-compensated blob (type 3) without HPC block, whose temperature
/// extension, when it has one, is laid out as it is written (its values right behind its header, up
/// to the blob's end), is remembered once read. A later blob that equals it in every byte but its
/// numbers (time delay, time base, c0, c1, c2, the record's temperature and the extension's
/// temperatures) is made from the remembered constants with its own numbers: one model is built,
/// where reading builds the record's model and then the model with the extension's temperatures.
/// Any other blob, and one with a number that is not finite (or a c1 of 0), is read in full.
///
/// The transformations handed out share nothing with the reader or with each other. One thread at
/// a time.
class QdxBlobReader {
public:
  ICalibrationTransformatorPtr read(std::vector<unsigned char> const& blob);

private:
  /// Whether `blob` equals the remembered blob outside its numbers.
  bool sameLayout(std::vector<unsigned char> const& blob) const;
  /// Sets the numbers of `blob` (of the same layout) into the remembered constants; false, leaving
  /// them as they were, when a number is not finite or gives a coefficient that is not.
  bool takeNumbers(std::vector<unsigned char> const& blob);
  /// Takes `blob` and the transformation read from it as the new base when it is of the kind
  /// described above; leaves the base as it was otherwise.
  void remember(std::vector<unsigned char> const& blob, ICalibrationTransformator const& transformation);

  std::vector<unsigned char> base_;
  /// Where the temperature extension's values begin in the base, or 0 when it has none (its one
  /// temperature is then the record's).
  std::size_t extensionValues_ = 0;
  /// The base's functional and physical constants, seen through the views their numbers are set
  /// by (every derived read overwrites them), and the compensation mode the functional ones hold.
  ICalibrationConstantsFunctionalPtr functional_;
  ICalibrationConstantsFunctionalTOF1* tof1_ = nullptr;
  ICalibrationConstantsFunctionalTemperatureCompensation* compensation_ = nullptr;
  ICalibrationConstantsPhysicalPtr physical_;
  ICalibrationConstantsPhysicalTOF* tofPhysical_ = nullptr;
  int compensationMode_ = 0;
  /// The temperatures of the blob being read (kept to reuse its memory).
  std::vector<double> temperatures_;
};

}  // namespace qarn::calibration
