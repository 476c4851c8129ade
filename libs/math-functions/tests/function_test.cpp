/*
 * Checks CFunction through its public calls: construction and error codes, values and derivatives
 * by mode, inversion, copying and concurrent use. Expected numbers are mostly small enough to work
 * out by hand from the nodes and coefficients in the test. Several tests reach below CFunction, to
 * the strategy object, a bar element or the root search template. Where two paths must agree
 * exactly they are compared with EXPECT_EQ, elsewhere with a tolerance.
 */
#include <math-functions/c_bar1d_elem.hpp>
#include <math-functions/c_fixed_element_function.hpp>
#include <math-functions/c_function.hpp>
#include <math-functions/c_geom_point1d.hpp>
#include <math-functions/real_power_polynomial.hpp>
#include <math-functions/root_search.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using qarn::math::CFunction;
using qarn::math::CFunctionError;
using V = std::vector<double>;

namespace {

// The check is non-fatal, so f is returned even when the code is wrong; an exception from the
// constructor ends the calling test.
CFunction make(int mode, V const& x, V const& y) {
  int code = 0;
  CFunction f(mode, x, y, code);
  EXPECT_EQ(code, CFunctionError::E_OK);
  return f;
}

// Returns a marker text when nothing is thrown, so a comparison with the expected message fails
// readably.
std::string messageOf(std::function<void()> const& fn) {
  try {
    fn();
  } catch (std::exception const& e) {
    return e.what();
  }
  return "<no exception>";
}

}  // namespace

TEST(CFunction, DefaultConstructedIsEmpty) {
  CFunction f;
  EXPECT_EQ(f(3.0), 0.0);
  EXPECT_EQ(f.Derivative(3.0), 0.0);
  // ok and res start opposite to the expected results, which shows that Inverse writes both.
  bool ok = true;
  double res = 1;
  EXPECT_EQ(f.Inverse(1.0, 0.0, 2.0, ok, res), 0.0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(res, 0.0);
  V xs{1, 2, 3}, ys;
  f(xs, ys);
  EXPECT_EQ(ys, (V{0, 0, 0}));
  V xv{5};
  f.GetXValues(xv);
  EXPECT_TRUE(xv.empty());
}

TEST(CFunction, UnsupportedModesAndBadInitialisation) {
  for (int mode : {0, 12, -1}) {
    int code = 0;
    EXPECT_EQ(messageOf([&] { CFunction f(mode, V{0, 1}, V{1, 2}, code); }), "Unsupported CFunction strategy.");
    EXPECT_EQ(code, CFunctionError::E_CONSTRUCTION_FAILED);
    // Reset so that the next check cannot pass on the code left by the first constructor. The two
    // constructors report different codes for the same bad mode.
    code = 0;
    EXPECT_THROW(CFunction(mode, V{0, 1}, V{1, 2}, std::vector<int>{}, code), std::runtime_error);
    EXPECT_EQ(code, CFunctionError::E_STRATEGY_OR_INIT);
  }
  CFunction f;
  EXPECT_EQ(messageOf([&] { f.Init(4, V{}, V{1, 2}); }), "not initialized correctly, MakeEmptyContainer");
  // The object must remain usable after the failed Init: mode 4 with {1, 2} is 1 + 2x, so 3 gives
  // 7.
  EXPECT_EQ(f.Init(4, V{0, 10}, V{1, 2}), 1);
  EXPECT_DOUBLE_EQ(f(3.0), 7.0);
  EXPECT_EQ(f.Get_Error(), CFunctionError::E_OK);
}

TEST(CFunction, ElementKindsByMode) {
  struct Case {
    char const* name;
    int mode;
    V x, y;
    // at is the input; value and derivative are the results expected there.
    double at, value, derivative;
  };
  // In both fading cases the exponent is -1: 0.01 * 10 * 10 at 210, and 1 * 1 * 1 at 201 with the
  // default factor. The polynomial is 1 above x at the end 200, so the correction is exp(-1)
  // itself.
  double const e1 = std::exp(-1.0);
  std::vector<Case> const cases{
      {"polynomial", 4, {0, 10}, {1, 2}, 3, 7, 2},
      {"empty coefficients", 4, {0, 10}, {}, 3, 0, 0},
      {"copy ext inside", 5, {0, 1}, {0, 2}, 0.5, 1, 2},
      {"copy ext tolerance", 5, {0, 1}, {0, 2}, 1 + 5e-11, 2 + 1e-10, 2},
      {"copy ext outside", 5, {0, 1}, {0, 2}, 2, 2, 1},
      {"real exponent, unit step", 6, {1, 4}, {0, 2}, 4, 8, 2},
      {"real exponent, unit step tangent", 6, {1, 4}, {0, 2}, 6, 12, 2},
      {"hpc inside", 9, {100, 200, 0.01}, {1, 1}, 150, 151, 1},
      {"hpc fading", 9, {100, 200, 0.01}, {1, 1}, 210, 210 + e1, 1 - 2 * 0.01 * 10 * e1},
      {"hpc default decay", 9, {100, 200}, {1, 1}, 201, 201 + e1, 1 - 2 * e1},
      {"linear", 2, {0, 1, 2}, {0, 10, 20}, 1.5, 15, 10},
      {"linear above", 2, {0, 1, 2}, {0, 10, 20}, 5, 20, 0},
      {"linear below", 2, {0, 1, 2}, {0, 10, 20}, -1, 0, 0},
      {"step", 1, {0, 1, 2}, {0, 10, 20}, 1.5, 10, 0},
      {"step at last node", 1, {0, 1, 2}, {0, 10, 20}, 2, 20, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Once on a fresh function and once after other evaluations, so the search caches do not matter.
    CFunction f = make(c.mode, c.x, c.y);
    EXPECT_NEAR(f(c.at), c.value, 1e-12);
    EXPECT_NEAR(f.Derivative(c.at), c.derivative, 1e-9);
    // One point below the nodes and one above move any remembered position before the value is
    // read again.
    f(c.x.front() - 3);
    f(c.x.back() + 3);
    EXPECT_NEAR(f(c.at), c.value, 1e-12);
    V ys;
    f(V{c.at}, ys);
    EXPECT_NEAR(ys.at(0), c.value, 1e-12) << "vector form";
  }
}

TEST(CFunction, RealExponentRangeAndParameters) {
  // Three x entries fall back to the range {1e-10, 1}; a negative end becomes 0.
  CFunction f = make(6, V{1, 2, 3}, V{0, 1});
  EXPECT_NEAR(f(2.0), 1.0 + 1.0 * (2.0 - 1.0), 1e-12) << "tangent from the end 1";
  // The range becomes 0 to 4 and the polynomial 3 + x, so 0 still lies inside and -1 takes the
  // tangent from 0.
  CFunction g = make(6, V{-1, 4}, V{3, 1});
  EXPECT_NEAR(g(0.0), 3.0, 1e-12) << "inside at 0: c0";
  EXPECT_NEAR(g.Derivative(0.0), 1.0, 1e-12) << "inside at 0: s*c1";
  EXPECT_NEAR(g(-1.0), 3.0 - 1.0, 1e-12) << "outside below 0: tangent";

  // Parameters {0, 1, 1, 2} give offset 0 and step 0.5: with coefficients {0, 2}, f = 2 sqrt(x).
  int code = 0;
  CFunction r(6, V{1, 4}, V{0, 2}, std::vector<int>{0, 1, 1, 2}, code);
  // 2 * sqrt(4) is 4 and the slope 1 / sqrt(4) is 0.5, so the tangent reaches 4 + 0.5 * 2 = 5 at x
  // = 6.
  EXPECT_NEAR(r(4.0), 4.0, 1e-12);
  EXPECT_NEAR(r.Derivative(4.0), 0.5, 1e-12);
  EXPECT_NEAR(r(6.0), 5.0, 1e-12) << "tangent";
  EXPECT_NEAR(r.Derivative(6.0), 0.5, 1e-12);
  // The same coefficients with step 0.5 give sqrt(9) = 3; without parameters the step is 1 and 9
  // gives 9.
  CFunction h(6, V{1, 16}, V{0, 1}, std::vector<int>{0, 1, 1, 2}, code);
  EXPECT_EQ(code, 1);
  EXPECT_NEAR(h(9.0), 3.0, 1e-12);
  CFunction plain = make(6, V{1, 16}, V{0, 1});
  EXPECT_NEAR(plain(9.0), 9.0, 1e-12);

  // A non-zero offset keeps value and derivative consistent.
  CFunction q(6, V{1, 16}, V{1, 2}, std::vector<int>{1, 2, 1, 1}, code);
  // Parameters {1, 2, 1, 1} mean offset 0.5 and step 1. The derivative is compared with a central
  // difference, whose own error calls for the wide tolerance.
  double const x = 4.0;
  EXPECT_NEAR(q.Derivative(x), (q(x + 1e-6) - q(x - 1e-6)) / 2e-6, 1e-6);
}

// Callers that evaluate and invert the mode-6 function once per value hold it as a value and use
// the root search template: both must give the function's and its inverse's results bit for bit.
TEST(CFunction, RealPowerPolynomialAndRootSearchGiveTheFunctionsBits) {
  V const x{2.0, 50.0};
  V const y{-3.0, 0.5, 0.25, 1e-3};
  int code = 0;
  CFunction f(6, x, y, std::vector<int>{0, 1, 1, 2}, code);
  // Offset 0 and step 0.5 are the fractions 0/1 and 1/2 passed to f above, so both objects start
  // from equal numbers.
  qarn::math::RealPowerPolynomial const p(x, y, 0.0, 0.5);
  // The points lie below, inside and above the range 2 to 50 and on both ends; 50 + 5e-11 is
  // barely past the upper one.
  for (double v : {-5.0, 0.0, 1e-11, 2.0, 3.7, 49.99, 50.0 + 5e-11, 75.0}) {
    EXPECT_EQ(f(v), p(v)) << v;
    EXPECT_EQ(f.Derivative(v), p.derivative(v)) << v;
  }
  for (double target : {-3.5, 0.0, 1.0, 2.5, 40.0}) {
    // Flags and residuals start out different on the two sides, so calls that left them untouched
    // would not compare equal.
    bool okF = false;
    bool okP = true;
    double resF = 0;
    double resP = 1;
    double const viaF = f.Inverse(target, 10.0, 0.0, 100.0, okF, resF);
    double const viaP = qarn::math::rootSearch(p, [&p](double v) { return p.derivative(v); }, target, 10.0, 0.0, 100.0, okP, resP);
    EXPECT_EQ(viaF, viaP) << target;
    EXPECT_EQ(okF, okP) << target;
    EXPECT_EQ(resF, resP) << target;
  }
}

TEST(CFunction, TabulatedVectorFormsMatchScalar) {
  V const x{0, 1, 2};
  V const y{0, 10, 20};
  for (int mode : {1, 2}) {
    CFunction f = make(mode, x, y);
    // Falling inputs, exact nodes and points past both ends force a carried interval to restart,
    // which rising inputs alone would not do.
    for (V const& xs : {V{0.5, 2}, V{1.5, 0.5}, V{2.5, -1, 1, 0, 0.2, 1.9, 1.0}}) {
      V ys;
      f(xs, ys);
      ASSERT_EQ(ys.size(), xs.size());
      for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_EQ(ys[i], f(xs[i])) << "mode " << mode << " x " << xs[i];
    }
  }
  V ys;
  make(2, x, y)(V{1.5, 0.5}, ys);
  // Fixes the values themselves, as the loop above shows just that both forms agree: 10 + 0.5 * 10
  // = 15, and 0.5 * 10 = 5.
  EXPECT_EQ(ys, (V{15, 5}));
}

TEST(CFunction, TabulatedElementInputChecks) {
  // Three knots need six entries, three values and three second derivatives; five are given.
  EXPECT_EQ(messageOf([] { CFunction f; f.Init(3, V{0, 1, 2}, V{1, 2, 3, 0, 0}); }),
            "not initialized correctly, 2*xValues.size() != yValues.size()");
  EXPECT_EQ(messageOf([] { CFunction f; f.Init(10, V{0, 1, 2}, V{1, 2, 3, 0}); }),
            "2*xValues.size() 3 != yValues.size() 4");
  // Each of these modes must reject all three faults: too few nodes, too few values and nodes out
  // of order.
  for (int mode : {1, 2, 7}) {
    CFunction f;
    EXPECT_THROW(f.Init(mode, V{0}, V{1}), std::invalid_argument) << "single node, mode " << mode;
    EXPECT_THROW(f.Init(mode, V{0, 1, 2}, V{1, 2}), std::invalid_argument) << "missing value, mode " << mode;
    EXPECT_THROW(f.Init(mode, V{0, 2, 1}, V{1, 2, 3}), std::invalid_argument) << "not ascending, mode " << mode;
  }
  CFunction h;
  EXPECT_THROW(h.Init(8, V{0}, V{1}), std::invalid_argument);
}

TEST(CFunction, AkimaElementLowerBound) {
  // Values 1, 0, 1 with slopes that overshoot below zero in the middle segments.
  V const x{0, 1, 2};
  // The six entries are three knot values followed by three slopes.
  CFunction f = make(10, x, V{1, 0, 1, -5, -5, 5});
  // For double, min() is the smallest positive normal number, not the most negative one, so the
  // default bound lies just above zero.
  double const tiny = std::numeric_limits<double>::min();
  for (double v : {0.5, 1.0, 1.5}) EXPECT_GE(f(v), tiny);
  EXPECT_EQ(f(1.0), tiny);
  // The seventh entry sets the lower bound, so the knot value 0 at x = 1 is raised to 0.25.
  CFunction g = make(10, x, V{1, 0, 1, -5, -5, 5, 0.25});
  EXPECT_EQ(g(1.0), 0.25);
  V ys;
  g(V{0.2, 1.0, 1.8}, ys);
  for (double v : ys) EXPECT_GE(v, 0.25);
  // The constrained kind clamps the undershooting segment to the smaller knot value.
  CFunction c = make(11, x, V{1, 0.5, 1, -5, -5, 5});
  // The segment from 0.5 to 1 starts with slope -5 and would dip below 0.5; where it is clamped
  // the function is flat, hence derivative 0.
  EXPECT_EQ(c(1.1), 0.5);
  EXPECT_EQ(c.Derivative(1.1), 0.0);
}

TEST(CFunction, SplineElementInterpolates) {
  // Natural spline second derivatives of a straight line are zero.
  CFunction f = make(3, V{0, 1, 2}, V{1, 3, 5, 0, 0, 0});
  // The knot values follow 1 + 2x, so 0.5 gives 2, and 3, one unit past the last knot, gives 7.
  EXPECT_DOUBLE_EQ(f(0.5), 2.0);
  EXPECT_DOUBLE_EQ(f(3.0), 7.0) << "end cubic extrapolates";
  V xs;
  f.GetXValues(xs);
  EXPECT_EQ(xs, (V{0, 1, 2}));
}

TEST(CFunction, ElementRootSearch) {
  CFunction sq = make(4, V{0, 10}, V{0, 0, 1});
  bool ok = false;
  double res = 0;
  EXPECT_NEAR(sq.Inverse(4.0, 5.0, 0.0, 10.0, ok, res), 2.0, 1e-9);
  EXPECT_TRUE(ok);
  // x^2 never equals -1, so the search hands back its start 5 with the residual 25 - (-1) = 26.
  EXPECT_NEAR(sq.Inverse(-1.0, 5.0, 0.0, 10.0, ok, res), 5.0, 0);
  EXPECT_FALSE(ok);
  EXPECT_DOUBLE_EQ(res, 26.0);
  // The five-argument form starts at the midpoint: the same-sign bracket returns it.
  EXPECT_DOUBLE_EQ(sq.Inverse(-1.0, 2.0, 8.0, ok, res), 5.0);
  EXPECT_FALSE(ok);

  // A jump crosses y without reaching it: failure with the miss as residual.
  CFunction step = make(1, V{0, 1, 2}, V{0, 10, 10});
  // The values are 0 below x = 1 and 10 from there on, so the search closes in on 1 and misses 5
  // by 5 on either side. The sign depends on the side it ends on, hence the fabs.
  double const x = step.Inverse(5.0, 0.5, 0.0, 2.0, ok, res);
  EXPECT_FALSE(ok);
  EXPECT_NEAR(std::fabs(res), 5.0, 1e-12);
  EXPECT_NEAR(x, 1.0, 1e-6);

  // xs starts with an entry so that the empty request below shows that old contents are removed.
  V xs{9}, rs;
  std::vector<bool> oks;
  sq.Inverse(V{}, xs, 0.0, 10.0, oks, rs);
  EXPECT_TRUE(xs.empty() && oks.empty() && rs.empty());
  // The roots of x^2 = 1, 4, 9, 16 are 1 to 4, which the loop expects in input order.
  sq.Inverse(V{1, 4, 9, 16}, xs, 0.0, 10.0, oks, rs);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(xs[i], static_cast<double>(i + 1), 1e-9);
    EXPECT_TRUE(oks[i]);
  }
}

// A start where the derivative vanishes (the vertex of x^2) steps towards the bound on the side
// of the sign change instead of dividing by zero.
TEST(CFunction, ElementRootSearchFromAFlatStart) {
  CFunction sq = make(4, V{0, 10}, V{0, 0, 1});
  struct Case {
    double xmin, xmax, root;
  };
  // x^2 - 4 changes sign once in each bracket: from -10 to 1 it goes from 96 to -3, so the root is
  // -2, not 2. In the last case 5 and -3.75 lead to -2 as well.
  for (Case c : {Case{-10, 1, -2}, Case{-1, 10, 2}, Case{-3, 0.5, -2}}) {
    bool ok = false;
    double res = 1;
    EXPECT_NEAR(sq.Inverse(4.0, 0.0, c.xmin, c.xmax, ok, res), c.root, 1e-9) << c.xmin << ".." << c.xmax;
    EXPECT_TRUE(ok);
    EXPECT_LE(std::fabs(res), 1e-6);
  }
}

TEST(CFunction, HpcCorrectionInvertsOutsideRange) {
  CFunction f = make(9, V{100, 200, 0.01}, V{1, 1});
  bool ok = false;
  double res = 0;
  // 205 lies 5 above the end, so y is 205 + exp(-0.25), about 205.78. The slope stays above 0.9
  // beyond 200, so no other point of the bracket gives this y.
  double const y = f(205.0);
  EXPECT_NEAR(f.Inverse(y, 201.0, 250.0, ok, res), 205.0, 1e-6);
  EXPECT_TRUE(ok);
}

TEST(CFunction, GetXValuesOfSingleElement) {
  V xs;
  make(4, V{2, 3, 9}, V{1})(0.0);
  make(4, V{2, 3, 9}, V{1}).GetXValues(xs);
  // The inner node 3 is dropped, because a polynomial element keeps just the two ends as points.
  EXPECT_EQ(xs, (V{2, 9}));
}

TEST(CFunction, CopiesAreIndependent) {
  CFunction src = make(2, V{0, 1, 2}, V{0, 10, 20});
  CFunction copy(src);
  CFunction assigned;
  assigned = src;
  // Turns src into the constant 5. The copies must go on interpolating, 10 + 0.5 * 10 = 15 at 1.5,
  // which fails if they share elements with src.
  src.Init(4, V{0, 1}, V{5});
  EXPECT_EQ(src(1.5), 5.0);
  EXPECT_EQ(copy(1.5), 15.0);
  EXPECT_EQ(assigned(1.5), 15.0);
  assigned = CFunction();
  EXPECT_EQ(assigned(1.5), 0.0);
  // The reference makes source and target the same object; the contents must survive the
  // assignment.
  CFunction& self = copy;
  copy = self;
  EXPECT_EQ(copy(1.5), 15.0);
}

TEST(FixedElementFunction, LinearPieces) {
  CFunction f = make(7, V{0, 1, 3}, V{0, 10, 40});
  EXPECT_DOUBLE_EQ(f(0.5), 5);
  // Halfway from node 1 to node 3: 10 + 0.5 * 30 = 25, and the slope is 30 / 2 = 15.
  EXPECT_DOUBLE_EQ(f(2), 25);
  EXPECT_DOUBLE_EQ(f(3), 40);
  EXPECT_EQ(f(4), 0.0) << "no piece contains 4";
  EXPECT_NEAR(f(3 + 5e-9), 40, 1e-6) << "bar tolerance";
  EXPECT_NEAR(f.Derivative(2.0), 15, 1e-6);
}

TEST(FixedElementFunction, HaarHierarchy) {
  CFunction f = make(8, V{0, 1}, V{0, 4});
  // The results 1 and 3 are 2 - 1 and 2 + 1, and x = 0.5 still belongs to the lower half.
  EXPECT_DOUBLE_EQ(f(0.3), 1);
  EXPECT_DOUBLE_EQ(f(0.5), 1);
  EXPECT_DOUBLE_EQ(f(0.8), 3);
  EXPECT_DOUBLE_EQ(f(0.8, 2), -1 + 2) << "option 2: bare coefficients";

  CFunction four = make(8, V{0, 1, 2, 4}, V{1, 2, 3, 5});
  V xs;
  four.GetXValues(xs);
  EXPECT_EQ(xs, (V{0, 1, 2, 4, 6})) << "one mirrored node 2*4 - 2";
  auto* imp = dynamic_cast<qarn::math::CFixedElementFunction*>(four.GetStrategy());
  // Stops the test here if the strategy has another type, before imp is dereferenced.
  ASSERT_NE(imp, nullptr);
  int code = 0;
  // A second Init on the same strategy must leave the counts for the new five nodes alone, with
  // nothing kept from the first.
  imp->Init(V{0, 1, 2, 3, 4}, V{1, 2, 3, 4, 5}, code);
  EXPECT_EQ(imp->FuncElems().size(), 8u);
  EXPECT_EQ(imp->LevelStarts().size(), 4u);
  EXPECT_EQ(imp->SearchMode(), 4);
}

TEST(FixedElementFunction, InverseOfZeroUsesAbsoluteTolerance) {
  CFunction f = make(7, V{0, 0.7, 1.9}, V{-0.3, 0.1, 0.37});
  bool ok = false;
  double res = 1;
  double const x = f.Inverse(0.0, 0.1, 0.0, 1.9, ok, res);
  EXPECT_TRUE(ok);
  // The first piece rises from -0.3 to 0.1 over 0.7, so it crosses zero at 0.7 * 0.3 / 0.4 =
  // 0.525.
  EXPECT_NEAR(x, 0.525, 1e-9);
  EXPECT_LE(std::fabs(res), 1e-12);
}

TEST(Geometry, BarWidthsAndTolerance) {
  // Nodes at 0, 10, 11, 15, 40, 41; a bar from node 3 to node 5.
  CFunction f = make(7, V{0, 10, 11, 15, 40, 41}, V{0, 0, 0, 0, 0, 0});
  auto* imp = f.GetStrategy();
  int code = 0;
  imp->Init(V{0, 10, 11, 15, 40, 41}, V{0, 0, 0, 0, 0, 0}, code);
  qarn::math::CBar1dElem bar(3, 5);
  // PointArea counts node steps, 5 - 3 = 2, while Area measures length, 41 - 15 = 26.
  EXPECT_EQ(bar.PointArea(*imp), 2.0);
  EXPECT_EQ(bar.Area(*imp), 26.0);
  // The two checks bracket the tolerance: 1e-9 below the end is accepted, 1e-7 is not.
  EXPECT_TRUE(bar.IsInside(*imp, 15 - 1e-9));
  EXPECT_FALSE(bar.IsInside(*imp, 15 - 1e-7));
  qarn::math::CBar1dElem reversed(5, 3);
  EXPECT_TRUE(reversed.IsInside(*imp, 20));
  EXPECT_FALSE(reversed.IsInside(*imp, 15 - 1e-9)) << "no tolerance for a reversed bar";
}

// Evaluation from many threads at once gives exactly the serial results.
TEST(CFunction, ConcurrentEvaluationMatchesSerial) {
  std::vector<CFunction> fs;
  V nodes, values;
  // 201 nodes from 0 to 100 make enough intervals for threads to work in different ones at the
  // same time.
  for (int i = 0; i <= 200; ++i) {
    nodes.push_back(i * 0.5);
    values.push_back(std::sin(i * 0.1));
  }
  fs.push_back(make(2, nodes, values));
  fs.push_back(make(1, nodes, values));
  fs.push_back(make(7, nodes, values));
  fs.push_back(make(8, nodes, values));
  fs.push_back(make(4, V{0, 100}, V{1, 0.5, -0.01, 1e-4}));
  // Mode 10 expects the slopes after the values, so a block of zeros of equal length is appended.
  V dv(nodes.size(), 0.0);
  V akima = values;
  akima.insert(akima.end(), dv.begin(), dv.end());
  fs.push_back(make(10, nodes, akima));

  // The fixed seed repeats the same inputs in each run; the span from -1 to 101 also covers points
  // past both ends.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1, 101);
  V xs(4000);
  for (auto& x : xs) x = u(rng);
  std::vector<V> serial(fs.size(), V(xs.size()));
  // The reference results are complete before the first thread starts, so the threads just read
  // them.
  for (std::size_t k = 0; k < fs.size(); ++k) {
    for (std::size_t i = 0; i < xs.size(); ++i) serial[k][i] = fs[k](xs[i]);
  }
  constexpr int kThreads = 8;
  // Each thread counts in its own entry, which needs no lock; the totals are read after the joins.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int rep = 0; rep < 3; ++rep) {
        for (std::size_t k = 0; k < fs.size(); ++k) {
          for (std::size_t i = 0; i < xs.size(); ++i) {
            // 7 and 4000 share no factor, so one pass visits each index once. The offset t * 13
            // starts every thread elsewhere: t = 1 begins with 13, 20, 27.
            std::size_t const j = (i * 7 + static_cast<std::size_t>(t) * 13) % xs.size();
            // Compared exactly: the interval search may start from another position in each
            // thread, yet it must end in the same interval and give identical bits.
            if (fs[k](xs[j]) != serial[k][j]) ++mismatches[static_cast<std::size_t>(t)];
          }
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}
