/*
 * Implements the command line scorer: it parses the options, loads the planted truth, the written
 * features and optionally an MGF file, prints a report and turns missed limits into the exit
 * status. runScorer drives the sequence and hands the pairing itself to scoreFeatures and
 * checkMgf, which share one set of tolerances. The report goes to the output stream, while errors
 * and missed limits go to the error stream. The limits are tested after the statistics are
 * printed, so a failing run still shows its figures.
 */
#include <featurescore/scorer.hpp>

#include <featurescore/mgf_check.hpp>
#include <featurescore/mgf_reader.hpp>
#include <featurescore/written_features.hpp>

#include <synthcommon/truth_file.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>

namespace featurescore {
namespace {

constexpr const char* kProgram = "zvx-feature-score";

// Accepts text only if it is used up entirely and lies in [low, high], both ends included. The
// option name is passed in without its dashes, which the message adds.
double parseNumber(const std::string& option, const std::string& text, double low, double high) {
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value) || value < low || value > high) {
    throw std::invalid_argument("--" + option + ": \"" + text + "\" is not a number in [" + std::to_string(low) + ", " +
                                std::to_string(high) + "]");
  }
  return value;
}

std::string format(const char* pattern, double a) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, a);
  return text;
}

std::string ratio(std::size_t part, std::size_t whole) { return std::to_string(part) + " of " + std::to_string(whole); }

double ratioOf(std::size_t part, std::size_t whole) {
  // An empty whole counts as perfect: with no findable features the share is 1 instead of a
  // division by zero.
  return whole == 0 ? 1.0 : static_cast<double>(part) / static_cast<double>(whole);
}

/// "  <name> n=<count>  <median> <p90> <p99> <max>  mean <mean> sd <sd>" in the given format.
std::string errorLine(const char* name, const ErrorSummary& e, const char* number) {
  std::string line = "  " + std::string(name);
  // Pads short names to 16 characters so that the counts line up; a longer name keeps its full
  // length, since the new size is never below the old one.
  line.resize(std::max<std::size_t>(line.size(), 16), ' ');
  line += " n=" + std::to_string(e.count);
  // Without errors there are no quantiles worth printing, so the line ends after "n=0".
  if (e.count == 0) return line + "\n";
  for (double v : {e.medianAbs, e.p90Abs, e.p99Abs, e.maxAbs}) line += " " + format(number, v);
  return line + "  mean " + format(number, e.mean) + " sd " + format(number, e.sd) + "\n";
}

}  // namespace

// The defaults quoted in this text are literals, so a changed default in ScorerOptions has to be
// carried over here by hand.
std::string scorerUsage() {
  return R"(usage: zvx-feature-score --features <file.features> --truth <run.truth.sqlite> [options]

Scores the features of a ".features" result file against the truth that tdf-synth or qdx-synth
planted. Written and planted features are paired one-to-one (greedy, nearest first): same charge,
m/z within --ppm of the planted monoisotopic m/z, RT and 1/K0 within the given numbers of the
planted Gaussian sigmas (1/K0 only where the truth has a mobility; LC-MS truths have none). Recall counts the findable planted features (at least --min-observed counts
drawn); precision counts every written feature except unmatched calibrant ions of a calibration
segment.

  --features FILE        the ".features" file (SQLite, read only)
  --truth FILE           the truth file written beside the ".d" directory
  --analysis ID          the analysis identifier to score (default: the file's only analysis)
  --mgf FILE             also check that every MGF record parses and names a planted precursor
  --ppm X                m/z tolerance in ppm (default 5)
  --rt-sigmas X          RT tolerance in planted RT sigmas (default 3)
  --mobility-sigmas X    1/K0 tolerance in planted 1/K0 sigmas (default 2)
  --min-observed N       counts a planted feature needs to be findable (default 100)
  --min-recall R         floor of the recall (default 0.9)
  --min-precision P      floor of the precision (default 0.8)
  --min-mgf-match F      floor of the share of MGF records that match (default 1)
  --min-kind-recall K=R  floor of the one-to-one recall of planted kind K (repeatable)
  --signal-to-noise X    also summarise the m/z error of planted features at or above this
                         signal-to-noise (apex bin over the mean noise count; default 20)
  --max-median-ppm X     ceiling of that median |m/z error| in ppm
  --max-matched-twice N  ceiling of the planted features matched by two or more written features
  --help                 this text

Exit status 0 when every floor holds, 1 otherwise or on unreadable input.
)";
}

// Throws std::invalid_argument on the first argument it cannot use. A repeated option overwrites
// its earlier value, except min-kind-recall, which collects one floor per kind.
ScorerOptions parseScorerArguments(const std::vector<std::string>& arguments) {
  ScorerOptions o;
  using Setter = std::function<void(const std::string&, const std::string&)>;
  // Maps the option name without dashes to the code that stores its value. The setters capture o
  // by reference, so they are valid only inside this function. A new option needs an entry here
  // and a line in scorerUsage().
  const std::map<std::string, Setter> setters = {
      {"features", [&](auto&, auto& v) { o.features = v; }},
      {"truth", [&](auto&, auto& v) { o.truth = v; }},
      {"mgf", [&](auto&, auto& v) { o.mgf = std::filesystem::path(v); }},
      {"analysis", [&](auto&, auto& v) { o.analysis = v; }},
      {"ppm", [&](auto& k, auto& v) { o.score.tolerances.ppm = parseNumber(k, v, 1e-6, 1e6); }},
      {"rt-sigmas", [&](auto& k, auto& v) { o.score.tolerances.rtSigmas = parseNumber(k, v, 1e-6, 1e6); }},
      {"mobility-sigmas", [&](auto& k, auto& v) { o.score.tolerances.mobilitySigmas = parseNumber(k, v, 1e-6, 1e6); }},
      {"min-observed", [&](auto& k, auto& v) { o.score.minObservedIntensity = parseNumber(k, v, 0.0, 1e18); }},
      {"min-recall", [&](auto& k, auto& v) { o.minRecall = parseNumber(k, v, 0.0, 1.0); }},
      {"min-precision", [&](auto& k, auto& v) { o.minPrecision = parseNumber(k, v, 0.0, 1.0); }},
      {"min-mgf-match", [&](auto& k, auto& v) { o.minMgfMatch = parseNumber(k, v, 0.0, 1.0); }},
      {"signal-to-noise", [&](auto& k, auto& v) { o.score.signalToNoise = parseNumber(k, v, 0.0, 1e12); }},
      {"max-median-ppm", [&](auto& k, auto& v) { o.maxMedianPpm = parseNumber(k, v, 0.0, 1e6); }},
      {"max-matched-twice",
       [&](auto& k, auto& v) {
         const double n = parseNumber(k, v, 0.0, 1e12);
         // The value is parsed as a double, so "3" and "1e3" pass while "2.5" is refused. The
         // upper limit of 1e12 lies well within the whole numbers a double holds exactly, so the
         // cast loses nothing.
         if (n != std::floor(n)) throw std::invalid_argument("--" + k + ": \"" + v + "\" is not a whole number");
         o.maxMatchedTwice = static_cast<std::size_t>(n);
       }},
      {"min-kind-recall",
       [&](auto& k, auto& v) {
         // Splits at the first '=': "weak=0.8" stores 0.8 under "weak". The kind is not compared
         // with the truth here, because no truth has been loaded yet.
         const std::size_t equals = v.find('=');
         if (equals == std::string::npos || equals == 0) {
           throw std::invalid_argument("--" + k + ": \"" + v + "\" is not <kind>=<recall>");
         }
         o.minKindRecall[v.substr(0, equals)] = parseNumber(k, v.substr(equals + 1), 0.0, 1.0);
       }},
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Help does not end the parsing, so a bad option beside it still throws; it only lifts the
    // requirement for the two input files below.
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    if (a.rfind("--", 0) != 0) throw std::invalid_argument("unexpected argument \"" + a + "\"");
    std::string key = a.substr(2), value;
    // Both "--ppm=5" and "--ppm 5" are accepted. Only the first '=' separates name and value, so
    // "--min-kind-recall=weak=0.8" reaches its setter as "weak=0.8".
    const std::size_t equals = key.find('=');
    const bool inline_ = equals != std::string::npos;
    if (inline_) {
      // The value must be copied out before key is shortened, because the resize discards it.
      value = key.substr(equals + 1);
      key.resize(equals);
    }
    const auto setter = setters.find(key);
    if (setter == setters.end()) throw std::invalid_argument("unknown option --" + key);
    if (!inline_) {
      if (i + 1 >= arguments.size()) throw std::invalid_argument("--" + key + " needs a value");
      // Advances i past the value so that the loop does not read it as an option. The next
      // argument is taken whatever it looks like, even if it starts with dashes.
      value = arguments[++i];
    }
    setter->second(key, value);
  }
  if (!o.help) {
    // An explicitly empty value, as in "--features=", is also caught here.
    if (o.features.empty()) throw std::invalid_argument("--features is required");
    if (o.truth.empty()) throw std::invalid_argument("--truth is required");
  }
  return o;
}

// Returns 0 when every requested limit holds or help was asked for, and 1 for bad arguments,
// unreadable input or a missed limit. Exceptions from parsing and loading are turned into one
// message on err.
int runScorer(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  ScorerOptions o;
  try {
    o = parseScorerArguments(arguments);
  } catch (const std::exception& e) {
    err << kProgram << ": " << e.what() << " (--help lists the options)\n";
    return 1;
  }
  if (o.help) {
    out << scorerUsage();
    return 0;
  }

  synthcommon::Truth truth;
  WrittenFeatures written;
  std::vector<MgfRecord> records;
  try {
    try {
      truth = synthcommon::loadTruth(o.truth);
    } catch (const std::exception& e) {
      // The truth loader names the file for its own checks, not for SQLite failures.
      const std::string what = e.what();
      // Adds the path only when the message lacks it, so that it is not printed twice. The other
      // two readers name their file in their own messages.
      throw std::runtime_error(what.find(o.truth.string()) == std::string::npos ? o.truth.string() + ": " + what : what);
    }
    written = readWrittenFeatures(o.features, o.analysis);
    if (o.mgf) records = readMgf(*o.mgf);
  } catch (const std::exception& e) {
    err << kProgram << ": " << e.what() << "\n";
    return 1;
  }

  const FeatureScore s = scoreFeatures(truth, written.features, o.score);
  const Tolerances& t = o.score.tolerances;
  out << kProgram << ": " << o.features.string() << " (analysis \"" << written.analysisIdentifier << "\") against "
      << o.truth.string() << "\n";
  // One planted feature with a mobility is enough to report the 1/K0 tolerance; otherwise the line
  // says that the truth has none.
  const bool mobility = std::any_of(truth.features.begin(), truth.features.end(),
                                    [](const synthcommon::FeatureTruth& f) { return hasMobility(f); });
  out << "tolerances: " << format("%g", t.ppm) << " ppm, RT " << format("%g", t.rtSigmas) << " sigma, "
      << (mobility ? "1/K0 " + format("%g", t.mobilitySigmas) + " sigma" : std::string("no 1/K0 (truth without mobility)"))
      << ", equal charge; findable: at least " << format("%g", o.score.minObservedIntensity) << " observed counts\n";
  out << "recall    " << format("%.4f", s.recall()) << " (" << ratio(s.matchedFindable, s.findable)
      << " findable planted features matched; " << s.planted << " planted)\n";
  // Calibrant features are taken out of the denominator, so the printed fraction is the one
  // precision is based on: 4 written with 1 calibrant and 1 match reads "1 of 3".
  out << "precision " << format("%.4f", s.precision()) << " (" << ratio(s.matchedWritten, s.written - s.calibrantWritten)
      << " written features matched; " << s.calibrantWritten << " calibrant features left out)\n";
  out << "matched twice " << s.plantedMatchedTwice
      << " planted features matched by two or more written features; one-to-one precision "
      << format("%.4f", s.precision()) << " (every further copy counts as false)\n";
  // Counts a findable planted feature as soon as some written one lies within tolerance, even if
  // that one is already paired elsewhere. A gap to the recall above therefore points to planted
  // features competing for the same written feature.
  out << "recall (any written feature within tolerance, not one-to-one) " << format("%.4f", ratioOf(s.foundFindable, s.findable))
      << "; " << s.unattributedWritten << " written features near no planted feature\n";
  // Truths without a positive signal-to-noise skip the breakdowns that depend on it, which would
  // otherwise put everything in the lowest band.
  const bool withSignalToNoise = std::any_of(truth.features.begin(), truth.features.end(),
                                             [](const synthcommon::FeatureTruth& f) { return f.signalToNoise > 0.0; });
  out << "recall of findable features with " << o.score.minIsotopes << " or more planted isotopes "
      << format("%.4f", s.withIsotopes.recall()) << " (" << ratio(s.withIsotopes.matched, s.withIsotopes.findable) << ")";
  if (withSignalToNoise) {
    out << "; of those at planted S/N 1 or more " << format("%.4f", s.withIsotopesAboveNoise.recall()) << " ("
        << ratio(s.withIsotopesAboveNoise.matched, s.withIsotopesAboveNoise.findable) << ")";
  }
  out << "; of those whose " << o.score.minIsotopes << " largest isotopes draw " << format("%g", o.score.minObservedIntensity)
      << " observed counts or more each " << format("%.4f", s.withVisibleIsotopes.recall()) << " ("
      << ratio(s.withVisibleIsotopes.matched, s.withVisibleIsotopes.findable) << ")";
  out << "\n";
  out << "  kind           findable  found  one-to-one  recall   any     written  duplicates  precision\n";
  for (const KindRecall& k : s.kinds) {
    char line[200];
    // The field widths follow the heading printed above the loop; change both together.
    std::snprintf(line, sizeof line, "  %-14s %8zu %6zu %11zu  %.4f  %.4f %8zu %11zu    %.4f\n", k.kind.c_str(),
                  k.findable, k.found, k.matched, k.recall(), k.anyRecall(), k.written, k.duplicates, k.precision());
    out << line;
  }
  if (withSignalToNoise) {
    out << "  one-to-one recall by planted S/N   <1           1-3          3-10         >=10\n";
    for (const KindRecall& k : s.kinds) {
      // A kind without findable features would show only "0/0" cells.
      if (k.findable == 0) continue;
      char cell[64];
      std::snprintf(cell, sizeof cell, "  %-33s", k.kind.c_str());
      std::string line = cell;
      // The heading above spells out four bands, so a different band count or different bounds
      // require a new heading.
      for (std::size_t b = 0; b < kSignalToNoiseBandCount; ++b) {
        std::snprintf(cell, sizeof cell, "%-13s", (std::to_string(k.matchedByBand[b]) + "/" + std::to_string(k.findableByBand[b])).c_str());
        line += cell;
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      // The padding of the last cell has been trimmed, so lines carry no trailing blanks.
      out << line << "\n";
    }
  }
  out << "median |error| of " << s.matches.size() << " matches: " << format("%.3f", s.medianAbsPpm) << " ppm, RT "
      << format("%.4f", s.medianAbsRt) << " s"
      << (s.mobilityMatches > 0 ? ", 1/K0 " + format("%.5f", s.medianAbsMobility) : std::string()) << "\n";
  out << "error distributions (|error|: median, 90 %, 99 %, max; signed: mean, sd):\n";
  out << errorLine("m/z (ppm)", s.ppm, "%.3f");
  out << errorLine(("m/z S/N>=" + format("%g", o.score.signalToNoise)).c_str(), s.ppmAboveSignalToNoise, "%.3f");
  out << errorLine("RT (s)", s.rt, "%.4f");
  if (s.mobilityMatches > 0) out << errorLine("1/K0", s.mobility, "%.5f");

  // Collects the missed limits instead of returning at the first, so that one run reports them
  // together.
  std::vector<std::string> failures;
  for (const auto& [kind, floor] : o.minKindRecall) {
    // The init-capture is needed because C++17 does not allow a lambda to capture a structured
    // binding directly.
    const auto k = std::find_if(s.kinds.begin(), s.kinds.end(), [&kind = kind](const KindRecall& r) { return r.kind == kind; });
    // A kind that does not occur in the score counts as recall 1 and so passes its floor, since
    // floors cannot exceed 1.
    const double recall = k == s.kinds.end() ? 1.0 : k->recall();
    if (recall < floor) {
      failures.push_back(kind + " one-to-one recall " + format("%.4f", recall) + " below " + format("%g", floor));
    }
  }
  // Limits are inclusive: a median exactly at the ceiling passes. The median comes from the
  // matches at or above the chosen signal-to-noise, not from the whole set printed as "m/z (ppm)".
  if (o.maxMedianPpm && s.ppmAboveSignalToNoise.medianAbs > *o.maxMedianPpm) {
    failures.push_back("median |m/z error| above S/N " + format("%g", o.score.signalToNoise) + " " +
                       format("%.3f", s.ppmAboveSignalToNoise.medianAbs) + " ppm above " + format("%g", *o.maxMedianPpm));
  }
  // The comparison uses the unrounded value while the message shows four decimals. A recall of
  // 0.89996 against a floor of 0.9 fails and reads "recall 0.9000 below 0.9".
  if (s.recall() < o.minRecall) failures.push_back("recall " + format("%.4f", s.recall()) + " below " + format("%g", o.minRecall));
  if (o.maxMatchedTwice && s.plantedMatchedTwice > *o.maxMatchedTwice) {
    failures.push_back(std::to_string(s.plantedMatchedTwice) + " planted features matched twice, above " +
                       std::to_string(*o.maxMatchedTwice));
  }
  if (s.precision() < o.minPrecision) {
    failures.push_back("precision " + format("%.4f", s.precision()) + " below " + format("%g", o.minPrecision));
  }
  if (o.mgf) {
    // Uses the tolerances of the feature score, so --ppm and the sigma options apply to the MGF
    // check too.
    const MgfCheck m = checkMgf(records, truth, t);
    out << "mgf " << o.mgf->string() << ": " << ratio(m.matchedRecords, m.records) << " records match a planted precursor ("
        << ratio(m.precursorsCovered, m.precursors) << " precursors named)\n";
    for (const std::string& u : m.unmatched) out << "  unmatched: " << u << "\n";
    if (m.matchedFraction() < o.minMgfMatch) {
      // Quotes the first unmatched record in the failure itself; the full list has already gone to
      // the report.
      failures.push_back("MGF records matched " + format("%.4f", m.matchedFraction()) + " below " +
                         format("%g", o.minMgfMatch) + (m.unmatched.empty() ? "" : " (first: " + m.unmatched.front() + ")"));
    }
  }
  for (const std::string& f : failures) err << kProgram << ": " << f << "\n";
  return failures.empty() ? 0 : 1;
}

}  // namespace featurescore
