/*
 * Writes isotope-pattern text in the twelve-column format: single lines, rule cases with their
 * expected outcome, and large seeded tables. isotopePatternLine does the formatting for the
 * synthetic table, while the cases are spelled out by hand so that odd spellings and white space
 * survive. writeTextFile stores any such text byte for byte.
 */
#include <deisotoping-testdata/isotope_pattern_files.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

namespace qarn::testdata {

namespace {

constexpr double kSpacing = 1.003355;

std::string number(double v) {
  // Seventeen significant digits bring back the same double when read. The longest such text,
  // about 24 characters, fits the buffer easily.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

/// Twelve numbers separated by blanks, without line end.
std::string fields(std::vector<double> const& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ' ';
    out += number(values[i]);
  }
  return out;
}

// Two masses make two peaks, so the four sevens stand in intensity columns without a mass; they
// are non-zero to show that a reader ignores them.
std::string twoPeaks() { return "100.0 101.0 0 0 0 0 1.0 0.1 7 7 7 7"; }

/// A valid line padded with blanks to `length` characters (without its line end).
std::string paddedTo(std::size_t length) {
  std::string line = twoPeaks();
  // The length must be at least that of the line itself, as resize would otherwise cut off
  // numbers.
  line.resize(length, ' ');
  return line;
}

}  // namespace

std::string isotopePatternLine(std::span<double const> masses, std::span<double const> intensities) {
  // Values beyond six are dropped and absent ones stay 0. Masses 100, 101 with intensities 1, 0.5
  // give "100 101 0 0 0 0 1 0.5 0 0 0 0".
  std::vector<double> values(12, 0.0);
  for (std::size_t i = 0; i < std::min<std::size_t>(6, masses.size()); ++i) values[i] = masses[i];
  for (std::size_t i = 0; i < std::min<std::size_t>(6, intensities.size()); ++i) values[6 + i] = intensities[i];
  return fields(values) + "\n";
}

std::vector<PatternFileCase> patternFileCases() {
  std::string const two = twoPeaks();
  std::string const six = "200 201 202 203 204 205 100 50 20 8 3 1";
  // Cases that raise an event mostly leave out the fourth value, which then defaults to 0. The
  // length cases pin one limit, 1022 characters including the line feed: 1021 plus a line feed and
  // 1022 without one are read, one character more is not. The single-precision cases use 1e-50,
  // which becomes 0 as a float, and 1e39, which exceeds the largest float of about 3.4e38.
  return {
      {"two peaks, unread intensity columns", two + "\n", "", 1},
      {"six peaks", six + "\n", "", 1},
      {"several lines, unsorted", six + "\n" + two + "\n" + "150 151 152 0 0 0 3 2 1 0 0 0\n", "", 3},
      {"empty file", "", "noPatternTrees", 0},
      {"last line without newline", two + "\n" + six, "", 2},
      {"single final newline", two + "\n" + six + "\n", "", 2},
      {"blank last line", two + "\n" + six + "\n\n", "readcsvWrongRowSize"},
      {"blank line between", two + "\n\n" + six + "\n", "readcsvWrongRowSize"},
      {"only a newline", "\n", "readcsvWrongRowSize"},
      {"CR LF", two + "\r\n" + six + "\r\n", "", 2},
      {"mixed white space", " \t100.0\t\t101.0 \v0\f0  0 0\r1.0 0.1 7 7 7 7\n", "", 1},
      {"number forms", "1e2 +1.01E+2 0x0p0 0 0. -0 0x1p0 .5 0 0 inf nan\n", "", 1},
      {"trailing comment", two + " # chloro compound\n", "", 1},
      {"trailing comma", two + ",\n", "", 1},
      {"thirteen numbers", two + " 7\n", "readcsvWrongRowSize"},
      {"eleven numbers", "100.0 101.0 0 0 0 0 1.0 0.1 7 7 7\n", "readcsvWrongRowSize"},
      {"comma separated", "100.0,101.0,0,0,0,0,1.0,0.1,7,7,7,7\n", "readcsvWrongRowSize"},
      {"header line", "m1 m2 m3 m4 m5 m6 i1 i2 i3 i4 i5 i6\n" + two + "\n", "readcsvWrongRowSize"},
      {"comment line", "# patterns\n" + two + "\n", "readcsvWrongRowSize"},
      {"1021 characters and newline", paddedTo(1021) + "\n", "", 1},
      {"1022 characters and newline", paddedTo(1022) + "\n", "readcsvBufferTooSmall"},
      {"1022 characters at the end", two + "\n" + paddedTo(1022), "", 2},
      {"1023 characters at the end", two + "\n" + paddedTo(1023), "readcsvBufferTooSmall"},
      {"long line after good ones", two + "\n" + six + "\n" + paddedTo(2000) + "\n", "readcsvBufferTooSmall"},
      {"gap in the masses", "100.0 0 101.0 0 0 0 1 1 1 1 1 1\n", "gapInInputData"},
      {"gap in a later row", two + "\n" + "100 101 0 0 0 103 1 1 1 1 1 1\n", "gapInInputData"},
      {"no mass", "0 0 0 0 0 0 1 1 1 1 1 1\n", "gapInInputData"},
      {"intensities all zero", "100 101 102 0 0 0 0 0 0 5 5 5\n", "gapInInputData"},
      {"intensities below single precision", "100 101 0 0 0 0 1e-50 1e-50 0 0 0 0\n", "gapInInputData"},
      {"intensity beyond single precision", "100 101 0 0 0 0 1e39 1 0 0 0 0\n", "gapInInputData"},
      {"mass not a number", "nan 101 0 0 0 0 1 1 0 0 0 0\n", "gapInInputData"},
      {"infinite mass", "100 inf 0 0 0 0 1 1 0 0 0 0\n", "gapInInputData"},
      {"mass beyond any molecule", "2e6 2000001 0 0 0 0 1 1 0 0 0 0\n", "gapInInputData"},
      {"intensity not a number", "100 101 0 0 0 0 1 nan 0 0 0 0\n", "gapInInputData"},
  };
}

std::string syntheticPatternTable(std::size_t lines, std::uint64_t seed, double massLow, double massHigh,
                                  double halogenShare) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::string out;
  out.reserve(lines * 160);
  std::vector<double> masses;
  std::vector<double> intensities;
  for (std::size_t line = 0; line < lines; ++line) {
    double const mono = massLow + (massHigh - massLow) * unit(random);
    // Carbon atoms of an organic molecule of this mass, scattered: the binomial shares of 13C.
    double const carbons = std::max(1.0, mono / 14.5 * (0.8 + 0.4 * unit(random)));
    // Expected number of 13C atoms, at 1.07 % per carbon, plus a little scatter.
    double const lambda = carbons * 0.0107 + 0.002 * unit(random);
    // The draw is below 1, so the truncated product is 0 to 3 and the count 3 to 6. The halogen
    // branch needs at least three peaks for its indices 1 and 2.
    int const peaks = 3 + static_cast<int>(unit(random) * 4.0);
    bool const halogen = unit(random) < halogenShare;
    masses.clear();
    intensities.clear();
    double share = 1.0;
    for (int k = 0; k < peaks; ++k) {
      masses.push_back(mono + k * kSpacing + 0.0005 * (unit(random) - 0.5));
      // Builds the Poisson terms lambda^k / k! relative to the first peak. With lambda = 1.07 the
      // shares run 1, 1.07, 0.57, so the second peak can be the largest in heavy molecules.
      if (k > 0) share *= lambda / k;
      intensities.push_back(share);
    }
    // Changes the second and third peak; later ones keep the carbon profile.
    if (halogen) {
      // Chlorine: the isotope two units up at about a third of the first, a dip between.
      intensities[1] *= 0.1;
      intensities[2] = 0.32 + 0.05 * unit(random);
      masses[2] = mono + 1.99705;
    }
    // One factor for the whole line, which leaves the ratios between peaks as they are.
    double const scale = 1e3 + 1e5 * unit(random);
    for (double& v : intensities) v *= scale;
    out += isotopePatternLine(masses, intensities);
  }
  return out;
}

void writeTextFile(std::string const& path, std::string const& text) {
  // Binary mode keeps LF and CR LF as given on platforms that translate line ends, which the
  // line-end cases depend on.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing before the test flushes the buffer, so an error in the last write is reported too; the
  // destructor would swallow it. A failed open also leaves the stream in the failed state tested
  // below.
  out.close();
  if (!out) throw std::runtime_error("writeTextFile: cannot write " + path);
}

}  // namespace qarn::testdata
