#pragma once

#include <featurescore/feature_matcher.hpp>
#include <featurescore/mgf_reader.hpp>

#include <synthcommon/truth.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace featurescore {

struct MgfCheck {
  std::size_t records = 0;
  std::size_t matchedRecords = 0;
  std::size_t precursors = 0;           ///< planted precursors
  std::size_t precursorsCovered = 0;    ///< planted precursors that some matched record names
  std::vector<std::string> unmatched;   ///< "line <n>: <why>" of the first unmatched records (at most 5)

  /// matched / records; 1 for no records when nothing was fragmented, else 0 for no records.
  double matchedFraction() const;
};

/// Checks each record against the planted precursors. A record matches a precursor when its
/// RTINSECONDS lies in the precursor's time span (its parent and MS/MS frames, widened by the RT
/// tolerance of its feature) and every PEPMASS m/z lies within the ppm tolerance of a mass the
/// record may carry for it: the precursor's monoisotopic m/z (true or as stored) or the
/// monoisotopic m/z of a planted feature with an isotope peak inside the precursor's isolation
/// window (co-isolated features are legitimate candidates). A charge given by the record (CHARGE
/// or PEPMASS's third field) must equal that mass's charge in magnitude. A record without PEPMASS
/// or RTINSECONDS does not match.
MgfCheck checkMgf(const std::vector<MgfRecord>& records, const synthcommon::Truth& truth, const Tolerances& tolerances);

}  // namespace featurescore
