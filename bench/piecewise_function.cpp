// bench-deps: math-functions
// Scalar evaluation of piecewise functions from 1 and 16 threads sharing one function object.
// Each thread walks ascending arguments, so the per-thread search caches hit; the figure to watch
// is the time per evaluation staying flat from 1 to 16 threads.
#include <math-functions/c_function.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using qarn::math::CFunction;

CFunction const& function(int mode) {
  static auto const make = [](int m) {
    std::vector<double> x, y;
    for (int i = 0; i < 1000; ++i) {
      x.push_back(i * 0.1);
      y.push_back(std::sin(i * 0.01));
    }
    int code = 0;
    if (m == CFunction::E_MODE_POLYNOM_XALL) return CFunction(m, {0.0, 100.0}, {1.0, 0.5, -0.01, 1e-4, -1e-6}, code);
    return CFunction(m, x, y, code);
  };
  static CFunction const linear = make(CFunction::E_MODE_LINEAR);
  static CFunction const pieces = make(CFunction::E_MODE_FIXED_LINEAR);
  static CFunction const poly = make(CFunction::E_MODE_POLYNOM_XALL);
  switch (mode) {
    case CFunction::E_MODE_LINEAR: return linear;
    case CFunction::E_MODE_FIXED_LINEAR: return pieces;
    default: return poly;
  }
}

void BM_ScalarEvaluation(benchmark::State& state) {
  CFunction const& f = function(static_cast<int>(state.range(0)));
  double x = 0.0;
  double sum = 0;
  for (auto _ : state) {
    sum += f(x);
    x += 0.0137;
    if (x > 99.9) x = 0.0;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_ScalarEvaluation)
    ->ArgName("mode")
    ->Arg(CFunction::E_MODE_LINEAR)
    ->Arg(CFunction::E_MODE_FIXED_LINEAR)
    ->Arg(CFunction::E_MODE_POLYNOM_XALL)
    ->Threads(1)
    ->Threads(16)
    ->UseRealTime();
