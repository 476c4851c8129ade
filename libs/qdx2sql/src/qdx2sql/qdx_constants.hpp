/*
 * Collects the file names of the older format and the -1 markers for values that are not set;
 * checkAndGetQdxPath appends the main file's name to a directory.
 */
#pragma once

#include <cstdint>

namespace QARN::io {

/// Fixed names and "not set" defaults of the older analysis format.
struct QDXConstants {
  static constexpr const char* s_sAnalysisFileName = "analysis.qdx";
  static constexpr const char* s_sAnalysis = "analysis";
  // Includes the leading dot, which the other two extension constants leave out. Boost's
  // path::extension() returns the dot too, so those two need one added before such a comparison.
  static constexpr const char* s_sExtQDX = ".qdx";
  static constexpr const char* s_sAnalysisIndexFileName = "analysis.qdx_idx";
  static constexpr const char* s_sExtQDXIDX = "qdx_idx";
  static constexpr const char* s_sAnalysisTableFileName = "analysis.qdx_xtr";
  static constexpr const char* s_sExtQDXXTR = "qdx_xtr";
  /// Reserved; nothing opens it.
  static constexpr const char* s_sAnalysisExtensionFileName = "extension.qdx";

  static constexpr std::int32_t s_iTimeStampBase = -1;
  static constexpr std::int32_t s_iInvalidID = -1;

  // -1.0 is exact in both float and double, so a stored marker can be tested with == even after
  // conversion between the two types.
  static constexpr double s_dLineSpectrumNoise = -1.0;
  static constexpr float s_fLineSpectrumNoise = -1.0f;
  static constexpr float s_fSpectrumHighResolution = -1.0f;
  static constexpr float s_fQIIntensityFirstIon = -1.0f;
  static constexpr float s_fLineSpectrumPosFirstIon = -1.0f;
  static constexpr float s_fLineSpectrumPosLastIon = -1.0f;
  static constexpr float s_fLineSpectrumMinIntensity = -1.0f;
  static constexpr float s_fLineSpectrumMaxIntensity = -1.0f;
  static constexpr float s_fLineSpectrumTIC = -1.0f;
  static constexpr float s_fScanSpectrumMinIntensity = -1.0f;
  static constexpr float s_fScanSpectrumMaxIntensity = -1.0f;
  static constexpr float s_fScanSpectrumTIC = -1.0f;
  static constexpr float s_fChromTraceSpectrumMaxIntensity = -1.0f;
  static constexpr float s_fChromTraceSpectrumTIC = -1.0f;
};

}  // namespace QARN::io
