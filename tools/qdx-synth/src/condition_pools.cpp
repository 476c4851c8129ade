/*
 * Builds the variable declarations of an acquisition and the byte tables that hold their values,
 * at two levels: per segment and per spectrum. The declarations tie each index in `var` to a name,
 * type and display text, and the pool builders then write values under those same indices, so both
 * sides have to agree on index, type and scalar or array form. Segment settings are repeated for
 * each distinct acquisition key found among the segment's spectra, while a spectrum's tables carry
 * no key. Time-of-flight and Fourier transform acquisitions get different variables at both
 * levels.
 */
#include "condition_pools.hpp"

#include "texts.hpp"

#include <algorithm>
#include <cmath>

namespace qdxsynth::detail {
namespace {

// Derives the display strings from the type code: a double gets "%v" with "%.4f", an int "%v" with
// "%d", and text gets neither. Any other code, such as the 7 of Legacy_Flags, keeps "%v" but has
// an empty format.
VariableDeclaration declare(std::uint16_t index, const char* name, std::uint8_t type, bool vector, const char* group,
                            const char* display, std::string dimension = {}) {
  VariableDeclaration d;
  d.index = index;
  d.permanentName = name;
  d.typeCode = type;
  d.vector = vector;
  d.displayGroupName = group;
  d.displayName = display;
  d.displayValueText = type == kVariableText ? "" : "%v";
  d.displayFormat = type == kVariableDouble ? "%.4f" : type == kVariableInt ? "%d" : "";
  d.displayDimension = std::move(dimension);
  return d;
}

// The values are given by position, so their order has to follow that of TableKey.
TableKey keyOf(const SpectrumPlan& s) { return {s.polarity, s.acquisitionMode, s.msLevel, s.scanMode}; }

// Compares the same four values that keyOf fills in; a further key field would have to be added to
// both, or segmentKeys would merge keys that differ only in it.
bool sameKey(const TableKey& a, const TableKey& b) {
  return a.polarity == b.polarity && a.acquisitionMode == b.acquisitionMode && a.msLevel == b.msLevel &&
         a.scanMode == b.scanMode;
}

}  // namespace

std::vector<VariableDeclaration> variableDeclarations(const Options& o) {
  const std::uint8_t I = kVariableInt, D = kVariableDouble, T = kVariableText;
  // Scalars (false) are written by the pools with value and string tables, arrays (true) with the
  // typed tables, so changing a flag here means changing the table that carries the variable.
  std::vector<VariableDeclaration> v = {
      declare(var::kDigitizerSummation, "Digitizer_Summation", I, false, "Digitizer", "Summation"),
      declare(var::kCollisionEnergy, "Collision_Energy_Act", D, false, "MS/MS", "Collision Energy", "eV"),
      declare(var::kPrecursorCharge, "MSMS_PreCursorChargeState", I, false, "MS/MS", "Precursor Charge"),
      declare(var::kIsolationMass, "MSMS_IsolationMass_Act", D, false, "MS/MS", "Isolation Mass", "m/z"),
      declare(var::kIsolationWidth, "Quadrupole_IsolationResolution_Act", D, false, "MS/MS", "Isolation Width", "m/z"),
      declare(var::kFragmentationMode, "MSMS_FragmentationMode_Act", I, false, "MS/MS", "Fragmentation Mode"),
      declare(var::kTemperature1, "TOF_DeviceTempCurrentValue1", D, false, "TOF", "Temperature 1", degreeUnit(o)),
      declare(var::kTemperature2, "TOF_DeviceTempCurrentValue2", D, false, "TOF", "Temperature 2", degreeUnit(o)),
      declare(var::kCalibrationMarkSegment, "Calibration_MarkSegment", I, false, "Calibration", "Calibration Segment"),
      declare(var::kSwitchTemperatureCompensation, "TOF_SwitchTempCompensation", I, false, "TOF", "Compensation"),
      declare(var::kUseOnlyOneTemperature, "TOF_UseOnlyOneTemperature", I, false, "TOF", "One Temperature"),
      declare(var::kTemperatureGradient1, "TOF_DeviceTempGradient1", D, false, "TOF", "Gradient 1", "ppm/K"),
      declare(var::kTemperatureGradient2, "TOF_DeviceTempGradient2", D, false, "TOF", "Gradient 2", "ppm/K"),
      declare(var::kReferenceTemperature1, "TOF_DeviceReferenceTemp1", D, false, "TOF", "Reference 1", degreeUnit(o)),
      declare(var::kReferenceTemperature2, "TOF_DeviceReferenceTemp2", D, false, "TOF", "Reference 2", degreeUnit(o)),
      declare(var::kSourceType, "Source_Type", T, false, "Source", "Source Type"),
      declare(var::kLensVoltages, "Lens_Voltages", D, true, "Transfer", "Lens Voltages", "V"),
      declare(var::kDetectorGainSteps, "Detector_Gain_Steps", I, true, "Detector", "Gain Steps"),
      declare(var::kMethodStepNames, "Method_Step_Names", T, true, "Method", "Steps"),
      declare(var::kSpectrumComment, "Spectrum_Comment", T, false, "", ""),
      declare(var::kPeakCounts, "Peak_Count_Per_Segment", I, true, "Spectrum", "Peaks"),
      declare(var::kMassWindow, "Mass_Window", D, true, "Spectrum", "Window", "m/z"),
      declare(var::kScanLabels, "Scan_Labels", T, true, "Spectrum", "Labels"),
      declare(var::kFunnelRf, "Funnel_RF", D, false, "Transfer", "Funnel RF", "Vpp"),
      declare(var::kLegacyFlags, "Legacy_Flags", 7, false, "Legacy", "Flags"),
  };
  // Indices 25 to 29 are declared only here, whereas spectrumPool decides by the true axis whether
  // to write them. Options and axis must therefore agree, or values would refer to undeclared
  // variables.
  if (o.fourierTransform()) {
    v.push_back(declare(var::kFtmsDetectionMethod, "DM", I, false, "FTMS", "Detection Method"));
    v.push_back(declare(var::kFtmsLowMass, "MW_low", D, false, "FTMS", "Low Mass", "m/z"));
    v.push_back(declare(var::kFtmsDataSize, "TD", I, false, "FTMS", "Data Size"));
    v.push_back(declare(var::kFtmsAmpStatus, "AMP_STATUS", I, false, "FTMS", "AMP"));
    v.push_back(declare(var::kFtmsQpdEnabled, "QPD_Enabled", I, false, "FTMS", "QPD"));
  }
  return v;
}

std::vector<TableKey> segmentKeys(const Plan& plan, std::uint32_t segment) {
  std::vector<TableKey> keys;
  for (const SpectrumPlan& s : plan.spectra) {
    if (s.segment != segment) {
      continue;
    }
    const TableKey k = keyOf(s);
    // Linear search over the keys found so far: spectra with keys A, B, A, B give {A, B}. A
    // segment without spectra gives an empty list.
    if (std::none_of(keys.begin(), keys.end(), [&](const TableKey& x) { return sameKey(x, k); })) {
      keys.push_back(k);
    }
  }
  return keys;
}

std::vector<Bytes> segmentPool(const Plan& plan, std::uint32_t segment) {
  const Options& o = plan.options;
  // The segment's first spectrum decides the flag for all its keys; it stays false if the segment
  // has no spectra.
  bool calibration = false;
  for (const SpectrumPlan& s : plan.spectra) {
    if (s.segment == segment) {
      calibration = s.calibration;
      break;
    }
  }
  std::vector<Bytes> pool;
  // A setting for all keys: readers of per-key segment values skip it.
  pool.push_back(valueTable({ValueEntry::ofDouble(var::kFunnelRf, 350.0 + segment)}));
  // The gradients and reference temperatures come from the true axis, while the calibration block
  // of a spectrum is made from the stored axis.
  const auto& tof = plan.trueAxis.tof();
  const bool compensated = plan.trueAxis.temperatureCompensated();
  for (const TableKey& key : segmentKeys(plan, segment)) {
    std::vector<ValueEntry> values = {
        ValueEntry::ofInt(var::kDigitizerSummation, 4),
        ValueEntry::ofInt(var::kCalibrationMarkSegment, calibration ? 1 : 0),
    };
    // These six describe temperature compensation of the flight tube, so a Fourier transform
    // acquisition leaves them out altogether instead of writing zeros.
    if (!plan.trueAxis.isFourierTransform()) {
      values.push_back(ValueEntry::ofInt(var::kSwitchTemperatureCompensation, compensated ? 1 : 0));
      values.push_back(ValueEntry::ofInt(var::kUseOnlyOneTemperature, 0));
      values.push_back(ValueEntry::ofDouble(var::kTemperatureGradient1, tof.dC1));
      values.push_back(ValueEntry::ofDouble(var::kTemperatureGradient2, tof.dC2));
      values.push_back(ValueEntry::ofDouble(var::kReferenceTemperature1, tof.referenceT1));
      values.push_back(ValueEntry::ofDouble(var::kReferenceTemperature2, tof.referenceT2));
    }
    values.push_back(ValueEntry::ofInt(var::kLegacyFlags, 3));
    pool.push_back(valueTable(values, key));
    pool.push_back(stringTable({{var::kSourceType, sourceTypeText(o)}}, key));
    pool.push_back(typedIntTable({{var::kDetectorGainSteps, {1, 2, 4, 8}}}, key));
    pool.push_back(typedDoubleTable({{var::kLensVoltages, {12.5, -3.25, 0.0}}}, key));
    pool.push_back(typedStringTable({{var::kMethodStepNames, {"Equilibrate", "", key.msLevel ? "MSMS" : "MS"}}}, key));
  }
  return pool;
}

std::vector<Bytes> spectrumPool(const Plan& plan, const SpectrumPlan& s) {
  const Options& o = plan.options;
  std::vector<Bytes> pool;
  std::vector<ValueEntry> values;
  // The two temperatures are the per-spectrum counterpart of the gradients and references in
  // segmentPool; both depend on the same axis test.
  if (!plan.trueAxis.isFourierTransform()) {
    values.push_back(ValueEntry::ofDouble(var::kTemperature1, s.t1));
    values.push_back(ValueEntry::ofDouble(var::kTemperature2, s.t2));
  } else {
    values.push_back(ValueEntry::ofInt(var::kFtmsDetectionMethod, 1));
    values.push_back(ValueEntry::ofDouble(var::kFtmsLowMass, kFtmsLowMass));
    values.push_back(ValueEntry::ofInt(var::kFtmsDataSize, kFtmsDataSize));
    values.push_back(ValueEntry::ofInt(var::kFtmsAmpStatus, 0));
    values.push_back(ValueEntry::ofInt(var::kFtmsQpdEnabled, 0));
  }
  // Stays empty without a precursor, which later suppresses the MS/MS parameter block.
  std::vector<float> parents;
  // A negative index means no precursor, so the test has to come before the cast to an unsigned
  // index.
  if (s.precursor >= 0) {
    const auto& p = plan.truth.precursors[static_cast<std::size_t>(s.precursor)];
    values.push_back(ValueEntry::ofDouble(var::kCollisionEnergy, p.collisionEnergy));
    values.push_back(ValueEntry::ofInt(var::kPrecursorCharge, p.charge));
    values.push_back(ValueEntry::ofDouble(var::kIsolationMass, p.storedIsolationMz));
    values.push_back(ValueEntry::ofDouble(var::kIsolationWidth, p.isolationWidth));
    values.push_back(ValueEntry::ofInt(var::kFragmentationMode, 0));
    // Narrowed to float for the parameter block; the value table above keeps the same m/z as a
    // double.
    parents.push_back(static_cast<float>(p.storedIsolationMz));
  }
  pool.push_back(valueTable(values));
  pool.push_back(stringTable({{var::kSpectrumComment, spectrumComment(o, s.msLevel != 0)}}));
  // Takes the same t1 and t2 that the value table of a time-of-flight spectrum reports, so block
  // and variables describe one state.
  const Bytes blob = plan.storedAxis.spectrumBlob(s.t1, s.t2, s.drift);
  pool.push_back(calibrationBlock(blob));
  if (!parents.empty()) {
    pool.push_back(msmsParameterBlock(parents));
  }
  pool.push_back(typedIntTable({{var::kPeakCounts, {static_cast<std::int32_t>(s.featureCount), 0}}}));
  pool.push_back(typedDoubleTable({{var::kMassWindow, {s.acquiredLowMz, s.acquiredHighMz}}}));
  // Any non-zero msLevel is labelled "MS2".
  pool.push_back(typedStringTable({{var::kScanLabels, {s.msLevel ? "MS2" : "MS1", "centroid"}}}));
  return pool;
}

}  // namespace qdxsynth::detail
