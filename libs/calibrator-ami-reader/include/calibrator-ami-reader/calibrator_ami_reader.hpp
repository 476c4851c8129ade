#pragma once

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qarn::io {

namespace ami_reader {
class CDataFileCalibrationOrganizer;
}  // namespace ami_reader

/// The instrument calibrator file "Calibrator.ami" of an acquisition: its reference calibrators
/// by polarity and, when the file enables them, its per-spectrum lock-mass calibrators. The file
/// is only read (while `open` runs); nothing is created beside it.
class CalibratorAmiReader {
public:
  /// Polarity of a spectrum, passed unchanged as the organizer's polarity key.
  enum EPolarity : std::int32_t { ePositive = 0, eNegative = 1 };

  CalibratorAmiReader();
  ~CalibratorAmiReader();
  CalibratorAmiReader(CalibratorAmiReader const&) = delete;
  CalibratorAmiReader& operator=(CalibratorAmiReader const&) = delete;

  /// Reads the file; what an earlier `open` read is discarded first. True when the blob was read
  /// to its end (the reader is then open). False, with the reader not open, when the file is
  /// missing, is not a regular file, cannot be opened (each logged at INFO) or has an unknown
  /// format version (no message). Throws for format version 1 ("Untested code path.") and for
  /// any fault inside the blob; such errors carry the file's path as error information
  /// (boost::errinfo_file_name) and leave the reader not open.
  bool open(std::string const& filePath);

  bool isOpen() const;

  /// `calibrator` comes in holding the spectrum's own calibrator (spectrum: 0-based position).
  /// When the file enables its lock-mass calibrators, the spectrum's lock-mass calibrator
  /// replaces it; else it is adapted to the reference calibrator of `polarity`; when nothing fits
  /// it is left as it came (result false). Not open: std::runtime_error "No Calibrator.ami
  /// opened."; a position beyond the lock-mass calibrators of a file that holds some:
  /// std::out_of_range "Spectrum number out of range.".
  bool getCalibrator(std::size_t spectrum, EPolarity polarity,
                     qarn::calibration::ICalibrationTransformatorPtr& calibrator) const;

  /// The reference calibrator of `polarity` (a copy of the stored pointer), or an empty pointer.
  /// Not open: "No Calibrator.ami opened." (checked first); a polarity above 1: std::runtime_error
  /// "Unsupported polarity.".
  qarn::calibration::ICalibrationTransformatorPtr getReferenceTransformator(EPolarity polarity) const;

private:
  /// One WARN, naming the file and the entry, for every lock-mass entry that is marked present
  /// but decodes to no calibrator.
  void warnOfEmptyLockMassEntries(std::string const& filePath) const;

  std::unique_ptr<ami_reader::CDataFileCalibrationOrganizer> organizer_;
};

}  // namespace qarn::io
