#pragma once

// Calibration-status records of the calibrator file: the status container, the status with its
// calibration data and quality check, the date-time records, and the calibrator wrappings (binary
// form, text form, reference-transformation record). Every writer puts down the fields the
// record's version carries; a version the readers refuse is written the same way, so that tests
// can check where reading stops.

#include <qdxsynth-ami/tagged_writer.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qdxsynth::ami {

/// A calibrator inside a record: a binary calibrator form (a "CArray" of a legacy calibration
/// blob) or, where the record version stores text, the text form.
struct Calibrator {
  std::vector<std::uint8_t> blob;
  std::string text;
};

/// The reference-transformation record ("ReferenceCalibrator"): version 0.2 a text, 1.0 a
/// binary calibrator form, any other version nothing.
struct ReferenceTransformation {
  Version version{1, 0};
  Calibrator calibrator;
};

/// Date-time record ("CDateTimeTZI" 1.0 around "CDateTime" 1.0).
struct DateTime {
  Version outerVersion{1, 0};
  Version innerVersion{1, 0};
  std::uint16_t year = 2024;
  std::uint8_t month = 5, day = 17, hour = 13, minute = 45;
  std::int16_t millisecond = 250;
  bool daylight = false;
  std::int16_t bias = -60;
};

/// Calibration-data record ("CalibrationData"): versions 0.1 and 0.2 store input list 4 as
/// float64 values, later ones as float32; only 1.0 stores the coverage factors.
struct CalibrationData {
  Version version{1, 0};
  std::vector<double> input1, input2, input3;
  std::vector<double> output1;
  std::vector<double> input4;  ///< written as float64 or float32 by version
  std::vector<double> output2;
  double deviation = 0.0;
  double coverage1 = 0.0, coverage2 = 0.0;
};

/// Quality-check record ("CalibrationQualityCheck"): version 0.1 stores its calibrator as text,
/// 0.2 in the binary form.
struct QualityCheck {
  Version version{0, 2};
  Calibrator calibrator;
  std::vector<double> list1, list2;
  double value1 = 0.0;
  std::vector<double> list3, list4, list5, list6;
};

/// Calibration-status record ("CCalibrationStatus"), fields by the version that carries them.
struct CalibrationStatus {
  Version version{1, 3};
  std::int32_t descriptionId = 0;   ///< from 0.3
  std::string description;          ///< from 0.3
  std::string spectrumDescription;
  std::vector<std::int32_t> numbers;
  Calibrator first, second;         ///< from 1.1, binary forms
  std::int32_t calibrationMode = 0;
  std::string calibrationText;
  std::vector<CalibrationData> data;
  DateTime dateTime;
  DateTime secondDateTime;          ///< from 1.2
  std::int32_t polarity = 0;        ///< from 0.2
  std::int32_t msmsType = 0;        ///< from 0.2
  QualityCheck quality;             ///< from 1.0
  ReferenceTransformation firstReference, secondReference;  ///< from 1.1
  std::string spectrumId, chromatogramId;                   ///< from 1.3
};

/// Calibration-status container record ("CCalibrationStati", 0.1 for the readers).
struct CalibrationStati {
  Version version{0, 1};
  std::vector<CalibrationStatus> stati;
};

void writeBinaryCalibrator(TaggedWriter& w, const Calibrator& c);
void write(TaggedWriter& w, const ReferenceTransformation& r);
void write(TaggedWriter& w, const DateTime& d);
void write(TaggedWriter& w, const CalibrationData& d);
void write(TaggedWriter& w, const QualityCheck& q);
void write(TaggedWriter& w, const CalibrationStatus& s);
void write(TaggedWriter& w, const CalibrationStati& c);

}  // namespace qdxsynth::ami
