// The numeric routines on sampled traces: Gaussian smoothing, the range search, the linear
// interpolation, the correlation of two traces and the interval over a threshold.
#include <cluster-deisotoping/trace/gaussian_filter.hpp>
#include <cluster-deisotoping/trace/range_over_threshold.hpp>
#include <cluster-deisotoping/trace/signal_correlation.hpp>

#include "parameter_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::messageOf;
namespace interp = qarn::math::interpolation_details;

// --- smoothing --------------------------------------------------------------------------------

TEST(GaussianKernel, LengthFollowsSigmaAndTheSizeLimit) {
  struct Case {
    double sigma;
    std::int32_t maxSize;
    std::size_t length;
  };
  Case const cases[] = {
      {1.0, 100, 5},   // 3.2 + 1.5 = 4.7 -> 4, even, raised to 5
      {2.0, 100, 7},   // 7.9 -> 7
      {0.1, 100, 1},   // 1.82 -> 1: no smoothing
      {0.0, 100, 1},   // one sample is exactly 1 whatever the sigma
      {-3.0, 100, 1},  // below 1
      {1.0, 2, 1},     // one sample of data: limit 2, even at the limit, lowered to 1
      {1.0, 4, 3},     // 4 at the limit 4: lowered to 3
      {5.0, 6, 5},     // 17.5 -> limit 6, lowered to 5
      {1e30, 9, 9},    // a huge sigma is cut to the limit
  };
  for (Case const& c : cases) {
    std::vector<double> const k = gaussianKernel(c.sigma, c.maxSize);
    ASSERT_EQ(k.size(), c.length) << "sigma " << c.sigma << " limit " << c.maxSize;
    EXPECT_NEAR(std::accumulate(k.begin(), k.end(), 0.0), 1.0, 1e-12);
    for (std::size_t i = 0; i < k.size(); ++i) EXPECT_EQ(k[i], k[k.size() - 1 - i]);  // centred
  }
  EXPECT_EQ(gaussianKernel(0.1f, 100), std::vector<float>{1.0f});
  EXPECT_EQ(gaussianKernel(std::numeric_limits<float>::quiet_NaN(), 100), std::vector<float>{1.0f});
}

TEST(GaussianKernel, ValuesAreTheNormalisedDensity) {
  std::vector<double> const k = gaussianKernel(1.0, 100);
  double const total = 1.0 + 2 * std::exp(-0.5) + 2 * std::exp(-2.0);
  EXPECT_DOUBLE_EQ(k[2], 1.0 / total);
  EXPECT_DOUBLE_EQ(k[1], std::exp(-0.5) / total);
  EXPECT_DOUBLE_EQ(k[0], std::exp(-2.0) / total);
}

TEST(GetFilteredVector, KeepsLengthAndConstantTracesAndExtendsTheEnds) {
  for (std::size_t n : {1u, 2u, 3u, 7u, 40u}) {
    std::vector<float> const flat(n, 3.5f);
    std::vector<float> const out = getFilteredVector(flat, 1.5f);
    ASSERT_EQ(out.size(), n);
    for (float v : out) EXPECT_FLOAT_EQ(v, 3.5f);
  }
  EXPECT_TRUE(getFilteredVector(std::vector<double>{}, 2.0).empty());

  // A step: the ends are padded with copies of the end values, so the first output is pulled up
  // only by the kernel's right half reaching the step.
  std::vector<double> const step = {0, 0, 0, 0, 10, 10, 10, 10};
  std::vector<double> const k = gaussianKernel(1.0, 16);
  std::vector<double> const out = getFilteredVector(step, 1.0);
  ASSERT_EQ(out.size(), step.size());
  EXPECT_DOUBLE_EQ(out[0], 0.0);
  EXPECT_DOUBLE_EQ(out[3], 10 * k[3] + 10 * k[4]);
  EXPECT_DOUBLE_EQ(out[4], 10 * (k[0] + k[1] + k[2]));
  EXPECT_DOUBLE_EQ(out[7], 10.0);
}

TEST(GetFilteredVector, AccumulatesSinglePrecisionInputsInDouble) {
  // Large and small values side by side: a float sum would lose the small contributions.
  std::vector<float> const in = {16777216.0f, 1.0f, 3.0f, 16777216.0f, 5.0f, 7.0f, 16777216.0f};
  std::vector<float> const k = gaussianKernel(1.0f, 14);
  std::vector<float> ext;
  ext.insert(ext.end(), 2, in.front());
  ext.insert(ext.end(), in.begin(), in.end());
  ext.insert(ext.end(), 2, in.back());
  std::vector<float> inDouble(in.size()), inFloat(in.size());
  for (std::size_t j = 0; j < in.size(); ++j) {
    double d = 0;
    float f = 0;
    for (std::size_t i = 0; i < k.size(); ++i) {
      d += double(ext[j + i]) * double(k[i]);
      f += ext[j + i] * k[i];
    }
    inDouble[j] = float(d);
    inFloat[j] = f;
  }
  ASSERT_NE(inDouble, inFloat) << "the case must tell the two sums apart";
  EXPECT_EQ(getFilteredVector(in, 1.0f), inDouble);
}

TEST(GetFilteredVector, OutputFormReturnsTheInputOnlyForSigmaZero) {
  std::vector<float> const in = {1, 5, 2, 8, 3};
  std::vector<float> out = {42};
  EXPECT_EQ(&getFilteredVector(in, out, 0.0f), &in);
  EXPECT_EQ(out, std::vector<float>{42});  // untouched

  std::vector<float> const& smoothed = getFilteredVector(in, out, 1.0f);
  EXPECT_EQ(&smoothed, &out);
  EXPECT_EQ(out, getFilteredVector(in, 1.0f));

  std::vector<float> const& copied = getFilteredVector(in, out, -1.0f);
  EXPECT_EQ(&copied, &out);
  EXPECT_EQ(out, in);
}

// --- range search and interpolation -----------------------------------------------------------

TEST(FindRange, StartsAndEndsAtTheNearestSamples) {
  std::vector<float> const x = {0, 1, 2, 3, 4};
  std::vector<float> const y = {10, 11, 12, 13, 14};
  struct Case {
    float lower, upper;
    std::size_t begin, size;
  };
  Case const cases[] = {
      {1.0f, 3.0f, 1, 3},      // on samples
      {0.4f, 2.6f, 0, 4},      // both nearer to the outer neighbour
      {0.6f, 2.4f, 1, 2},      // both nearer to the inner neighbour
      {-5.0f, 10.0f, 0, 5},    // beyond both ends
      {10.0f, 20.0f, 4, 1},    // nothing reaches lower: the last sample
      {-5.0f, -1.0f, 0, 1},    // the first sample reaches upper
      {3.0f, 1.0f, 2, 1},      // reversed bounds meet at their mean, 2
  };
  for (Case const& c : cases) {
    std::span<float const> xs, ys;
    utils::details::findRange(x, y, c.lower, c.upper, xs, ys);
    EXPECT_EQ(xs.data(), x.data() + c.begin) << c.lower << ".." << c.upper;
    EXPECT_EQ(xs.size(), c.size) << c.lower << ".." << c.upper;
    EXPECT_EQ(ys.data(), y.data() + c.begin);
    EXPECT_EQ(ys.size(), c.size);
  }

  // Both bounds exactly at a midpoint: the range closes before it opens.
  std::vector<float> const two = {0, 1};
  std::span<float const> xs, ys;
  utils::details::findRange(two, two, 0.5f, 0.5f, xs, ys);
  EXPECT_TRUE(xs.empty());
  utils::details::findRange({}, {}, 0.0f, 1.0f, xs, ys);
  EXPECT_TRUE(xs.empty());

  EXPECT_EQ(messageOf<std::invalid_argument>([&] { utils::details::findRange(x, two, 0, 1, xs, ys); }),
            "sizes of x and y don't match.");
}

TEST(InterpolateLcWorker, InterpolatesClampsAndSnapsWithinEpsilon) {
  interp::LinearInterpolate<float> const rule{1.1920929e-7f};
  std::vector<float> const x = {0, 1, 2};
  std::vector<float> const y = {10, 20, 40};
  std::vector<float> const q = {-1, 0, 0.5f, 1, 1.25f, 2, 3};
  std::vector<float> out(q.size());
  interp::interpolate_LC_worker(x, y, q, out, rule);
  EXPECT_EQ(out, (std::vector<float>{10, 10, 15, 20, 25, 40, 40}));

  // Relative positions closer than epsilon to a sample take its value exactly.
  std::vector<float> const wideX = {0, 1e6f};
  std::vector<float> const wideY = {10, 20};
  std::vector<float> const near = {0.1f, 1e6f - 0.0625f};
  std::vector<float> snapped(2);
  interp::interpolate_LC_worker(wideX, wideY, near, snapped, rule);
  EXPECT_EQ(snapped, (std::vector<float>{10, 20}));
  interp::interpolate_LC_worker(wideX, wideY, near, snapped, interp::LinearInterpolate<float>{0.0f});
  EXPECT_NE(snapped[0], 10.0f);
  EXPECT_NE(snapped[1], 20.0f);

  EXPECT_EQ(messageOf<std::invalid_argument>([&] { interp::interpolate_LC_worker(x, wideY, q, out, rule); }),
            "x size not equal y size");
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { interp::interpolate_LC_worker({}, {}, q, out, rule); }),
            "x must not be empty");
  std::vector<float> tooShort(2);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { interp::interpolate_LC_worker(x, y, q, tooShort, rule); }),
            "output size not equal query size");
}

// --- correlation ------------------------------------------------------------------------------

struct Trace {
  std::vector<float> x, y;
};

/// A Gaussian peak at `centre` sampled at 0, 1, ..., n - 1.
Trace peakAt(float centre, std::size_t n = 21, float offset = 0.0f) {
  Trace t;
  for (std::size_t i = 0; i < n; ++i) {
    t.x.push_back(float(i) + offset);
    t.y.push_back(100.0f * std::exp(-0.5f * (float(i) - centre) * (float(i) - centre) / 4.0f));
  }
  return t;
}

struct Correlation {
  double zero = 0, best = 0, shift = 0;
};

Correlation correlate(Trace const& a, Trace const& b, double step, double maxShift, double minOverlap,
                      std::uint64_t minPoints) {
  Correlation c;
  utils::correlateSignals(a.x, a.y, b.x, b.y, step, maxShift, minOverlap, minPoints, c.zero, c.best, c.shift);
  return c;
}

TEST(CorrelateSignals, ZeroShiftAndBestShift) {
  Trace const a = peakAt(10);
  Correlation const same = correlate(a, a, 0.0, 5.0, 0.0, 3);
  EXPECT_NEAR(same.zero, 1.0, 1e-5);
  EXPECT_EQ(same.best, same.zero);  // step 0: only the zero shift
  EXPECT_EQ(same.shift, 0.0);

  // The second peak lies 2 later: moving it by -2 aligns them.
  Trace const b = peakAt(12);
  Correlation const shifted = correlate(a, b, 1.0, 5.0, 0.0, 3);
  EXPECT_LT(shifted.zero, 0.9);
  EXPECT_NEAR(shifted.best, 1.0, 1e-5);
  EXPECT_EQ(shifted.shift, -2.0);
  // The step's sign does not matter; the shift range is cut to the traces' span.
  Correlation const negative = correlate(a, b, -1.0, 1e9, 0.0, 3);
  EXPECT_EQ(negative.shift, -2.0);
  EXPECT_EQ(negative.zero, shifted.zero);
}

TEST(CorrelateSignals, UncomputableCasesGiveNaNAndFlatTracesZero) {
  Trace const a = peakAt(3, 6);
  Trace const far = peakAt(3, 6, 10.0f);
  Correlation const apart = correlate(a, far, 0.0, 0.0, 0.0, 1);
  EXPECT_TRUE(std::isnan(apart.zero));
  EXPECT_TRUE(std::isnan(apart.best));
  EXPECT_TRUE(std::isnan(apart.shift));

  Correlation const fewPoints = correlate(a, a, 0.0, 0.0, 0.0, 7);
  EXPECT_TRUE(std::isnan(fewPoints.zero));
  EXPECT_TRUE(std::isnan(fewPoints.best));

  Trace const empty;
  EXPECT_TRUE(std::isnan(correlate(a, empty, 1.0, 1.0, 0.0, 0).best));

  Trace flat = a;
  std::fill(flat.y.begin(), flat.y.end(), 5.0f);
  Correlation const withFlat = correlate(a, flat, 0.0, 0.0, 0.0, 3);
  EXPECT_EQ(withFlat.zero, 0.0);
  EXPECT_EQ(withFlat.best, 0.0);
  EXPECT_EQ(withFlat.shift, 0.0);

  // A minimum of 0 points still needs a sample on each side: the overlap [0.5, 0.5] of these
  // traces holds none of the first.
  Trace const left{{0, 1}, {1, 2}};
  Trace const right{{0.5f, 2}, {1, 2}};
  EXPECT_TRUE(std::isnan(correlate(left, Trace{{0.5f}, {3}}, 0.0, 0.0, 0.0, 0).zero));
  EXPECT_FALSE(std::isnan(correlate(left, right, 0.0, 0.0, 0.0, 0).zero));
}

TEST(CorrelateSignals, MinimumOverlapIsAFractionOfTheUnion) {
  Trace const a = peakAt(5, 11);            // 0 .. 10
  Trace const b = peakAt(5, 11, 5.0f);      // 5 .. 15: overlap 5 of a union of 15
  EXPECT_FALSE(std::isnan(correlate(a, b, 0.0, 0.0, 0.3, 3).zero));
  EXPECT_TRUE(std::isnan(correlate(a, b, 0.0, 0.0, 0.34, 3).zero));

  Trace const point{{4}, {1}};
  // A union of zero width always counts; one sample each has no variance.
  EXPECT_EQ(correlate(point, point, 0.0, 0.0, 0.9, 1).zero, 0.0);
}

TEST(CorrelateSignals, RefusesUnequalLengths) {
  Trace bad = peakAt(3, 6);
  bad.y.pop_back();
  Trace const good = peakAt(3, 6);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { correlate(bad, good, 0, 0, 0, 1); }), "sizes of x and y don't match.");
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { correlate(good, bad, 0, 0, 0, 1); }), "sizes of x and y don't match.");
}

// --- interval over a threshold ----------------------------------------------------------------

TEST(FollowsProfile, TellsAnElutionFromScatterAboutOneLevel) {
  // 0.5 s spectra; a Gaussian elution (sigma 10 s, apex 360 counts at 20 s) and the same top with
  // counting scatter of +-20.
  std::vector<float> x, gaussian;
  for (int k = 0; k <= 80; ++k) {
    x.push_back(0.5f * static_cast<float>(k));
    float const t = (x.back() - 20.0f) / 10.0f;
    gaussian.push_back(360.0f * std::exp(-0.5f * t * t));
  }
  std::vector<float> scattered = gaussian;
  for (std::size_t k = 0; k < scattered.size(); ++k) scattered[k] += k % 2 == 0 ? 20.0f : -20.0f;
  struct Case {
    std::vector<float> const* y;
    float lower, upper;
    bool profile;
    char const* what;
  };
  std::vector<Case> const cases = {
      {&gaussian, 0.0f, 40.0f, true, "the whole elution"},
      {&scattered, 0.0f, 40.0f, true, "the whole elution with scatter"},
      {&scattered, 5.0f, 12.0f, true, "a flank with scatter"},
      {&scattered, 18.0f, 21.5f, false, "the top with scatter: 8 samples"},
      {&gaussian, 18.0f, 21.5f, true, "the top without scatter"},
      {&scattered, 19.0f, 20.5f, true, "4 samples: too few to tell"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(utils::followsProfile(x, *c.y, c.lower, c.upper), c.profile) << c.what;
  }
  std::vector<float> const constant(x.size(), 100.0f);
  EXPECT_TRUE(utils::followsProfile(x, constant, 0.0f, 40.0f));
  std::vector<float> const shortY(3, 1.0f);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { utils::followsProfile(x, shortY, 0.0f, 1.0f); }),
            "sizes of x and y don't match.");
}

TEST(GetRangeOverThreshold, CrossingsScaledAroundTheApexAndCut) {
  std::vector<float> const x = {0, 1, 2, 3, 4, 5, 6};
  std::vector<float> const y = {0, 2, 4, 10, 4, 2, 0};
  struct Case {
    float fraction, scale;
    float lower, upper;              // result
    float rawLower, rawUpper;        // crossing interval
  };
  float const l = 2.0f + 1.0f / 6.0f;  // 5 crossed between (2, 4) and (3, 10)
  float const r = 4.0f - 1.0f / 6.0f;
  Case const cases[] = {
      {0.5f, 1.0f, l, r, l, r},
      {0.5f, 2.0f, 3.0f - 2 * (3.0f - l), 3.0f + 2 * (r - 3.0f), l, r},
      {0.5f, 10.0f, 0.0f, 6.0f, l, r},     // cut to the trace
      {0.5f, 0.0f, 3.0f, 3.0f, l, r},      // the apex alone
      {1.0f, 1.0f, 3.0f, 3.0f, 3.0f, 3.0f},  // the maximum itself as threshold
      {2.0f, 1.0f, 3.0f, 3.0f, 3.0f, 3.0f},  // capped at the maximum
      {0.0f, 1.0f, 0.0f, 6.0f, 0.0f, 6.0f},  // every value reaches 0: the ends
  };
  for (Case const& c : cases) {
    ClosedInterval<float> raw{-1, -1};
    ClosedInterval<float> const got = getRangeOverThreshold(y, x, c.fraction, c.scale, &raw);
    EXPECT_FLOAT_EQ(got.lower, c.lower) << c.fraction << " x " << c.scale;
    EXPECT_FLOAT_EQ(got.upper, c.upper) << c.fraction << " x " << c.scale;
    EXPECT_FLOAT_EQ(raw.lower, c.rawLower);
    EXPECT_FLOAT_EQ(raw.upper, c.rawUpper);
    EXPECT_EQ(getRangeOverThreshold(y, x, c.fraction, c.scale, nullptr), got);
  }
}

TEST(GetRangeOverThreshold, EdgesOfTheTrace) {
  // The apex is the first of equal maxima.
  std::vector<float> const x = {0, 1, 2, 3};
  EXPECT_EQ(getRangeOverThreshold(std::vector<float>{1, 5, 5, 1}, x, 0.5f, 0.0f, nullptr),
            (ClosedInterval<float>{1, 1}));
  // Values at or above the threshold at both ends: the crossings are the ends.
  ClosedInterval<float> raw;
  getRangeOverThreshold(std::vector<float>{10, 8, 6, 9}, x, 0.1f, 1.0f, &raw);
  EXPECT_EQ(raw, (ClosedInterval<float>{0, 3}));
  // Values that are not numbers never reach the threshold: the ends.
  float const nan = std::numeric_limits<float>::quiet_NaN();
  getRangeOverThreshold(std::vector<float>{nan, nan, nan, nan}, x, 0.5f, 1.0f, &raw);
  EXPECT_EQ(raw, (ClosedInterval<float>{0, 3}));

  raw = {7, 7};
  EXPECT_EQ(getRangeOverThreshold({}, {}, 0.5f, 1.0f, &raw), (ClosedInterval<float>{0, 0}));
  EXPECT_EQ(raw, (ClosedInterval<float>{0, 0}));
  EXPECT_EQ(messageOf<std::logic_error>([&] { getRangeOverThreshold(std::vector<float>{1}, x, 0.5f, 1.0f, nullptr); }),
            "in getRangeOverThreshold: wrong size");
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
