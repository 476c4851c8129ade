#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Synthetic isotope-pattern files of small molecules (the text table of measured patterns that
// the small-molecule pattern source reads), for its tests, fuzz seeds and benchmarks: single
// lines, the cases of the format's rules, and large tables of plausible patterns.
namespace qarn::testdata {

/// One line of twelve numbers: the masses (up to six, zeros after them), then the intensities
/// (zeros after them), in round-trip precision, ended by a line feed.
std::string isotopePatternLine(std::span<double const> masses, std::span<double const> intensities);

/// A file text and what reading it gives.
struct PatternFileCase {
  std::string name;
  std::string text;
  /// The event reading it raises; empty when it is read.
  std::string event;
  /// The number of patterns read (when it is read).
  std::size_t patterns = 0;
};

/// The rules of the format as cases: twelve numbers, unread intensity columns, trailing text,
/// thirteen or eleven numbers, commas, headers, blank lines, a single final newline against a
/// blank last line, a last line without newline, CR LF, mixed white space, number forms, the
/// line-length limit on both sides (with and without newline), gaps and rows that cannot become
/// patterns.
std::vector<PatternFileCase> patternFileCases();

/// A table of `lines` plausible patterns, reproducible from `seed`: first masses uniform in
/// [`massLow`, `massHigh`), three to six peaks about 1.00336 apart whose profile follows the
/// carbon count of the mass, and a share `halogenShare` of chlorine-like patterns (a strong
/// isotope two units up, a weak one between).
std::string syntheticPatternTable(std::size_t lines, std::uint64_t seed, double massLow = 60.0,
                                  double massHigh = 1200.0, double halogenShare = 0.1);

/// Writes `text` to `path` (replacing it); throws std::runtime_error when it cannot.
void writeTextFile(std::string const& path, std::string const& text);

}  // namespace qarn::testdata
