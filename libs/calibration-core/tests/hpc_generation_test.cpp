// The HPC generation: the quadratic-term search and the polynomial pass on prepared spots, the
// generation from mass and raw lists with its settings, protocol and result record, every
// rejection with its protocol line, the raw-list path (ordering, TOF2 conversion in the caller's
// list, a failed conversion) and temperature-compensated spots taking part.

#include "calibration/hpc_polynomial.hpp"
#include "calibration_test_support.hpp"
#include "hpc_test_support.hpp"

#include <calibration-core/factories/halvery_constants_factory.hpp>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::calibration::test {
namespace {

using Lists = std::vector<V>;
using Transformations = std::vector<ICalibrationTransformatorPtr>;

Tof const kTruth{150, 4e5, 0.002};
/// The model the masses of a spot were computed with: the truth without its quadratic term.
Tof const kStartModel{150, 4e5, 0.0};

std::size_t occurrences(std::string const& text, std::string const& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

/// The protocol lines between the two markers (exclusive).
std::vector<std::string> linesBetween(std::string const& text, std::string const& from, std::string const& to) {
  std::vector<std::string> lines;
  std::istringstream in(text.substr(text.find(from) + from.size()));
  std::string line;
  std::getline(in, line);  // the rest of the marker's line
  while (std::getline(in, line) && line.find(to) == std::string::npos) lines.push_back(line);
  return lines;
}

/// The first fit of the HPC calibrator for the spot's flight times.
ICalibrationTransformatorPtr firstFit(Spot const& s) {
  return createCalibratorTOF()->Calibrate(createCalibrationDataHPC(s.raw, s.references, kDelay, kBase),
                                          modeOf(ICalibrationMode::ID_MODE_QUADRATIC_STANDARD));
}

TEST(HpcSearchAndPass, SearchFindsTheQuadraticTermOfTheSpots) {
  HPCPolynomial p;
  p.Set_Criteria(6, 50.0, 0.3, 1, 7, 1);
  V const references = spreadMasses(20, 150.0, 2000.0);
  Spot const spot = spotOf(kTruth, references, 0.0, kStartModel);
  double c2 = 5.0, c0 = 5.0;
  int found = 7;
  ASSERT_EQ(p.FindC2Value({spot.masses}, {V(20, 1e6)}, {spot.model}, references, c2, c0, found, {}), 0);
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(c2, kTruth.c2, 1e-6);
  EXPECT_NEAR(c0, kTruth.c0, 1e-3);
}

TEST(HpcSearchAndPass, SpotWithoutMatchingPeaksIsLeftOutOfTheSearchButNotOfThePass) {
  // Peaks of intensity 0 never match a reference mass, so the calibration test fails.
  HPCPolynomial p;
  p.Set_Criteria(6, 50.0, 0.3, 1, 7, 1);
  V const references = spreadMasses(20, 150.0, 2000.0);
  Spot const spot = spotOf(kTruth, references, 2.0, kStartModel);
  double c2 = 5.0, c0 = 5.0;
  int found = 7;
  ASSERT_EQ(p.FindC2Value({spot.masses}, {V(20, 0.0)}, {spot.model}, references, c2, c0, found, {}), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(c2, 0.0);
  EXPECT_EQ(c0, 5.0);

  double fixed = kTruth.c2;
  V current, next, rms{9}, c1;
  std::vector<std::uint32_t> counts;
  ASSERT_EQ(p.GeneratePolynomial({spot.masses, {}}, {V(20, 0.0), {}}, {spot.model, nullptr}, references, fixed, current, next, rms,
                                 counts, c1),
            0);
  EXPECT_EQ(next.size(), 9u);
  EXPECT_EQ(counts, (std::vector<std::uint32_t>{20, 0}));
  EXPECT_EQ(rms.size(), 2u);
  EXPECT_GT(rms[0], 0.0);
  EXPECT_EQ(rms[1], 0.0);
  EXPECT_NEAR(c1[0], kTruth.C1, 1.0);
  EXPECT_EQ(c1[1], 0.0);
  EXPECT_NE(p.Get_Protocol().find("Len=20  uLen=20 "), std::string::npos) << p.Get_Protocol();
}

TEST(HpcSearchAndPass, RangeFollowsTheReferenceMassesFoundOftenEnough) {
  V const references = spreadMasses(9, 200.0, 1800.0);
  V const inner(references.begin() + 1, references.end() - 1);
  Spot const full = spotOf(kTruth, references, 0.0, kStartModel);
  Spot const partial = spotOf(kTruth, inner, 0.0, kStartModel);
  struct Case {
    std::uint32_t occurrences;
    Lists masses;
    double lo, hi;
  };
  std::vector<Case> const cases{
      {1, {full.masses, partial.masses}, references.front() - 1.0, references.back() + 1.0},
      {2, {full.masses, partial.masses}, inner.front() - 1.0, inner.back() + 1.0},
      // A threshold of 0: every reference mass qualifies, found or not.
      {0, {partial.masses, partial.masses}, references.front() - 1.0, references.back() + 1.0},
      // None reaches the threshold: both ends are the first reference mass.
      {3, {full.masses, partial.masses}, references.front() - 1.0, references.front() + 1.0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.occurrences);
    HPCPolynomial p;
    p.Set_Criteria(4, 50.0, 0.3, 1, 7, c.occurrences);
    double fixed = kTruth.c2;
    V current, next, rms, c1;
    std::vector<std::uint32_t> counts;
    int const result = p.GeneratePolynomial(c.masses, {V(9, 1e6), V(9, 1e6)}, {full.model, full.model}, references, fixed, current,
                                            next, rms, counts, c1);
    std::ostringstream range;
    range << "new min,max=" << c.lo << " " << c.hi << " ";
    EXPECT_NE(p.Get_Protocol().find(range.str()), std::string::npos) << c.occurrences << ": " << p.Get_Protocol();
    if (c.occurrences == 3) {
      EXPECT_EQ(result, -1);  // two points in the range are too few for degree 4
      continue;
    }
    ASSERT_EQ(result, 0);
    EXPECT_EQ(next[0], c.lo);
    EXPECT_EQ(next[1], c.hi);
  }

  // A point counts for the last reference mass closer than 0.2 Da: of two references 0.1 Da apart
  // the first is never counted and does not bound the range.
  V const close{1000.0, 1000.1, 1200.0, 1400.0, 1600.0, 1800.0};
  Spot const spot = spotOf(kTruth, close, 0.0, kTruth);
  HPCPolynomial p;
  p.Set_Criteria(4, 50.0, 0.3, 1, 7, 1);
  double fixed = kTruth.c2;
  V current, next, rms, c1;
  std::vector<std::uint32_t> counts;
  ASSERT_EQ(p.GeneratePolynomial({spot.masses}, {V(6, 1e6)}, {spot.model}, close, fixed, current, next, rms, counts, c1), 0);
  EXPECT_EQ(counts[0], 6u);
  EXPECT_EQ(next[0], 1000.1 - 1.0);
  EXPECT_EQ(next[1], 1801.0);
}

TEST(HpcSearchAndPass, TooFewPointsForTheOrder) {
  // Degree 6: 4 points in the range give -1, 5 and 6 the fitter's error, 7 a polynomial.
  struct Case {
    std::size_t points;
    int result;
    bool throws;
  };
  for (Case const c : {Case{4, -1, false}, Case{5, 0, true}, Case{6, 0, true}, Case{7, 0, false}}) {
    HPCPolynomial p;
    p.Set_Criteria(6, 50.0, 0.3, 1, 7, 1);
    V const references = spreadMasses(c.points, 200.0, 1800.0);
    Spot const spot = spotOf(kTruth, references, 0.0, kStartModel);
    double fixed = kTruth.c2;
    V current, next{42.0}, rms, c1;
    std::vector<std::uint32_t> counts;
    auto const pass = [&] {
      return p.GeneratePolynomial({spot.masses}, {V(c.points, 1e6)}, {spot.model}, references, fixed, current, next, rms, counts, c1);
    };
    if (c.throws) {
      EXPECT_EQ(messageOf<std::runtime_error>(pass), "PolyFitAdvanced::EvalCoefficients(): iNumPara > size.") << c.points;
    } else {
      EXPECT_EQ(pass(), c.result) << c.points;
      EXPECT_EQ(next.size(), c.result == 0 ? 9u : 1u) << c.points;
    }
  }
}

TEST(HpcGeneration, SingleSpotIsAcceptedWithItsRangeAndOrder) {
  V const references = spreadMasses(20, 150.0, 2000.0);
  Spot const spot = spotOf(kTruth, references, 3.0, kStartModel);
  HPCPolynomial p;
  Transformations spots{firstFit(spot)};
  std::string message = "previous";
  p.GenerateFromRawLists(HPCPolynomial::ID_DEVICE_TOF, {spot.raw}, {V(20, 1e6)}, spots, references, 0.0, message);
  EXPECT_EQ(message, "");

  HPCData const& data = p.Get_HPCData();
  EXPECT_TRUE(data.bUse);
  EXPECT_EQ(data.Order, 6u);
  EXPECT_EQ(data.vCoeff.size(), 7u);
  EXPECT_EQ(data.minMass, 149.0);
  EXPECT_EQ(data.maxMass, 2001.0);
  double c0 = 0, c2 = 0;
  p.Get_TOFCoefficients(c0, c2);
  EXPECT_EQ(data.c2, c2);
  EXPECT_EQ(data.c0, c0);
  // The smooth error is partly absorbed by the quadratic term.
  EXPECT_NEAR(c2, kTruth.c2, 1e-3);
  EXPECT_NEAR(c0, kTruth.c0, 0.5);
  double lo = 0, hi = 0;
  std::uint32_t order = 0;
  V coefficients;
  p.Get_HPCPolynomial(lo, hi, order, coefficients);
  EXPECT_EQ(order, 6u);
  EXPECT_EQ(coefficients, data.vCoeff);
  EXPECT_LE(p.Get_MeanSpotError(), 20.0);
  EXPECT_EQ(p.Get_MeanSpotError(), p.Get_MinSpotError());

  std::string const protocol = p.Get_Protocol();
  EXPECT_EQ(occurrences(protocol, "c2Value = "), 4u);
  // Every search has 3 to 10 passes, numbered from 0.
  std::istringstream lines(protocol);
  std::vector<int> passes;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("c2Value = ") == 0) passes.push_back(0);
    std::size_t const at = line.find("   polyDiff=");
    if (at != std::string::npos) {
      EXPECT_EQ(std::stoi(line.substr(line.rfind(' ', at - 1) + 1)), passes.back()) << line;
      ++passes.back();
    }
  }
  ASSERT_EQ(passes.size(), 4u);
  for (int n : passes) {
    EXPECT_GE(n, 3);
    EXPECT_LE(n, 10);
  }
  // The table from 150 (the minimum + 1) in steps of 10 to the maximum.
  std::vector<std::string> const rows = linesBetween(protocol, "  mass      value (ppm)", "########## End Values");
  ASSERT_EQ(rows.size(), 1u + 186u + 1u);
  EXPECT_EQ(rows.front().substr(0, 6), "   150");
  EXPECT_EQ(rows[1].substr(0, 6), "   150");
  EXPECT_EQ(rows[2].substr(0, 6), "   160");
  EXPECT_EQ(rows.back().substr(0, 6), "  2001");
  for (std::string const& row : rows) {
    ASSERT_EQ(row.size(), 17u) << row;
    double const m = std::stod(row.substr(0, 6));
    EXPECT_EQ(std::stoll(row.substr(7)), static_cast<long long>(p.EvalPolynom(m, [&] {
                V v{lo, hi};
                v.insert(v.end(), coefficients.begin(), coefficients.end());
                return v;
              }()) / m * 1e6))
        << row;
  }
  // The detail block at 18 significant digits.
  std::ostringstream detail;
  detail.precision(18);
  detail << "c2Value " << c2 << "\nc0Value " << c0 << "\norder 6\nminMass 149\nmaxMass 2001\nc0 " << coefficients[0] << "\n";
  EXPECT_NE(protocol.find(detail.str()), std::string::npos) << protocol;
  EXPECT_NE(protocol.find("##########   End of polynom data   ####################\n"
                          "#######################################################\n"
                          "Error  mean="),
            std::string::npos);
  EXPECT_NE(protocol.find("  num=1\n"), std::string::npos);
}

TEST(HpcGeneration, ProtocolTableRowsOfARange) {
  // Reference masses from 401.5 to 949.2 give the range 400.5 to 950.2.
  V const references = spreadMasses(10, 401.5, 949.2);
  Spot const spot = spotOf(kTruth, references, 0.0, kStartModel);
  HPCPolynomial p;
  std::string message;
  try {
    p.GenerateFromMassLists(HPCPolynomial::ID_DEVICE_TOF, {spot.masses}, {V(10, 1e6)}, {spot.model}, references, 0.0, message);
  } catch (std::runtime_error const&) {
    // Accepted or not, the table is written.
  }
  std::vector<int> masses;
  for (std::string const& row : linesBetween(p.Get_Protocol(), "  mass      value (ppm)", "########## End Values")) {
    masses.push_back(std::stoi(row.substr(0, 6)));
  }
  std::vector<int> expected{401};
  for (int m = 410; m <= 950; m += 10) expected.push_back(m);
  expected.push_back(950);
  EXPECT_EQ(masses, expected);
}

TEST(HpcGeneration, Rejections) {
  V const references = spreadMasses(20, 150.0, 2000.0);
  Spot const good = spotOf(kTruth, references, 3.0, kStartModel);
  ICalibrationTransformatorPtr const compensated = modelOf(compensatedTOF1(150, 4e5, 0.0));
  ICalibrationTransformatorPtr const trap(
      createTransformator(createCalibrationConstantsFunctionalHalvery(0.0, 1.0), createCalibrationConstantsPhysicalHalvery()).release());
  V const shifted = [&] {  // 400 ppm off: no reference within the simple recalibration's window
    V m;
    for (double r : references) m.push_back(r * (1.0 + 400e-6));
    return m;
  }();
  V const noisy = [&] {  // 35 ppm alternating error: found, but an RMS far above 20 ppm
    V m;
    for (std::size_t i = 0; i < references.size(); ++i) m.push_back(references[i] * (1.0 + (i % 2 == 0 ? 35e-6 : -35e-6)));
    return m;
  }();
  V const intensities(20, 1e6);
  struct Case {
    char const* name;
    std::function<void(HPCPolynomial&, std::string&)> run;
    std::string protocolLine;
    std::string text;
  };
  auto massLists = [](Lists masses, Lists intensities, Transformations spots, V references) {
    return [=](HPCPolynomial& p, std::string& message) {
      p.GenerateFromMassLists(HPCPolynomial::ID_DEVICE_TOF, masses, intensities, spots, references, 0.0, message);
    };
  };
  auto rawLists = [](Lists raw, Lists intensities, Transformations spots, V references) {
    return [=](HPCPolynomial& p, std::string& message) mutable {
      p.GenerateFromRawLists(HPCPolynomial::ID_DEVICE_TOF, raw, intensities, spots, references, 0.0, message);
    };
  };
  std::vector<Case> const cases{
      {"no mass list", massLists({}, {}, {}, references), "ERROR: Size is 0!\n", "hpc polynomial, no data"},
      {"intensity lists", massLists({good.masses}, {}, {good.model}, references), "ERROR: Sizes do not match !\n",
       "hpc polynomial, data size mismatch"},
      {"transformations", massLists({good.masses}, {intensities}, {good.model, good.model}, references),
       "ERROR: Sizes do not match !\n", "hpc polynomial, data size mismatch"},
      {"no reference mass", massLists({good.masses}, {intensities}, {good.model}, {}), "ERROR: vector of reference masses empty !\n",
       "hpc polynomial, no reference mass values"},
      {"no transformation", massLists({good.masses}, {intensities}, {nullptr}, references), "ERROR: vector of calibrators empty !\n",
       "hpc polynomial, no calibrators"},
      {"identifiers 1 and 9", massLists({good.masses, good.masses}, {intensities, intensities}, {good.model, compensated}, references),
       "ERROR: calib ID do not match !\n", "hpc polynomial, calib ID doesn't match"},
      {"ion trap", massLists({good.masses}, {intensities}, {trap}, references), "ERROR: calib ID not valid for HPC\n",
       "hpc polynomial, calib ID not valid for HPC"},
      {"simple recalibration", massLists({shifted}, {intensities}, {good.model}, references), "",
       "HPC simple recalibration failed"},
      {"spot error", massLists({noisy}, {intensities}, {good.model}, references), "RMS too large: ",
       "HPC meanSpotError too large"},
      {"raw lists outnumber transformations", rawLists({good.raw, good.raw}, {intensities, intensities}, {good.model}, references),
       "ERROR: Sizes(Cal) do not match !\n", "listCalib.size() doesn't match listRawValues.size()"},
      {"no raw list", rawLists({}, {}, {good.model}, references), "ERROR: no calibration peaks available !\n",
       "no calibration peaks available"},
      {"fewer raw lists than transformations", rawLists({good.raw}, {intensities}, {good.model, good.model}, references),
       "ERROR: Sizes do not match !\n", "hpc polynomial, data size mismatch"},
  };
  for (Case const& c : cases) {
    // A successful generation first, so that the reset of the result shows.
    HPCPolynomial p;
    std::string message;
    p.GenerateFromMassLists(HPCPolynomial::ID_DEVICE_TOF, {good.masses}, {intensities}, {good.model}, references, 0.0, message);
    ASSERT_TRUE(p.Get_HPCData().bUse) << c.name;
    std::string const before = p.Get_Protocol();
    message = "kept";
    try {
      c.run(p, message);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (std::runtime_error const& e) {
      EXPECT_EQ(std::string(e.what()), c.text) << c.name;
      EXPECT_TRUE(hasStackTrace(e)) << c.name;
    }
    EXPECT_EQ(message, "kept") << c.name;
    std::string const added = p.Get_Protocol().substr(before.size());
    if (!c.protocolLine.empty()) {
      EXPECT_NE(added.find(c.protocolLine), std::string::npos) << c.name << ": " << added;
    }
    // The result record is reset by every generation that starts (the raw-list checks come first).
    if (std::string(c.name).find("raw list") == std::string::npos) {
      EXPECT_EQ(p.Get_HPCData(), HPCData()) << c.name;
    }
  }
}

TEST(HpcGeneration, ASpotCountsFromSevenCalibrants) {
  // Order fixed at 4: six calibrants fit a polynomial but the spot does not count; seven do.
  for (std::size_t n : {6u, 7u}) {
    V const references = spreadMasses(n, 150.0, 2000.0);
    Spot const spot = spotOf(kTruth, references, 1.0, kStartModel);
    HPCPolynomial p;
    p.Set_Order(4);
    Transformations spots{spot.model};
    std::string message;
    auto const generate = [&] {
      p.GenerateFromRawLists(HPCPolynomial::ID_DEVICE_TOF, {spot.raw}, {V(n, 1e6)}, spots, references, 0.0, message);
    };
    if (n == 6) {
      EXPECT_EQ(messageOf<std::runtime_error>(generate), "not enough spots");
      EXPECT_NE(p.Get_Protocol().find("Error  mean=0  min="), std::string::npos);
      EXPECT_NE(p.Get_Protocol().find("Not enough spots: 0 (1 required)\n"), std::string::npos);
      // The polynomial and the constants were kept; the record was not filled.
      double lo = 0, hi = 0;
      std::uint32_t order = 0;
      V coefficients;
      p.Get_HPCPolynomial(lo, hi, order, coefficients);
      EXPECT_EQ(coefficients.size(), 5u);
      EXPECT_EQ(p.Get_HPCData(), HPCData());
    } else {
      generate();
      EXPECT_EQ(p.Get_HPCData().Order, 4u);
    }
  }
}

TEST(HpcGeneration, RawValuesInAnyOrderKeepTheirIntensities) {
  // Raw values in descending order. Only the peak of the largest raw value (2000 Da, outside the
  // mass window) has an intensity: paired correctly, no reference mass finds a peak and the search
  // has nothing to fit; paired with the smallest mass instead, one would.
  V const references = spreadMasses(20, 150.0, 2000.0);
  Spot const spot = spotOf(kTruth, references, 0.0, kStartModel);
  V raw(spot.raw.rbegin(), spot.raw.rend());
  V intensities(20, 0.0);
  intensities[0] = 1e6;
  HPCPolynomial p;
  p.Set_GlobalMaxMass(1900.0);
  Transformations spots{spot.model};
  std::string message;
  try {
    p.GenerateFromRawLists(HPCPolynomial::ID_DEVICE_TOF, {raw}, {intensities}, spots, references, 0.0, message);
  } catch (std::runtime_error const&) {
  }
  std::string const protocol = p.Get_Protocol();
  EXPECT_NE(protocol.find("c2Value = 0   c0Value=0\n"), std::string::npos) << protocol;
}

TEST(HpcGeneration, TemperatureCompensatedSpotsTakePart) {
  V const references = spreadMasses(20, 150.0, 2000.0);
  Spot const spot = spotOf(kTruth, references, 3.0, kStartModel);
  // Strategy 13 in the raw lists: replaced in the caller's list by its compensated TOF1 form
  // (strategy 9), which then takes part.
  ICalibrationTransformatorPtr const tof2 = modelOf(compensatedTOF2(kStartModel.c0, kStartModel.C1, 0.0, 0.0, 0.0));
  Transformations spots{tof2};
  HPCPolynomial fromRaw;
  std::string message;
  fromRaw.GenerateFromRawLists(HPCPolynomial::ID_DEVICE_TOF, {spot.raw}, {V(20, 1e6)}, spots, references, 0.0, message);
  EXPECT_TRUE(fromRaw.Get_HPCData().bUse);
  EXPECT_NE(spots[0], tof2);
  EXPECT_EQ(spots[0]->GetStrategyID(), 9);

  // Strategy 9 in the mass lists: the same result as the plain model.
  HPCPolynomial compensated, plain;
  compensated.GenerateFromMassLists(HPCPolynomial::ID_DEVICE_TOF, {spot.masses}, {V(20, 1e6)},
                                    {modelOf(compensatedTOF1(kStartModel.c0, kStartModel.C1, 0.0))}, references, 0.0, message);
  plain.GenerateFromMassLists(HPCPolynomial::ID_DEVICE_TOF, {spot.masses}, {V(20, 1e6)}, {spot.model}, references, 0.0, message);
  EXPECT_EQ(compensated.Get_HPCData(), plain.Get_HPCData());
  EXPECT_TRUE(compensated.Get_HPCData().bUse);
}

TEST(HpcGeneration, FailedConversionLeavesTheCallersEntry) {
  V const references = spreadMasses(20, 150.0, 2000.0);
  Spot const spot = spotOf(kTruth, references, 3.0, kStartModel);
  // Strategy 13 without compensated constants: the conversion fails and the spot takes no part.
  ICalibrationTransformatorPtr const broken(createTransformatorTof2(
      boost::make_shared<UncompensatedTOF2ConstantsOfStrategy13>(kStartModel.c0, kStartModel.C1, 0.0, 0.0, 0.0),
      createCalibrationConstantsPhysicalTOF(kDelay, kBase)).release());
  ASSERT_EQ(broken->GetStrategyID(), 13);
  std::string message;
  {
    Transformations spots{broken};
    HPCPolynomial p;
    EXPECT_EQ(messageOf<std::runtime_error>([&] {
                p.GenerateFromRawLists(HPCPolynomial::ID_DEVICE_TOF, {spot.raw}, {V(20, 1e6)}, spots, references, 0.0, message);
              }),
              "hpc polynomial, no calibrators");
    EXPECT_EQ(spots[0], broken);
  }
  {
    // With a second spot that converts, the generation goes on without the first.
    ICalibrationTransformatorPtr const good = modelOf(compensatedTOF2(kStartModel.c0, kStartModel.C1, 0.0, 0.0, 0.0));
    Transformations spots{broken, good};
    HPCPolynomial p;
    p.GenerateFromRawLists(HPCPolynomial::ID_DEVICE_TOF, {spot.raw, spot.raw}, {V(20, 1e6), V(20, 1e6)}, spots, references, 0.0,
                           message);
    EXPECT_TRUE(p.Get_HPCData().bUse);
    EXPECT_EQ(spots[0], broken);
    EXPECT_EQ(spots[1]->GetStrategyID(), 9);
  }
}

}  // namespace
}  // namespace qarn::calibration::test
