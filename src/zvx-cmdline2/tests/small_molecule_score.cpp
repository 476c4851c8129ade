/*
 * Reads the feature rows of a run from its SQLite file and compares them with the planted
 * compounds. scoreSmallMolecules makes two passes: the first gives each row at most one owning
 * compound and sorts it into correct, misread or unrelated; the second goes over the compounds and
 * turns the tallies into found and duplicate counts and report lines. Scores of several runs add
 * up with +=, and the ratios are computed from the counts on request, so they also hold for a sum.
 */
#include "small_molecule_score.hpp"

#include <sqlite/cppsqlite3_db.hpp>
#include <sqlite/cppsqlite3_query.hpp>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>

namespace zvx_test {
namespace {

// readRows fills this by position, so the member order has to follow the column order of its
// SELECT.
struct Row {
  double mz, rtLower, rtUpper;
  int charge, clusters;
};

std::vector<Row> readRows(std::string const& featuresFile) {
  CppSQLite3DB db;
  db.open(featuresFile, CppSQLite3DB::OpenMode::ReadOnly);
  // No ORDER BY is needed: each row is judged independently of the others, so their order shows
  // only in the report lines.
  CppSQLite3Query q = db.execQuery("SELECT MZ, RT_lower, RT_upper, Charge, ClusterCount FROM LcTimsMsFeature");
  std::vector<Row> rows;
  for (; !q.eof(); q.nextRow()) {
    rows.push_back({q.getFloatField(0), q.getFloatField(1), q.getFloatField(2), q.getIntField(3), q.getIntField(4)});
  }
  return rows;
}

// The two limits meet at m/z 1000: at 400 the fixed 0.01 applies, at 1500 the relative limit gives
// 0.015.
double tolerance(double mz) { return std::max(0.01, mz * 10e-6); }

}  // namespace

// A run without features scores 1.0 instead of dividing by zero, so a high precision says nothing
// unless recall is looked at too.
double SmallMoleculeScore::precision() const {
  return written == 0 ? 1.0 : static_cast<double>(correct) / static_cast<double>(written);
}

double SmallMoleculeScore::recallThreeOrMore() const {
  return plantedThreeOrMore == 0 ? 1.0 : static_cast<double>(foundThreeOrMore) / static_cast<double>(plantedThreeOrMore);
}

SmallMoleculeScore& SmallMoleculeScore::operator+=(SmallMoleculeScore const& o) {
  written += o.written;
  correct += o.correct;
  misread += o.misread;
  duplicates += o.duplicates;
  unrelated += o.unrelated;
  found += o.found;
  planted += o.planted;
  foundThreeOrMore += o.foundThreeOrMore;
  plantedThreeOrMore += o.plantedThreeOrMore;
  details.insert(details.end(), o.details.begin(), o.details.end());
  return *this;
}

std::ostream& operator<<(std::ostream& out, SmallMoleculeScore const& s) {
  return out << s.written << " written, " << s.correct << " correct, " << s.misread << " misread, " << s.duplicates
             << " duplicates, " << s.unrelated << " unrelated, found " << s.found << " of " << s.planted
             << " (3+ isotopes: " << s.foundThreeOrMore << " of " << s.plantedThreeOrMore << "), precision "
             << std::fixed << std::setprecision(4) << s.precision() << std::defaultfloat;
}

SmallMoleculeScore scoreSmallMolecules(std::string const& featuresFile, synthcommon::Truth const& truth,
                                       std::vector<qarn::testdata::PlantedFeature> const& compounds) {
  std::vector<Row> const rows = readRows(featuresFile);
  std::vector<synthcommon::FeatureTruth> const& planted = truth.features;
  // The planted compound of each truth entry (same charge, nearest monoisotopic m/z), for its formula.
  auto compoundOf = [&](synthcommon::FeatureTruth const& f) -> qarn::testdata::PlantedFeature const* {
    qarn::testdata::PlantedFeature const* best = nullptr;
    for (auto const& c : compounds) {
      // Null comes back when no compound has this charge; the report then prints "?" as the
      // formula.
      if (c.charge != f.charge) continue;
      if (!best || std::abs(c.monoMz() - f.monoisotopicMz) < std::abs(best->monoMz() - f.monoisotopicMz)) best = &c;
    }
    return best;
  };
  auto elutes = [](Row const& r, synthcommon::FeatureTruth const& f) {
    return r.rtLower <= f.rtApex && f.rtApex <= r.rtUpper;
  };
  auto correct = [&](Row const& r, synthcommon::FeatureTruth const& f) {
    return r.charge == f.charge && std::abs(r.mz - f.monoisotopicMz) <= tolerance(f.monoisotopicMz) && elutes(r, f);
  };

  SmallMoleculeScore s;
  s.written = rows.size();
  s.planted = planted.size();
  std::vector<std::size_t> onCompound(planted.size(), 0);
  std::vector<bool> found(planted.size(), false);
  for (Row const& r : rows) {
    // The index one past the last compound stands for "no owner".
    std::size_t owner = planted.size();
    bool isCorrect = false;
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < planted.size() && !isCorrect; ++i) {
      auto const& f = planted[i];
      // A correct match ends the search and replaces a misread candidate noted earlier, however
      // near that was. If a row fits two compounds, the one earlier in the truth takes it.
      if (correct(r, f)) {
        owner = i;
        isCorrect = true;
        break;
      }
      if (!elutes(r, f) || f.isotopes.mz.empty()) continue;
      double const spacing = 1.00336 / f.charge;
      // The charge of the row plays no part here, so wrong-charge readings are caught as well. For
      // charge 2 and a first isotope at 500.0 the spacing is 0.50168 and the window opens at
      // 499.44832: a row at 499.5 lies on the compound, one at 499.4 does not.
      if (r.mz < f.isotopes.mz.front() - spacing - 0.05 || r.mz > f.isotopes.mz.back() + 0.05) continue;
      double const d = std::abs(r.mz - f.monoisotopicMz);
      if (d < nearest) {
        nearest = d;
        owner = i;
      }
    }
    if (owner == planted.size()) {
      ++s.unrelated;
      continue;
    }
    ++onCompound[owner];
    if (isCorrect) {
      ++s.correct;
      found[owner] = true;
    } else {
      ++s.misread;
    }
  }
  for (std::size_t i = 0; i < planted.size(); ++i) {
    auto const& f = planted[i];
    bool const threeOrMore = f.isotopes.mz.size() >= 3;
    s.found += found[i] ? 1 : 0;
    s.plantedThreeOrMore += threeOrMore ? 1 : 0;
    s.foundThreeOrMore += threeOrMore && found[i] ? 1 : 0;
    // Duplicates overlap with the other classes: one correct and two misread rows on a compound
    // give 2 misread and 2 duplicates.
    if (onCompound[i] > 1) s.duplicates += onCompound[i] - 1;
    // True for any misread row, and also for a second correct one. The compound gets a single line
    // however many rows it owns.
    bool const misreadHere = onCompound[i] > (found[i] ? 1u : 0u);
    if (!misreadHere) continue;
    // The compound's features, for the report.
    std::ostringstream line;
    auto const* c = compoundOf(f);
    line << (c ? c->formula : std::string("?")) << " z " << f.charge << " mono " << std::fixed << std::setprecision(4)
         << f.monoisotopicMz << " shares";
    for (double const share : f.isotopes.fraction) {
      line << ' ' << std::setprecision(2) << share / *std::max_element(f.isotopes.fraction.begin(), f.isotopes.fraction.end());
    }
    line << " ->";
    // Rows are chosen by position again, not by owner, so a row credited to an overlapping
    // compound is listed here too.
    for (Row const& r : rows) {
      if (!elutes(r, f)) continue;
      double const spacing = 1.00336 / f.charge;
      if (r.mz < f.isotopes.mz.front() - spacing - 0.05 || r.mz > f.isotopes.mz.back() + 0.05) continue;
      line << " [z " << r.charge << " at M" << std::showpos << std::setprecision(2)
           << (r.mz - f.monoisotopicMz) / spacing << std::noshowpos << " (" << std::setprecision(1)
           << (r.mz - f.monoisotopicMz - std::round((r.mz - f.monoisotopicMz) / spacing) * spacing) / r.mz * 1e6
           << " ppm), " << r.clusters << " clusters]";
    }
    s.details.push_back(line.str());
  }
  return s;
}

}  // namespace zvx_test
