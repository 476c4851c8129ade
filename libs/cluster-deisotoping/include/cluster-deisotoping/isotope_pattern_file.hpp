#pragma once

#include <cluster-deisotoping/isotp_pattern.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

struct PatternParameters;

/// The isotope-pattern file of small molecules: one pattern per line, twelve numbers separated
/// by white space: the masses of up to six peaks (zeros after the last one), then their
/// intensities in the same order (the columns after the last peak present but not read).
/// Numbers read as strtod does in the "C" locale; a line ends at the first character from which
/// no number can be read. No header, comments or blank lines.
namespace isotope_pattern_file {
/// A line holds at most this many characters, its newline included.
inline constexpr std::size_t kMaxLineLength = 1022;
/// Larger files are refused unread: no pattern table comes near it, and every pattern is copied
/// into several trees.
inline constexpr std::uintmax_t kMaxFileSize = 32u * 1024u * 1024u;
/// Masses above this (and masses that are not finite) cannot belong to a small molecule; the
/// m/z windows are scanned up to the largest mass.
inline constexpr double kMaxMass = 1e6;
}  // namespace isotope_pattern_file

/// Appends one row of exactly `rowSize` numbers per line of `in`. Fails with the events
/// "readcsvBufferTooSmall" (a line of more than 1022 characters with its newline) and
/// "readcsvWrongRowSize" (another count of numbers: blank, header or comment lines, commas),
/// their detail naming the line (1-based).
void readcsv(std::istream& in, std::vector<std::vector<double>>& rows, std::int32_t rowSize);

/// The number of leading values among the first `count` of `row` that are not exactly 0 (`count`
/// when none is, and when `count` is 0 or less). Fails with "gapInInputData" when a non-zero
/// value follows a 0 among them.
std::int32_t getPatternSize(std::vector<double> const& row, std::int32_t count);

/// Sorts ascending by the first mass (unstable).
void sortPatterns(std::vector<IsotpPattern>& patterns);

/// Reads the file named by `isotopePatternsFile` (relative to the working directory) and
/// replaces both outputs: `all` with every pattern (normalised, `rowIndex` its zero-based line),
/// `nonHalogen` with those that are not halogen-like by `halogenDelta`; both sorted.
///
/// Only a regular file of at most `kMaxFileSize` bytes is read; it is opened without blocking, so
/// that a FIFO or device is refused at once. Anything that cannot be read so fails with
/// "IsotopePatternFileNotFound", its detail the name as configured (for a file above the cap,
/// followed by its size and the cap). A file without any line fails with "noPatternTrees", its
/// detail naming the file. Besides the events of `readcsv` (their detail naming the file and
/// line), fails with "gapInInputData" for a gap in the masses and for a row that cannot become a
/// pattern: no mass, a negative mass, a mass that is not finite or above `kMaxMass`, a negative
/// intensity or one that is not finite, or intensities that are all zero. Any failure abandons
/// the whole file.
void readPatterns(PatternParameters const& parameters, std::vector<IsotpPattern>& all,
                  std::vector<IsotpPattern>& nonHalogen);

}  // namespace qarn::algorithm::cluster_deisotoping
