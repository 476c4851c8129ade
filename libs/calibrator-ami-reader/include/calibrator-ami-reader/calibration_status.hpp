#pragma once

#include <calibrator-ami-reader/ami_types.hpp>
#include <calibrator-ami-reader/calibration_quality_check.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <qarn/binaryio/ibinary_base.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qarn::io::ami_reader {

/// One calibration the acquisition software performed, as stored in the calibrator file
/// ("CCalibrationStatus"): the spectra it used, the calibrators before and after, the reference
/// calibrators, the per-point calibration data, a quality check, its key (polarity, MS/MS type) and
/// its calibration mode. Copies share the calibrators.
class CCalibrationStatus {
public:
  /// Description category; 6 is a category of its own (CompareDescriptionID).
  using EDescriptionID = std::int32_t;
  using ECalibrationModes = CDAMethodMSRecalibrationParams::ECalibrationModes;

  /// The per-point data of one calibration ("CalibrationData" 0.1, 0.2, 0.3 or 1.0).
  struct CalibrationData {
    struct CalibrationInputData {
      std::vector<double> inputList1;
      std::vector<double> inputList2;
      std::vector<double> inputList3;
      std::vector<float> inputList4;
    };
    struct CalibrationOutputData {
      std::vector<double> outputList1;
      std::vector<double> outputList2;
    };

    CalibrationInputData input;
    CalibrationOutputData output;
    double deviation = 0.0;
    double coverageFactor1 = 0.0;
    double coverageFactor2 = 0.0;

    /// -1 when output list 1 is empty, else the deviation.
    double GetDeviation() const;
    /// -1 when output list 1 is NOT empty; else 100 x factor 1 x factor 2 / (values in input
    /// list 1), an infinity or NaN for an empty input list 1.
    double GetCoverage() const;
  };

  CCalibrationStatus() = default;

  /// Reads one calibration-status record into this status. Versions 0.1 to 1.0 are refused with
  /// "Untested code path." after the spectrum description; readable are 1.1, 1.2 and 1.3. Fields
  /// a version does not carry keep their values.
  void ExtractFromBlob(binaryio::IBinaryBase& in);

  /// Description id 0, texts and number list empty, calibrators released, calibration mode 65535,
  /// calibration data emptied; polarity, MS/MS type and quality check keep their values.
  void Clear();
  void SetDescription(EDescriptionID id, std::string const& description);

  /// The rules of CalibrationData applied to the last entry; -1 without entries.
  double GetDeviation() const;
  double GetCoverage() const;
  /// ExpandCalibrationMode of the calibration mode.
  std::string GetCalibrationModeString() const;

  EDescriptionID descriptionId = 0;
  std::string description;
  std::string spectrumDescription;
  std::vector<std::int32_t> numberList;
  std::string spectrumId;
  std::string chromatogramId;
  EPolarity polarity = ePolarityUnset;
  CMSMSInfo::EMSMSType msmsType = CMSMSInfo::eMSMSTypeDefault;
  ECalibrationModes calibrationMode = CDAMethodMSRecalibrationParams::eCalibrationModeUnknown;
  std::string calibrationText;
  calibration::ICalibrationTransformatorPtr firstCalibrator;
  calibration::ICalibrationTransformatorPtr secondCalibrator;
  calibration::ICalibrationTransformatorPtr firstReferenceCalibrator;
  calibration::ICalibrationTransformatorPtr secondReferenceCalibrator;
  std::vector<CalibrationData> calibrationData;
  CalibrationQualityCheck qualityCheck;
};

/// Reads one calibration-data record.
binaryio::IBinaryBase& operator>>(binaryio::IBinaryBase& in, CCalibrationStatus::CalibrationData& data);

/// CCalibrationStatus::ExtractFromBlob.
binaryio::IBinaryBase& operator>>(binaryio::IBinaryBase& in, CCalibrationStatus& status);

}  // namespace qarn::io::ami_reader
