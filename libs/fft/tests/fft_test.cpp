/*
 * Checks the transforms against hand-computed values and the n * x round trip, then the cache
 * counts, the rejected inputs and concurrent use. Most cases let FFTmkl own its handler; the cache
 * test passes in a shared one so that it can read the counters.
 */
#include <fft/fft_mkl.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

using qarn::fft::DescriptorHandler;
using qarn::fft::FFTmkl;
using qarn::fft::Precision;

namespace {

template <class T>
void expectComplexNear(std::vector<std::complex<T>> const& got, std::vector<std::complex<double>> const& want, double tol) {
  // A size mismatch leaves this helper at once, which keeps the loop from indexing past the end of
  // `want`.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].real(), want[i].real(), tol) << "index " << i;
    EXPECT_NEAR(got[i].imag(), want[i].imag(), tol) << "index " << i;
  }
}

}  // namespace

TEST(FFT, KnownForwardTransforms) {
  FFTmkl<double> fft;
  std::vector<std::complex<double>> out;
  fft.forward(std::vector<double>{1, 2, 3, 4}, out);
  // Bin 0 is the sum 1+2+3+4 = 10. Bin 1 is 1 - 2i - 3 + 4i = -2+2i, which pins the forward sign:
  // the opposite exponent would give -2-2i.
  expectComplexNear(out, {{10, 0}, {-2, 2}, {-2, 0}, {-2, -2}}, 1e-12);

  std::vector<double> re, im;
  fft.forward(std::vector<double>{1, 0, 0, 0}, re, im);
  // A unit impulse has a flat spectrum of ones. Exact comparison also accepts a negative zero,
  // since -0.0 == 0.0.
  EXPECT_EQ(re, (std::vector<double>{1, 1, 1, 1}));
  EXPECT_EQ(im, (std::vector<double>{0, 0, 0, 0}));
  std::vector<double> back;
  fft.backward(re, im, back);
  // The backward transform is unscaled, so the leading 1 returns as 4 * 1 = 4.
  EXPECT_EQ(back, (std::vector<double>{4, 0, 0, 0}));
}

TEST(FFT, SinglePrecisionMatchesDouble) {
  FFTmkl<float> fft;
  std::vector<std::complex<float>> out;
  fft.forward(std::vector<float>{1, 2, 3, 4}, out);
  expectComplexNear(out, {{10, 0}, {-2, 2}, {-2, 0}, {-2, -2}}, 1e-5);
}

// backward(forward(x)) = n*x for every form, for lengths that are powers of two, primes,
// odd numbers and the large regime.
TEST(FFT, BackwardOfForwardScalesByLength) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  FFTmkl<double> fft;
  // 65536 is the first length to use the handler's large slot, and 70001 then replaces it there.
  for (std::size_t n : {1u, 2u, 7u, 97u, 1024u, 1000u, 65536u, 70001u}) {
    std::vector<double> x(n);
    for (auto& v : x) v = u(rng);
    std::vector<std::complex<double>> c;
    fft.forward(x, c);
    std::vector<double> y;
    fft.backward(c, y);
    ASSERT_EQ(y.size(), n);
    // The tolerance grows with n because the expected values do: for n = 1000 they reach about
    // 1000 and may be off by 1e-6.
    double const tol = 1e-9 * static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(y[i], static_cast<double>(n) * x[i], tol) << "n=" << n << " i=" << i;

    std::vector<double> re, im, z;
    fft.forward(x, re, im);
    fft.backward(re, im, z);
    for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(z[i], static_cast<double>(n) * x[i], tol) << "n=" << n;
  }
}

TEST(FFT, BackwardCoreLeavesComplexResultInInput) {
  FFTmkl<double> fft;
  std::vector<std::complex<double>> c{{10, 0}, {-2, 2}, {-2, 0}, {-2, -2}};
  std::vector<double> out(4);
  fft.backward(c, out.data(), 4);
  // The input is the spectrum of {1, 2, 3, 4}, and the transform overwrites it with 4 times that
  // sequence.
  expectComplexNear(c, {{4, 0}, {8, 0}, {12, 0}, {16, 0}}, 1e-12);
  EXPECT_NEAR(out[3], 16, 1e-12);
}

// The pointer forms work on sub-ranges of larger arrays.
TEST(FFT, PointerFormsOnSubranges) {
  FFTmkl<double> fft;
  std::vector<double> storage{0, 1, 2, 3, 4};
  std::vector<double> re(5), im(5);
  fft.forward(storage.data() + 1, re.data() + 1, im.data() + 1, 4);
  EXPECT_NEAR(re[1], 10, 1e-12);
  // The outputs start at element 1, so re[1] is the real part of bin 0 and im[2] the imaginary
  // part of bin 1, which is -2+2i.
  EXPECT_NEAR(im[2], 2, 1e-12);
}

TEST(FFT, DescriptorCachePerLengthAndSingleLargeSlot) {
  // Declared before the transform objects so that it is destroyed after them; they only borrow it.
  DescriptorHandler handler;
  FFTmkl<double> fft(&handler);
  std::vector<std::complex<double>> out;
  std::vector<double> x1024(1024, 1.0);
  fft.forward(x1024, out);
  fft.forward(x1024, out);
  EXPECT_EQ(handler.preparedCount(), 1u);

  FFTmkl<float> fftf(&handler);
  std::vector<std::complex<float>> outf;
  fftf.forward(std::vector<float>(1024, 1.0f), outf);
  EXPECT_EQ(handler.preparedCount(), 2u) << "precisions are cached separately";

  // The second 100000 is a miss again, because 200000 displaced the first. That makes three
  // preparations on top of the two for length 1024, while only the last large one is still held
  // beside those two.
  for (std::size_t n : {100000u, 200000u, 100000u}) fft.forward(std::vector<double>(n, 0.5), out);
  EXPECT_EQ(handler.preparedCount(), 5u);
  EXPECT_EQ(handler.cachedCount(), 3u) << "one large descriptor at most";
  fft.forward(std::vector<double>(100000, 0.5), out);
  EXPECT_EQ(handler.preparedCount(), 5u) << "the same large length reuses the slot";

  handler.clearDescriptors();
  EXPECT_EQ(handler.cachedCount(), 0u);
}

TEST(FFT, NullHandlerWarnsAndWorks) {
  // Capturing has to start before the construction, since the constructor itself prints the
  // warning.
  testing::internal::CaptureStderr();
  FFTmkl<double> fft(nullptr);
  std::string const err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("WARNING: Woops, the DescriptorHandler* that was used to initialize FFTmkl is null."),
            std::string::npos);
  std::vector<std::complex<double>> out;
  fft.forward(std::vector<double>{1, 2, 3, 4}, out);
  EXPECT_NEAR(out[0].real(), 10, 1e-12);
}

TEST(FFT, BadInputIsRejected) {
  FFTmkl<double> fft;
  std::vector<std::complex<double>> out;
  // An empty input becomes a request for length 0, which the handler refuses.
  EXPECT_THROW(fft.forward(std::vector<double>{}, out), std::runtime_error);
  std::vector<std::complex<double>> shortInput(2);
  std::vector<double> y(4);
  // Two values cannot serve a transform of length 4; the size check throws before any descriptor
  // is requested.
  EXPECT_THROW(fft.backward(shortInput, y.data(), 4), std::invalid_argument);
  std::vector<double> re(4), im(3);
  EXPECT_THROW(fft.backward(re, im, y), std::invalid_argument);
}

// Separate transform objects plan concurrently (planning is serialised inside) and give the
// same results as a serial run.
TEST(FFT, ConcurrentObjectsMatchSerial) {
  std::vector<double> x(4096);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.01 * static_cast<double>(i * i));
  std::vector<std::complex<double>> reference;
  FFTmkl<double>().forward(x, reference);
  std::vector<std::thread> threads;
  std::vector<int> ok(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      bool same = true;
      for (std::size_t n : {4096u, 512u, 333u, 4096u}) {
        // A new object in each round owns a new handler, so every round plans and destroys its own
        // transform, and the threads contend for the planner lock.
        FFTmkl<double> fft;
        std::vector<std::complex<double>> out;
        std::vector<double> part(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
        fft.forward(part, out);
        // Exact equality is possible because estimate planning picks an algorithm by heuristic and
        // not by timing, so equal lengths get the same plan. The other lengths only add planning
        // work in between.
        if (n == 4096 && out != reference) same = false;
      }
      // Each thread writes only its own int, and the results are read after the joins, so no lock
      // is needed.
      ok[static_cast<std::size_t>(t)] = same ? 1 : 0;
    });
  }
  for (auto& th : threads) th.join();
  for (int v : ok) EXPECT_EQ(v, 1);
}
