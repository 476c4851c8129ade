// Positions in ascending sample sequences: exact samples, interpolation, the tolerance at both
// ends, and the read errors.
#include <cluster-deisotoping/range_pos.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

TEST(RangePos, FindsSamplesInterpolatesAndKeepsTheToleranceAtBothEnds) {
  std::vector<float> const samples{1.0f, 2.0f, 4.0f};
  std::vector<float> const y{10.0f, 20.0f, 40.0f};
  // Each row gives the position expected for a value. Between samples the fraction is the distance
  // from the left sample divided by the gap: 3.0 between 2 and 4 gives index 1 and fraction 0.5,
  // so y yields 20 + 0.5 × 20 = 30.
  struct Case {
    char const* what;
    std::vector<float> samples;
    double v;
    bool valid;
    std::uint64_t index;
    bool interpolate;
    double fraction;
    std::optional<double> value;  // get(y), when valid
  };
  Case const cases[] = {
      {"empty sequence", {}, 1.0, false, 0, false, 0.0, std::nullopt},
      {"inner sample exactly", samples, 2.0, true, 1, false, 0.0, 20.0},
      {"last sample exactly", samples, 4.0, true, 2, false, 0.0, 40.0},
      {"first sample exactly", samples, 1.0, true, 0, false, 0.0, 10.0},
      {"between samples", samples, 3.0, true, 1, true, 0.5, 30.0},
      {"just above the first sample", samples, 1.25, true, 0, true, 0.25, 12.5},
      {"below the first sample within the tolerance", samples, 0.6, true, 0, false, 0.0, 10.0},
      {"below the first sample beyond the tolerance", samples, 0.4, false, 0, false, 0.0, std::nullopt},
      {"above the last sample within the tolerance", samples, 4.4, true, 2, false, 0.0, 40.0},
      {"above the last sample beyond the tolerance", samples, 4.6, false, 0, false, 0.0, std::nullopt},
      {"one sample, inside the tolerance", {5.0f}, 5.3, true, 0, false, 0.0, 10.0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // The tolerance of 0.5 applies outside the sequence: 0.6 is 0.4 below the first sample and
    // snaps to index 0, while 0.4 is 0.6 below it and is rejected.
    RangePos const pos(std::span<float const>(c.samples), c.v, 0.5);
    EXPECT_EQ(pos.valid, c.valid);
    // A rejected position has no meaningful index or fraction, so those table entries are
    // placeholders, and the empty value must not be dereferenced below.
    if (!c.valid) continue;
    EXPECT_EQ(pos.index, c.index);
    EXPECT_EQ(pos.interpolate, c.interpolate);
    if (c.interpolate) {
      EXPECT_DOUBLE_EQ(pos.fraction, c.fraction);
    }
    EXPECT_DOUBLE_EQ(pos.get(std::span<float const>(y)), *c.value);
    // The same numbers in double precision must read alike, which covers the second element type
    // that get accepts.
    std::vector<double> const yd(y.begin(), y.end());
    EXPECT_DOUBLE_EQ(pos.get(std::span<double const>(yd)), *c.value);
  }
}

TEST(RangePos, SamplesAreComparedInDoublePrecision) {
  // 0.1f lies above 0.1 in double precision: 0.1 falls between the samples 0 and 0.1f.
  std::vector<float> const samples{0.0f, 0.1f};
  // With tolerance 0 there is no snapping to hide the rounding of 0.1f. Narrowing the searched
  // value to float would make it equal to the second sample and give index 1 without
  // interpolation.
  RangePos const pos(std::span<float const>(samples), 0.1, 0.0);
  ASSERT_TRUE(pos.valid);
  EXPECT_EQ(pos.index, 0u);
  EXPECT_TRUE(pos.interpolate);
  EXPECT_LT(pos.fraction, 1.0);
  // Double samples are searched the same way.
  std::vector<double> const doubles{0.0, 0.1};
  RangePos const exact(std::span<double const>(doubles), 0.1, 0.0);
  EXPECT_EQ(exact.index, 1u);
  EXPECT_FALSE(exact.interpolate);
}

TEST(RangePos, ReadsOutsideTheSequenceOrAtAnInvalidPositionFail) {
  std::vector<float> const samples{1.0f, 2.0f, 4.0f};
  std::vector<float> const y{10.0f, 20.0f, 40.0f};
  // One element makes index 1 the first one out of range: the position 2.0 fails on its own index,
  // while 1.5 has the valid index 0 and fails on its right neighbour.
  std::vector<float> const shortY{10.0f};
  auto const at = [&](double v) { return RangePos(std::span<float const>(samples), v, 0.5); };
  // Returns the text of a logic_error or of a type derived from it. Another exception type escapes
  // and fails the test, and a read that succeeds gives a text that matches no expected message.
  auto const message = [](auto const& read) -> std::string {
    try {
      read();
    } catch (std::logic_error const& e) {
      return e.what();
    }
    return "<no error>";
  };
  using Y = std::span<float const>;
  struct Case {
    char const* what;
    // The read is stored as a callable so that it throws inside the helper's try block and not
    // while the table is being built.
    std::function<void()> read;
    char const* expected;
  };
  Case const cases[] = {
      {"get, not valid", [&] { at(9.0).get(Y(y)); }, "in RangePos::get: invalid index"},
      {"get, index beyond y", [&] { at(2.0).get(Y(shortY)); }, "in RangePos::get: invalid index"},
      {"get, interpolation partner beyond y", [&] { at(1.5).get(Y(shortY)); }, "in RangePos::get: invalid index"},
      {"getLft, not valid", [&] { at(0.0).getLft(Y(y)); }, "in RangePos::getLft: invalid index"},
      {"getLft, index beyond y", [&] { at(4.0).getLft(Y(shortY)); }, "in RangePos::getLft: invalid index"},
      {"getRgt at the last sample of a valid position", [&] { at(4.0).getRgt(Y(y)); },
       "in RangePos::getRgt: invalid index"},
      {"getRgt, not valid", [&] { RangePos().getRgt(Y(y)); }, "in RangePos::getRgt: invalid index"},
  };
  for (Case const& c : cases) EXPECT_EQ(message(c.read), c.expected) << c.what;

  // The position 3.0 lies midway between samples 1 and 2, yet the two one-sided reads return the
  // plain neighbours 20 and 40, without blending them.
  RangePos const inner = at(3.0);
  EXPECT_DOUBLE_EQ(inner.getLft(Y(y)), 20.0);
  EXPECT_DOUBLE_EQ(inner.getRgt(Y(y)), 40.0);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
