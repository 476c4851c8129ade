// The ranking of competing matches: goodness, additional elements, the numeric quality with its
// tie band, pattern coverage, and the traced comparison.
#include <cluster-deisotoping/deisotoping2015/match_quality.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

// Checks how two competing matches are ranked, from hand-built `MatchQuality` records that need no
// grid or pattern. `quality` fills a record from positional arguments, and the table test passes
// each pair through `betterThan` in both directions and then through `traceBetterThan`, which has
// to reach the same verdict. The criteria apply in sequence, a later one counting only when the
// earlier ones tie. The remaining tests pin the numbers behind the quality step and the text of
// the trace.
MatchQuality quality(bool good, bool additional, float sum, std::int32_t correlating, bool errorValid, float error,
                     float coverage) {
  MatchQuality q;
  q.good = good;
  q.additionalElements = additional;
  q.intensitySum = sum;
  q.numCorrelating = correlating;
  q.errorValid = errorValid;
  q.error = error;
  q.patternCoverage = coverage;
  return q;
}

TEST(MatchQuality, BetterThanDecidesByGoodnessAdditionalElementsNumbersAndCoverage) {
  struct Case {
    char const* name;
    MatchQuality a;
    MatchQuality b;
    // Weight of the ln(intensity sum) term. At 0 the term has to be left out rather than
    // multiplied, because 0 x ln 0 is NaN and would make every comparison false.
    double compareScaleI;
    bool aBetter;
    bool bBetter;
    char const* decision;
  };
  // Rows set later criteria against the expected winner, so a wrong order of criteria fails: in
  // the first, a wins on goodness despite additional elements, a sum of 1 against 1e6 and the
  // lower coverage. With one error invalid, counting a's 0.1 alone would hand the win to b.
  std::vector<Case> const cases = {
      {"good wins", quality(true, true, 1, 0, true, 0.19f, 0.1f), quality(false, false, 1e6f, 9, true, 0.0f, 1.0f), 1.0,
       true, false, "goodness"},
      {"no additional elements wins", quality(true, false, 1, 0, true, 0.19f, 0.1f),
       quality(true, true, 1e6f, 9, true, 0.0f, 1.0f), 1.0, true, false, "additional elements"},
      {"larger intensity", quality(true, false, 100, 0, false, 0, 0.5f), quality(true, false, 10, 0, false, 0, 0.9f),
       1.0, true, false, "quality"},
      // ln 100 - 3 x 0.1 against ln 100 - 3 x 0.05.
      {"smaller error", quality(true, false, 100, 0, true, 0.1f, 0.9f), quality(true, false, 100, 0, true, 0.05f, 0.5f),
       1.0, false, true, "quality"},
      // An error counts only when both are valid.
      {"one error invalid", quality(true, false, 100, 0, true, 0.1f, 0.9f),
       quality(true, false, 100, 0, false, 0.0f, 0.5f), 1.0, true, false, "pattern coverage"},
      {"correlating share", quality(true, false, 100, 3, false, 0, 0.5f), quality(true, false, 100, 1, false, 0, 0.9f),
       1.0, true, false, "quality"},
      // Within 1e-7 the numbers tie (ln of the next float above 100 is 7.6e-8 larger) and the
      // coverage decides ...
      {"tie band", quality(true, false, 100, 0, false, 0, 0.9f),
       quality(true, false, std::nextafter(100.0f, 200.0f), 0, false, 0, 0.8f), 1.0, true, false, "pattern coverage"},
      // ... and equal coverage makes neither better.
      {"full tie", quality(true, false, 100, 2, true, 0.1f, 0.8f), quality(true, false, 100, 2, true, 0.1f, 0.8f), 1.0,
       false, false, "no difference"},
      // A zero intensity sum has the quality -infinity.
      {"zero sum", quality(true, false, 0, 5, true, 0.0f, 1.0f), quality(true, false, 1e-3f, 0, true, 0.2f, 0.1f), 1.0,
       false, true, "quality"},
      // Without the intensity term the sums do not count, even a zero one.
      {"intensity off", quality(true, false, 0, 0, true, 0.05f, 0.5f), quality(true, false, 1e6f, 0, true, 0.1f, 0.9f),
       0.0, true, false, "quality"},
  };
  for (Case const& c : cases) {
    DeisotopingParameters params;
    params.compareScaleI = c.compareScaleI;
    EXPECT_EQ(c.a.betterThan(c.b, params), c.aBetter) << c.name;
    // The reverse question catches a comparison that calls both sides better; in a full tie both
    // answers are false.
    EXPECT_EQ(c.b.betterThan(c.a, params), c.bBetter) << c.name;
    std::ostringstream trace;
    // The last argument is the indent, matched by the nine spaces expected at the start of the
    // text.
    EXPECT_EQ(c.a.traceBetterThan(c.b, params, trace, 9), c.aBetter) << c.name;
    EXPECT_NE(trace.str().find(c.decision), std::string::npos) << c.name << "\n" << trace.str();
    EXPECT_EQ(trace.str().rfind("         ", 0), 0u) << c.name;  // indented
  }
}

TEST(MatchQuality, NumericQualitiesCombineIntensityErrorAndCorrelatingShares) {
  DeisotopingParameters params;
  params.compareScaleI = 1.0;
  params.corOverErrThreshold = 3.0;
  double qa = 0;
  double qb = 0;
  MatchQuality::calcNumericQualities(quality(true, false, std::exp(2.0f), 1, true, 0.1f, 0),
                                     quality(true, false, 1.0f, 3, true, 0.2f, 0), params, qa, qb);
  // ln(e^2) = 2, minus 3 x 0.1, plus 1 of the 4 correlating components of both matches.
  EXPECT_NEAR(qa, 2.0 - 0.3 + 0.25, 1e-6);
  EXPECT_NEAR(qb, 0.0 - 0.6 + 0.75, 1e-6);
  params.compareScaleI = 2.0;
  MatchQuality::calcNumericQualities(quality(true, false, std::exp(2.0f), 0, false, 0.1f, 0),
                                     quality(true, false, 0.0f, 0, true, 0.2f, 0), params, qa, qb);
  // 2 x ln(e^2) = 4 and nothing else: a's invalid error drops the error term on both sides, and 0
  // of 0 correlating adds no share instead of NaN.
  EXPECT_NEAR(qa, 4.0, 1e-6);
  EXPECT_TRUE(std::isinf(qb) && qb < 0);
}

TEST(MatchQuality, TheTraceShowsAnInvalidErrorAsADash) {
  std::ostringstream trace;
  quality(true, false, 10, 0, false, 0.3f, 0.5f)
      .traceBetterThan(quality(true, false, 20, 0, true, 0.125f, 0.5f), DeisotopingParameters(), trace, 2);
  std::string const text = trace.str();
  // The left column is the object called, the right one its argument; the stored 0.3 must not
  // appear.
  EXPECT_NE(text.find("error:              - | 0.125"), std::string::npos) << text;
  // Errors, correlating counts and coverage cannot separate the two, so the sums 10 and 20 decide
  // for the argument, which the trace calls "best".
  EXPECT_NE(text.find("best is better by quality"), std::string::npos) << text;
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
