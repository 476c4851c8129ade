#pragma once

// Shared by the whole-file tests: calibrator files written by the independent writer
// (qdxsynth-ami) into a temporary folder, the exception checks of whole-file reading, and
// transformations built with the calibration library's factories.

#include "ami_test_support.hpp"

#include <calibrator-ami-reader/cac_exception.hpp>
#include <calibrator-ami-reader/calibrator_ami_reader.hpp>

#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <qdxsynth-ami/calibrator_file.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <filesystem>
#include <memory>
#include <string>

namespace ami_test {

using qarn::io::CalibratorAmiReader;
using cal::ICalibrationTransformatorPtr;

/// Reference calibrator blob of a first-generation time-of-flight instrument; `c1` its coefficient.
inline Bytes tofReference(double c1, std::uint8_t polarity) {
  qdxsynth::TofBlobConstants k = tofConstants();
  k.c1 = c1;
  return qdxsynth::tofReferenceBlob(k, {polarity, 1, 0, 0});
}

/// A reference-calibrator entry of version 0.3 holding `blob`.
inline ami::ReferenceCalibratorEntry referenceEntry(std::int32_t polarity, Bytes const& blob) {
  ami::ReferenceCalibratorEntry e;
  e.polarity = polarity;
  e.reference.calibrator.blob = blob;
  return e;
}

/// A lock-mass entry of `version` holding `blob` (none when empty).
inline ami::LockMassEntry lockMassEntry(Bytes const& blob, ami::Version version = {1, 3}) {
  ami::LockMassEntry e;
  e.version = version;
  e.present = blob.empty() ? 0 : 1;
  e.calibrator.blob = blob;
  return e;
}

/// The c1 values of the references of the standard file, by polarity.
inline constexpr double kPositiveReferenceC1 = 4.2e5;
inline constexpr double kNegativeReferenceC1 = 4.3e5;

/// A version-2 file with organizer 1.2: positive and negative reference calibrators and
/// `lockMass` entries of lock-mass calibrators (entry i with c1 shifted by 10 (i + 1)).
inline ami::CalibratorFile standardFile(std::size_t lockMass = 3, bool useLockMass = true) {
  ami::CalibratorFile f;
  ami::ReferenceCalibrators r;
  r.entries = {referenceEntry(0, tofReference(kPositiveReferenceC1, 0)), referenceEntry(1, tofReference(kNegativeReferenceC1, 1))};
  f.organizer.references = r;
  for (std::size_t i = 0; i < lockMass; ++i) f.organizer.lockMass.entries.push_back(lockMassEntry(tofBlob(10.0 * static_cast<double>(i + 1))));
  f.organizer.useLockMass = useLockMass;
  return f;
}

/// A temporary folder holding calibrator files.
struct AmiFiles {
  qarn::test_support::TempDir dir{"ami-file"};

  std::string write(ami::CalibratorFile const& f, std::string const& name = "Calibrator.ami") const {
    std::string const path = dir.file(name);
    ami::writeCalibratorFile(path, f);
    return path;
  }
  std::string writeBytes(Bytes const& bytes, std::string const& name = "Calibrator.ami") const {
    std::string const path = dir.file(name);
    qarn::test_support::writeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }
};

/// The path attached to an exception ("" when none).
inline std::string attachedPath(std::exception const& e) {
  std::string const* path = qarn::io::tims::attachedFilePath(e);
  return path ? *path : "";
}

/// What an open that throws reports: the exception's text and attached path, and whether the
/// reader stayed not open. `kind` is "" when nothing was thrown.
struct Refusal {
  std::string kind;
  std::string text;
  std::string path;
  bool open = false;
};

inline Refusal refusalOf(CalibratorAmiReader& reader, std::string const& path) {
  Refusal r;
  try {
    reader.open(path);
  } catch (UnsupportedVersionError const& e) {
    r = {"version", e.what(), attachedPath(e)};
  } catch (qarn::binaryio::BinaryFailure const& e) {
    r = {"binary", e.what(), attachedPath(e)};
  } catch (std::out_of_range const& e) {
    r = {"range", e.what(), attachedPath(e)};
  } catch (std::runtime_error const& e) {
    r = {"runtime", e.what(), attachedPath(e)};
  } catch (std::exception const& e) {
    r = {"other", e.what(), attachedPath(e)};
  }
  r.open = reader.isOpen();
  return r;
}

inline ICalibrationTransformatorPtr shared(std::unique_ptr<cal::ICalibrationTransformator> t) {
  return ICalibrationTransformatorPtr(t.release());
}

inline ICalibrationTransformatorPtr tof1(double c1, double delay = 2000.0) {
  return shared(cal::createTransformator(cal::createCalibrationConstantsFunctionalTOF1(150.0, c1, 1e-3),
                                         cal::createCalibrationConstantsPhysicalTOF(delay, 0.025)));
}

inline ICalibrationTransformatorPtr tof1Compensated(double c1, std::vector<double> const& temperatures, double delay = 2000.0) {
  return shared(cal::createTransformator(
      cal::ICalibrationConstantsFunctionalPtr(
          cal::createCalibrationConstantsFunctionalTOF1TemperatureCompensation(150.0, c1, 0.0, temperatures, {20.0}, 1).release()),
      cal::createCalibrationConstantsPhysicalTOF(delay, 0.025)));
}

inline ICalibrationTransformatorPtr tof2(double c1, double delay = 2000.0) {
  return shared(cal::createTransformator(cal::createCalibrationConstantsFunctionalTOF2(150.0, c1, 0.0, 0.0, 0.0),
                                         cal::createCalibrationConstantsPhysicalTOF(delay, 0.025)));
}

inline ICalibrationTransformatorPtr tof2Compensated(double c1, std::vector<double> const& temperatures, double delay = 2000.0) {
  using Mode = cal::ICalibrationConstantsFunctionalTemperatureCompensation;
  return shared(cal::createTransformator(
      cal::ICalibrationConstantsFunctionalPtr(
          cal::createCalibrationConstantsFunctionalTOF2TemperatureCompensation(150.0, c1, 1e-3, 1e-7, 2.0, temperatures, {20.0, -6.0},
                                                                              Mode::TEMPERATURE_COMPENSATION_SEVERAL_TEMPERATURES)
              .release()),
      cal::createCalibrationConstantsPhysicalTOF(delay, 0.025)));
}

}  // namespace ami_test
