#pragma once

// The content of a 4D run's results in a canonical text form, for comparing runs: the rows of the
// ".features" file and the records of the MGF file, written so that what may legitimately differ
// between two runs with equal results does not show.

#include <cstdint>
#include <string>

namespace zvx_test {

/// Every result row of a ".features" file as text, one line per row, each table under a header
/// line with its row count:
///   - the MS1 result (GlobalMetadata, LcTimsMsCluster, LcTimsMsFeature, FeatureClusterMapping,
///     RawPeaks) and the precursor rows (Precursor, MsmsFrame, FeaturePrecursorMapping) in row-id
///     or key order, ids included (they are assigned in a fixed order);
///   - the MS/MS peak lists as one line per peak list: the numbers of its precursors, its peaks
///     in id order, its charge states with their peaks as positions in the list; the lines sorted,
///     so that the content leaves the order of the peak lists aside (msmsRows shows it);
///   - left out: Analysis (the acquisition path) and ProcessingParameter (the settings, not
///     results).
/// Reals are printed with 17 significant digits, so that equal text means equal bits.
std::string featuresContent(std::string const& path);

/// The rows of the MS/MS tables of a ".features" file (MsmsPeaklist, MsmsPeaklistToPrecursor,
/// MsmsPeak, DeisotopedChargeState, DeisotopedChargeStateToMsmsPeak) as stored: every column,
/// ids included, in row-id order, each table under a header line with its row count. Two runs
/// that write the same rows in the same order give the same text.
std::string msmsRows(std::string const& path);

/// The MGF file's text with its records ("BEGIN IONS" ... "END IONS") sorted and the compound
/// number of their TITLE lines replaced by "#": the record content without its order.
/// Text before the first record stays in front.
std::string mgfContent(std::string const& path);

/// 64-bit FNV-1a of the bytes, as 16 lower-case hexadecimal digits.
std::string contentDigest(std::string const& text);

}  // namespace zvx_test
