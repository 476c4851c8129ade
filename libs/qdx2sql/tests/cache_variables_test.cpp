// Acquisition variables in generated caches: the minimal and the full set, their encodings, the
// Variables view and the segment numbering it joins on.

#include "cache_fixture.hpp"

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

namespace {

using namespace cache_test;
using qarn::io::qdx2sql::VariablesPrefs;
using qarn::test_support::countOf;
using qarn::test_support::linesOf;

std::string hexOf(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

template <class T>
std::string hexOfValues(const std::vector<T>& values) {
  return hexOf(bytesOf(values.data(), values.size() * sizeof(T)));
}

/// The view's value of every spectrum for one variable as its storage class and its bytes in hex
/// (a real number as %.17g text), by spectrum id.
std::map<long long, std::pair<std::string, std::string>> viewValues(const std::string& cache, long long variable) {
  std::map<long long, std::pair<std::string, std::string>> out;
  for (const auto& r : rows(cache, "SELECT Spectrum, typeof(Value), CASE typeof(Value) WHEN 'real' THEN printf('%!.17g', Value) ELSE "
                                       "hex(Value) END FROM Variables WHERE Variable = " +
                                       std::to_string(variable))) {
    out[std::stoll(*r[0])] = {*r[1], *r[2]};
  }
  return out;
}

long long idOf(const std::string& cache, const std::string& name) {
  return integer(cache, "SELECT Variable FROM SupportedVariables WHERE PermanentName = '" + name + "'");
}

std::string realText(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

TEST(CacheVariables, MinimalSetHoldsTheDocumentedVariables) {
  const Acquisition a(Acquisition::small());
  const std::string log = a.generateCache();
  const std::string c = a.cacheFile();
  const auto& s = a.synth();
  const std::uint32_t n = s.spectrumCount();

  std::set<std::tuple<long long, std::string, int>> supported;
  for (const auto& r : rows(c, "SELECT Variable, PermanentName, Type FROM SupportedVariables")) {
    supported.emplace(std::stoll(*r[0]), *r[1], std::stoi(*r[2]));
  }
  const std::set<std::tuple<long long, std::string, int>> expected = {
      {2, "Digitizer_Summation", 0},
      {5, "Collision_Energy_Act", 1},
      {6, "MSMS_PreCursorChargeState", 0},
      {7, "MSMS_IsolationMass_Act", 1},
      {8, "Quadrupole_IsolationResolution_Act", 1},
      {9, "TOF_DeviceTempCurrentValue1", 1},
      {10, "TOF_DeviceTempCurrentValue2", 1},
      {11, "TOF_SwitchTempCompensation", 0},
      {12, "TOF_UseOnlyOneTemperature", 0},
      {13, "TOF_DeviceTempGradient1", 1},
      {14, "TOF_DeviceTempGradient2", 1},
      {15, "TOF_DeviceReferenceTemp1", 1},
      {16, "TOF_DeviceReferenceTemp2", 1},
      // Documented, but not declared by the acquisition.
      {20, "Prototype_AutoMSMS_Exclusion_Mass_Count", 255},
      {21, "Prototype_AutoMSMS_Exclusion_Mass_Bin_Width", 255},
      {22, "Prototype_AutoMSMS_Exclusion_Mass_List_Blocks", 255},
  };
  EXPECT_EQ(supported, expected);
  EXPECT_EQ(rows(c, "SELECT DisplayGroupName, DisplayName, DisplayValueText, DisplayFormat, DisplayDimension FROM "
                    "SupportedVariables WHERE Variable = 9"),
            (Rows{{Field("TOF"), Field("Temperature 1"), Field("%v"), Field("%.4f"), Field("degC")}}));
  EXPECT_EQ(integer(c, "SELECT COUNT(*) FROM SupportedVariables WHERE Type = 255 AND DisplayGroupName = '' AND "
                       "DisplayName = '' AND DisplayValueText = '' AND DisplayFormat = '' AND DisplayDimension = ''"),
            3);
  EXPECT_EQ(integer(c, "SELECT COUNT(*) FROM RequestedVariables"), 0);
  EXPECT_EQ(integer(c, "SELECT AllVariables FROM Info"), 0);
  EXPECT_EQ(integer(c, "SELECT COUNT(*) FROM PerSegmentVariables"), 0);

  // Every spectrum and supported variable has one row in the view; values come from the spectrum
  // condition (temperatures, isolation) or from its segment and key (summation).
  EXPECT_EQ(integer(c, "SELECT COUNT(*) FROM Variables"), static_cast<long long>(n) * 16);
  const auto t1 = viewValues(c, 9);
  const auto isolation = viewValues(c, 7);
  const auto summation = viewValues(c, 2);
  const auto undeclared = viewValues(c, 20);
  ASSERT_EQ(t1.size(), n);
  for (std::uint32_t id = 1; id <= n; ++id) {
    SCOPED_TRACE(id);
    const auto d = s.spectrum(id);
    EXPECT_EQ(t1.at(id), std::make_pair(std::string("real"), realText(d.t1)));
    EXPECT_EQ(summation.at(id), std::make_pair(std::string("integer"), hexOf("4")));
    EXPECT_EQ(undeclared.at(id), std::make_pair(std::string("null"), std::string()));
    if (d.precursor == 0) {
      EXPECT_EQ(isolation.at(id).first, "null");
    } else {
      for (const auto& p : a.result().truth.precursors) {
        if (p.id == d.precursor) {
          EXPECT_EQ(isolation.at(id), std::make_pair(std::string("real"), realText(p.storedIsolationMz)));
        }
      }
    }
  }
  // The per-spectrum rows are keyed by the condition number, which the view matches with the
  // index entry's number + 1.
  EXPECT_EQ(integer(c, "SELECT COUNT(*) FROM PerSpectrumVariables WHERE Spectrum NOT IN (SELECT Id FROM Spectra)"), 0);
  EXPECT_EQ(integer(c, "SELECT COUNT(DISTINCT Spectrum) FROM PerSpectrumVariables"), n);
  // Settings for all keys in a segment condition are not stored (Funnel_RF is not in this set).
  EXPECT_EQ(countOf(log, "for AK = -1. Skipping."), 0u);
}

TEST(CacheVariables, FullSetHoldsEveryVariableInItsEncoding) {
  qdxsynth::Options o = Acquisition::small();
  o.windows1252 = true;
  o.segments = 2;
  const Acquisition a(o);
  VariablesPrefs prefs;
  prefs.selection = VariablesPrefs::kAllVariables;
  prefs.requestedVariables = {"Scan_Labels", "Operator's choice"};
  const std::string log = a.generateCache(prefs);
  const std::string c = a.cacheFile();
  const auto& s = a.synth();
  const std::uint32_t n = s.spectrumCount();

  EXPECT_EQ(integer(c, "SELECT AllVariables FROM Info"), 1);
  EXPECT_EQ(rows(c, "SELECT RequestedVariable FROM RequestedVariables ORDER BY RequestedVariable"),
            (Rows{{Field("Operator's choice")}, {Field("Scan_Labels")}}));
  std::map<std::string, int> types;
  for (const auto& r : rows(c, "SELECT PermanentName, Type FROM SupportedVariables")) types[*r[0]] = std::stoi(*r[1]);
  EXPECT_EQ(types.at("Lens_Voltages"), 11);
  EXPECT_EQ(types.at("Detector_Gain_Steps"), 10);
  EXPECT_EQ(types.at("Method_Step_Names"), 12);
  EXPECT_EQ(types.at("Scan_Labels"), 12);
  EXPECT_EQ(types.at("Source_Type"), 2);
  EXPECT_EQ(types.at("Calibration_MarkSegment"), 0);
  EXPECT_EQ(types.at("Funnel_RF"), 1);
  EXPECT_EQ(types.count("Legacy_Flags"), 0u);
  EXPECT_GT(idOf(c, "Calibration_MarkSegment"), 22);
  // Units are converted to UTF-8, the other display texts are stored as they are.
  EXPECT_EQ(field(c, "SELECT DisplayDimension FROM SupportedVariables WHERE Variable = 9"), Field("\xC2\xB0" "C"));

  const auto lens = viewValues(c, idOf(c, "Lens_Voltages"));
  const auto gains = viewValues(c, idOf(c, "Detector_Gain_Steps"));
  const auto steps = viewValues(c, idOf(c, "Method_Step_Names"));
  const auto labels = viewValues(c, idOf(c, "Scan_Labels"));
  const auto source = viewValues(c, idOf(c, "Source_Type"));
  const auto comment = viewValues(c, idOf(c, "Spectrum_Comment"));
  const auto funnel = viewValues(c, idOf(c, "Funnel_RF"));
  for (std::uint32_t id = 1; id <= n; ++id) {
    SCOPED_TRACE(id);
    const auto d = s.spectrum(id);
    EXPECT_EQ(lens.at(id), std::make_pair(std::string("blob"), hexOfValues(std::vector<double>{12.5, -3.25, 0.0})));
    EXPECT_EQ(gains.at(id), std::make_pair(std::string("blob"), hexOfValues(std::vector<std::int32_t>{1, 2, 4, 8})));
    EXPECT_EQ(steps.at(id), std::make_pair(std::string("blob"),
                                           hexOf(std::string("Equilibrate\0\0", 13) + (d.msLevel ? "MSMS" : "MS"))));
    EXPECT_EQ(labels.at(id),
              std::make_pair(std::string("blob"), hexOf(std::string(d.msLevel ? "MS2" : "MS1") + std::string("\0centroid", 9))));
    EXPECT_EQ(source.at(id), std::make_pair(std::string("text"), hexOf("ESI \xE2\x80\x93 Quelle")));
    // Converted, and the byte without a character (0x81) dropped.
    EXPECT_EQ(comment.at(id), std::make_pair(std::string("text"),
                                             hexOf(d.msLevel ? "MS\xC2\xB2 Fragmente " : "MS\xC2\xB9 \xC3\x9C" "bersicht ")));
    EXPECT_EQ(funnel.at(id).first, "null");
  }
  // A setting for all keys in a segment condition is skipped with a warning, once per segment.
  EXPECT_EQ(countOf(linesOf(log, "WARN ", "qarn.io.qdx2sql.CacheGenerator"),
                    "copySegmentVariables(): unexpected setting of Funnel_RF for AK = -1. Skipping."),
            2u);
  // The per-key values of each segment are keyed by the same segment number as the spectra.
  EXPECT_EQ(integer(c, "SELECT COUNT(*) FROM Spectra s WHERE NOT EXISTS (SELECT 1 FROM PerSegAcqKeyVariables v "
                       "WHERE v.Segment = s.Segment AND v.AcquisitionKey = s.AcquisitionKey)"),
            0);
  EXPECT_EQ(integer(c, "SELECT COUNT(DISTINCT Segment) FROM PerSegAcqKeyVariables"), 2);
}

TEST(CacheVariables, SpectraBeforeAnySegmentConditionOfTheIndexHaveNoSegment) {
  const Acquisition a(Acquisition::small());
  // Turn the index file's segment entries into entries of an ignored type.
  auto bytes = fileBytes(a.indexFile());
  int patched = 0;
  for (std::size_t i = 0; i + 12 <= bytes.size(); ++i) {
    if (bytes[i] == 0x01 && bytes[i + 1] == 0x20 && std::all_of(bytes.begin() + i + 2, bytes.begin() + i + 12,
                                                                [](std::uint8_t b) { return b == 0; })) {
      bytes[i] = 0x03;
      ++patched;
    }
  }
  ASSERT_EQ(patched, 1);
  writeBytes(a.indexFile(), bytes);
  a.generateCache();
  const std::string c = a.cacheFile();
  EXPECT_EQ(integer(c, "SELECT COUNT(*) FROM Spectra WHERE Segment IS NOT NULL"), 0);
  // The segment's values are stored, but no spectrum joins them; spectrum values still do.
  EXPECT_GT(integer(c, "SELECT COUNT(*) FROM PerSegAcqKeyVariables"), 0);
  EXPECT_EQ(integer(c, "SELECT COUNT(*) FROM Variables WHERE Variable = 2 AND Value IS NOT NULL"), 0);
  EXPECT_EQ(integer(c, "SELECT COUNT(*) FROM Variables WHERE Variable = 9 AND Value IS NOT NULL"),
            a.synth().spectrumCount());
}

}  // namespace
