#pragma once

#include <featurescore/feature_matcher.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace featurescore {

inline constexpr double kDefaultMinRecall = 0.9;
inline constexpr double kDefaultMinPrecision = 0.8;
inline constexpr double kDefaultMinMgfMatch = 1.0;

/// What one scoring run reads and which floors it holds the result to.
struct ScorerOptions {
  bool help = false;
  std::filesystem::path features;
  std::filesystem::path truth;
  std::optional<std::filesystem::path> mgf;
  std::optional<std::string> analysis;
  ScoreOptions score;
  double minRecall = kDefaultMinRecall;
  double minPrecision = kDefaultMinPrecision;
  double minMgfMatch = kDefaultMinMgfMatch;
  /// Floors of the one-to-one recall of single kinds ("--min-kind-recall kind=R", repeatable).
  std::map<std::string, double> minKindRecall;
  /// Ceiling of the median |m/z error| (ppm) of the matches at or above the signal-to-noise of
  /// ScoreOptions::signalToNoise; absent: no ceiling.
  std::optional<double> maxMedianPpm;
  /// Ceiling of the planted features matched by two or more written features
  /// ("--max-matched-twice N"); absent: no ceiling.
  std::optional<std::size_t> maxMatchedTwice;
};

/// Parses the program's arguments (without the program name); "--key value" and "--key=value".
/// Throws std::invalid_argument naming the option on an unknown option, a missing or bad value,
/// or a missing --features / --truth (unless --help is given).
ScorerOptions parseScorerArguments(const std::vector<std::string>& arguments);

/// The --help text.
std::string scorerUsage();

/// The whole program: parses, reads the inputs, scores, prints the report on `out` and returns
/// 0 when every floor holds; prints the reason on `err` and returns 1 when a floor fails, an
/// argument is bad or an input cannot be read (naming the file).
int runScorer(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace featurescore
