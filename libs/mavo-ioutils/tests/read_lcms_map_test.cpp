// The map-reading loop over an in-memory spectrum source: window, row columns, progress,
// cancellation and online denoising.

#include <io/mavo/algorithms/read_lcms_map.hpp>

#include <mavo/nodes/processing_event.hpp>

#include <gtest/gtest.h>

#include "reader_callback.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ioutils_test::ReaderCallback;
using qarn::algorithm::LCMSMap;
using qarn::algorithm::Peaklist;
using qarn::io::mavo::NoiseRecords;
using qarn::io::mavo::readLCMSMap;
namespace tags = qarn::algorithm::tags;

// Serves as the upper retention time of a window without an end.
constexpr double kLargest = std::numeric_limits<double>::max();

/// Spectrum j: a steady peak at 500, a drifting one and a few noise peaks (removed by the
/// denoiser's random-peak test), at retention time 2 + j.
Peaklist spectrumPeaks(std::size_t j) {
  Peaklist p;
  p.push_back(Peaklist::row_type(500.0, 10.0 * static_cast<double>(j), 1000.0f));
  p.push_back(Peaklist::row_type(600.0 + 0.05 * static_cast<double>(j), 1.0, 30.0f));
  // The offset cycles through 0, 1.67 and 3.33 within the spacing of 5, so a noise peak returns at
  // the same m/z only three spectra later. A denoiser that looks at two neighbours on each side
  // therefore finds no partner for it, while the peak at 500 is in each spectrum.
  double const offset = (5.0 / 3.0) * static_cast<double>(j % 3);
  for (int k = 0; k < 12; ++k) p.push_back(Peaklist::row_type(900.0 + 5.0 * k + offset, 2.0, 10.0f));
  return p;
}

/// Serves `count` spectra (ids 100 + j); `claimed` may be larger to play a source that ends early.
struct FakeSource {
  std::size_t count = 0;
  std::size_t claimed = 0;
  std::size_t position = 0;
  std::size_t peaklistsRead = 0;
  std::vector<bool> temperatureFlags;

  // A claim of 0 means an honest source: FakeSource(12) serves and claims 12, FakeSource(3, 5)
  // serves 3 and claims 5.
  explicit FakeSource(std::size_t n, std::size_t claim = 0) : count(n), claimed(claim == 0 ? n : claim) {}

  std::size_t spectrumCount() const { return claimed; }
  // The end follows the spectra really served, while spectrumCount() gives the claimed number. The
  // two disagree only in a source that ends early.
  bool atEnd() const { return position >= count; }
  double retentionTime() const { return 2.0 + static_cast<double>(position); }
  std::uint64_t spectrumId() const { return 100 + position; }
  Peaklist peaklist() {
    // Counting the reads shows whether spectra outside the window are passed over without loading
    // their peaks.
    ++peaklistsRead;
    return spectrumPeaks(position);
  }
  qarn::algorithm::TrafoPtr transformator(bool temperatureCompensation) {
    // Each request is logged, so the tests can check both the flag and the number of requests. The
    // returned transformation is empty, as the map's transformation column is not examined here.
    temperatureFlags.push_back(temperatureCompensation);
    return {};
  }
  void next() {
    // The text differs from the "premature EOF" that the short source must lead to, so running
    // into this throw would not pass for the loop's own end check.
    if (atEnd()) throw std::runtime_error("EOF. There is no 'current spectrum'.");
    ++position;
  }
};

/// The denoiser run alone over spectra `first`..`last` (the rows a map read submits).
std::vector<Peaklist> denoisedAlone(std::size_t first, std::size_t last) {
  using qarn::io::mavo::LcmsMapDenoisingSettings;
  std::vector<Peaklist> out;
  std::vector<float> rts;
  NoiseRecords noise;
  // The settings are the constants the map reader publishes, so a change to them moves the
  // expected peaks along with the result.
  qarn::algorithm::LCMSOnlineDenoising<Peaklist, float, std::back_insert_iterator<std::vector<Peaklist>>,
                                       std::back_insert_iterator<std::vector<float>>,
                                       std::back_insert_iterator<NoiseRecords>>
      d(qarn::logging::Logger::getLogger("test"), LcmsMapDenoisingSettings::nNeighborsOnEachSide,
        LcmsMapDenoisingSettings::nonRandomFactor, LcmsMapDenoisingSettings::intensityFactor,
        LcmsMapDenoisingSettings::isolationTolerance, std::back_inserter(out), std::back_inserter(rts),
        std::back_inserter(noise));
  d.setStructuredReachPpm(LcmsMapDenoisingSettings::structuredReachPpm);
  d.initialize();
  for (std::size_t j = first; j <= last; ++j) d.submit(spectrumPeaks(j), static_cast<float>(2.0 + j));
  // The last spectra still wait for later neighbours at this point, and without this call they
  // would be missing from the result. In the cancellation test, 8 submitted spectra yield only 4
  // rows for that reason.
  d.finalProcessing();
  return out;
}

TEST(ReadLcmsMap, RowsOfTheWindowWithTheirPositionIdAndTransformation) {
  struct Case {
    bool denoise;
    double rtMin, rtMax;
    // Spectrum j has the retention time 2 + j, so the window from 4.0 to 12.5 runs from spectrum 2
    // (RT 4) to spectrum 10 (RT 12), which makes 9 rows and 9 peak lists read.
    std::size_t first, last;  // spectra expected in the map
    std::size_t visited;      // peak lists read
  };
  // 12 spectra at RT 2 .. 13.
  Case const cases[] = {
      {false, 0.0, kLargest, 0, 11, 12},
      {false, 5.0, 9.0, 3, 7, 5},    // bounds inclusive; reading stops at RT 10 (not read)
      {true, 0.0, kLargest, 0, 11, 12},
      {true, 4.0, 12.5, 2, 10, 9},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.denoise ? "denoised" : "plain") + " window [" + std::to_string(c.rtMin) + ", " +
                 std::to_string(c.rtMax) + "]");
    FakeSource source(12);
    ReaderCallback callback;
    NoiseRecords noise;
    LCMSMap const map = readLCMSMap(source, c.denoise, false, noise, c.rtMin, c.rtMax, &callback);
    std::size_t const rows = c.last - c.first + 1;
    ASSERT_EQ(map.size(), rows);
    EXPECT_EQ(source.peaklistsRead, c.visited);
    // One transformation is requested for each row, none for spectra outside the window.
    EXPECT_EQ(source.temperatureFlags, std::vector<bool>(rows, false));
    EXPECT_EQ(noise.size(), c.denoise ? rows : 0u);
    // The reference run gets just the spectra of the window. Those outside it are not neighbours
    // for the denoiser, which matters for the rows at both edges.
    auto const expectedPeaks = c.denoise ? denoisedAlone(c.first, c.last) : std::vector<Peaklist>();
    for (std::size_t r = 0; r < rows; ++r) {
      std::size_t const j = c.first + r;
      EXPECT_EQ(map.getColumn<tags::RT>()[r], static_cast<float>(2.0 + j));
      EXPECT_EQ(map.getColumn<tags::IndexRT>()[r], j) << "skipped spectra keep counting";
      EXPECT_EQ(map.getColumn<tags::SpectrumId>()[r], 100 + j);
      Peaklist const& peaks = map.getColumn<tags::Peaklist>()[r];
      if (c.denoise) {
        EXPECT_TRUE(peaks == expectedPeaks[r]) << "row " << r;
        // Equality with the reference alone would also hold if neither run removed anything, so
        // the loss of peaks is checked too.
        EXPECT_LT(peaks.size(), spectrumPeaks(j).size()) << "noise peaks removed in row " << r;
      } else {
        EXPECT_TRUE(peaks == spectrumPeaks(j)) << "row " << r;
      }
      // Asserted before the access below, because a missing progress report would otherwise be
      // read past the end.
      ASSERT_LT(r, callback.progress.size());
      // Progress is measured against the whole source, not the window: for the window from 5 to 9
      // the first row reports 4/12 and the last 8/12.
      EXPECT_DOUBLE_EQ(callback.progress[r], static_cast<double>(j + 1) / 12.0);
    }
    // Skipped spectra and the one that ends the reading report no progress.
    EXPECT_EQ(callback.progress.size(), rows);
  }
}

TEST(ReadLcmsMap, TheTemperatureFlagReachesEveryTransformationRequest) {
  FakeSource source(4);
  NoiseRecords noise;
  // The callback may be null, in which case the read runs without progress or cancellation.
  readLCMSMap(source, false, true, noise, 0.0, kLargest, nullptr);
  EXPECT_EQ(source.temperatureFlags, std::vector<bool>(4, true));
}

TEST(ReadLcmsMap, ACancelledReadKeepsOnlyCompleteRows) {
  // Cancellation before the 9th spectrum: 8 spectra read. Without denoising all 8 rows are
  // complete; with denoising (2 neighbours) the denoiser has emitted spectra 0 and 1 (test 1 at
  // the 5th submit) and 2 and 3 (test 2 at the 7th and 8th): 4 rows, each with its final peaks.
  for (bool denoise : {false, true}) {
    SCOPED_TRACE(denoise ? "denoised" : "plain");
    FakeSource source(20);
    ReaderCallback callback;
    // Queries are counted from 0, so eight spectra pass and the query ahead of the ninth cancels.
    callback.cancelAtQuery = 8;
    NoiseRecords noise;
    LCMSMap const map = readLCMSMap(source, denoise, false, noise, 0.0, kLargest, &callback);
    EXPECT_EQ(source.peaklistsRead, 8u);
    std::size_t const rows = denoise ? 4 : 8;
    ASSERT_EQ(map.size(), rows);
    EXPECT_EQ(noise.size(), denoise ? rows : 0u);
    // The reference covers all 20 spectra, so a row of the cut run passes only if its peaks are
    // the ones an undisturbed read would give.
    auto const full = denoisedAlone(0, 19);
    for (std::size_t r = 0; r < rows; ++r) {
      EXPECT_EQ(map.getColumn<tags::RT>()[r], static_cast<float>(2.0 + r)) << "no placeholder retention times";
      EXPECT_EQ(map.getColumn<tags::SpectrumId>()[r], 100 + r);
      Peaklist const& peaks = map.getColumn<tags::Peaklist>()[r];
      EXPECT_FALSE(peaks.empty()) << "row " << r;
      if (denoise) {
        EXPECT_TRUE(peaks == full[r]) << "row " << r;
      }
    }
  }
}

TEST(ReadLcmsMap, CancellationBeforeTheFirstSpectrumGivesAnEmptyMap) {
  for (bool denoise : {false, true}) {
    FakeSource source(6);
    ReaderCallback callback;
    callback.cancelAtQuery = 0;
    NoiseRecords noise;
    EXPECT_TRUE(readLCMSMap(source, denoise, false, noise, 0.0, kLargest, &callback).empty());
    EXPECT_TRUE(noise.empty());
    // The source has not moved, so the cancel query comes before the first step, even before
    // spectra are skipped.
    EXPECT_EQ(source.position, 0u);
  }
}

TEST(ReadLcmsMap, ASourceEndingBeforeItsCountIsAnError) {
  FakeSource source(3, 5);
  NoiseRecords noise;
  try {
    readLCMSMap(source, false, false, noise, 0.0, kLargest, nullptr);
    FAIL() << "a source that ends early must fail";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "premature EOF");
  }
}

}  // namespace
