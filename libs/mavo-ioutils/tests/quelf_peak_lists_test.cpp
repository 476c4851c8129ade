// The peak lists of QUELF precursors: the summed-profile peak finder on the occupied index runs
// of real summed frames against its dense form, and the reader body, which sums and picks
// several precursors at a time on the task pool, against reading them one by one with the dense
// form.

#include "quelf_reader_fixtures.hpp"

#include <sequential-frame-reader/sequential_frame_reader_tdf.hpp>

#include <datastructures/data_frame.hpp>
#include <datastructures/tags.hpp>
#include <process-frames/full_profile_projector.hpp>
#include <process-frames/new_spf.hpp>
#include <process-frames/occupied_profile.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace ioutils_test;
using qarn::algorithm::DataFrame;
using qarn::algorithm::FullProfileProjector;
using qarn::algorithm::NewSPF;
using qarn::algorithm::OccupiedProfile;
using qarn::algorithm::PeakDetectionForDataFrames;
using qarn::io::tims::SequentialFrameReaderTDF;
using qarn::io::tims::SequentialReaderMsLevel;
using Frame = DataFrame<int, int>;
namespace tags = qarn::algorithm::tags;

/// Full-size profiles (400,000 index bins), many precursors over several cycles.
tdfsynth::Options realisticOptions() {
  // The minimum counts of precursors and peaks checked in the first test depend on these sizes;
  // smaller values may fall below them.
  tdfsynth::Options o;
  o.frames = 36;
  o.scans = 120;
  o.features = 40;
  o.precursorRepeats = 2;
  o.threads = 1;
  return o;
}

// Equality is bit for bit, so 0.0 and -0.0 differ and the two peak finders may not deviate even by
// rounding. The fields are compared one at a time because the padding after the float would make a
// memcmp of the whole struct unreliable.
struct Peak {
  double position;
  float height;
  double area;
  bool operator==(Peak const& o) const {
    return std::memcmp(&position, &o.position, sizeof position) == 0 && std::memcmp(&height, &o.height, sizeof height) == 0 &&
           std::memcmp(&area, &o.area, sizeof area) == 0;
  }
};

/// A peak list as the reader made it before: dense profile, dense peak finder.
QuelfData denseItem(SequentialFrameReaderTDF& reader, MsInputInfo const& info, bool useArea, std::uint32_t scanBegin,
                    std::uint32_t scanEnd) {
  // The reader must stand on the wanted precursor. It is not advanced here, so a caller can build
  // several items with different scan ranges from the same position.
  Frame frame;
  reader.getFrameForQUELF(frame, scanBegin, scanEnd);
  FullProfileProjector<int> projector;
  projector.project(frame);
  auto const transformator = reader.getTransformator(false);
  auto finder = NewSPF<std::vector<int>>::fromTransformator(*transformator, 15000.0);
  std::vector<double> positions;
  std::vector<float> heights;
  std::vector<float> areas;
  finder.detectPeaks(projector.profile(), projector.offset(),
                     PeakDetectionForDataFrames<Frame, float>::detectPeaks(0.0f, positions, heights, areas));
  // The finder delivers both heights and areas; the flag picks which of them becomes the intensity
  // column.
  std::vector<float> intensities = useArea ? areas : heights;
  // Converts the positions in place from index to mass. This has to come before the widths, which
  // are estimated from the mass.
  transformator->DIndexToMass(positions);
  std::vector<double> widths;
  for (double mz : positions) widths.push_back(info.peakWidthEstimator.getEstimatedPeakWidthInDa(mz));
  QuelfData data;
  // The vectors are moved out, so the widths have to be complete by now.
  data.peaklist.setColumnVectors(std::move(positions), std::move(intensities), std::move(widths));
  data.precursor = reader.getMsmsInfo();
  return data;
}

// The columns are compared exactly, without tolerance, and the precursors by their text form.
void expectSameItem(QuelfData const& found, QuelfData const& expected) {
  EXPECT_EQ(found.precursor.toString(), expected.precursor.toString());
  EXPECT_EQ(found.peaklist.getColumn<tags::MZ>(), expected.peaklist.getColumn<tags::MZ>());
  EXPECT_EQ(found.peaklist.getColumn<tags::Intensity>(), expected.peaklist.getColumn<tags::Intensity>());
  EXPECT_EQ(found.peaklist.getColumn<tags::FWHM<tags::MZ>>(), expected.peaklist.getColumn<tags::FWHM<tags::MZ>>());
}

TEST(QuelfPeakLists, SummedFramesGiveTheSamePeaksOnTheirIndexRunsAsDense) {
  Store store(realisticOptions());
  SequentialFrameReaderTDF reader(store.d(), std::nullopt, SequentialReaderMsLevel::MSMS);
  // Because it lives outside the loop, remains of an earlier precursor would surface as differing
  // peaks in a later one.
  OccupiedProfile<int> occupied;  // reused, as on a pool thread
  std::size_t precursors = 0;
  std::size_t peaks = 0;
  for (; !reader.eof(); reader.next(), ++precursors) {
    SCOPED_TRACE("precursor " + std::to_string(reader.getMsmsInfo().number));
    auto const [scanBegin, scanEnd] = reader.getPrecursorScanRange();
    Frame frame;
    reader.getFrameForQUELF(frame, scanBegin, scanEnd);
    FullProfileProjector<int> full;
    full.project(frame);
    occupied.project(frame);
    auto const transformator = reader.getTransformator(false);
    // Both finders are built from the same transformator and value, so a difference can come only
    // from the form of the profile.
    auto dense = NewSPF<std::vector<int>>::fromTransformator(*transformator, 15000.0);
    auto runs = NewSPF<std::vector<int>>::fromTransformator(*transformator, 15000.0);
    std::vector<Peak> expected;
    std::vector<Peak> found;
    dense.detectPeaks(full.profile(), full.offset(), [&](double p, float h, double a) { expected.push_back({p, h, a}); });
    runs.detectPeaksInRuns(occupied, [&](double p, float h, double a) { found.push_back({p, h, a}); });
    // Fatal, since the loop below indexes both lists up to the size of found.
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t k = 0; k < found.size(); ++k) ASSERT_TRUE(found[k] == expected[k]) << "peak " << k;
    // Less than a tenth may be occupied: for a full size of 400,000 that is at most 39,999.
    // Otherwise the runs would hardly differ from the dense form.
    EXPECT_LT(occupied.occupied().size() * 10, full.size()) << "the profile is mostly empty";
    peaks += found.size();
  }
  // These minimums keep the test from passing on a store that yields few precursors or no peaks.
  EXPECT_GE(precursors, 20u);
  EXPECT_GE(peaks, 200u);
}

// The body reads all items in one go, while a second reader walks the same precursors and builds
// each expected item with the dense form. Items must match in content and in order, once with
// heights and once with areas as intensities.
TEST(QuelfPeakLists, ItemsReadAheadOnThePoolAreThoseReadOneByOne) {
  Store store(realisticOptions());
  MsInputInfo const info = describe(store);
  for (bool const useArea : {false, true}) {
    SCOPED_TRACE(useArea ? "areas" : "heights");
    TimsQuelfInputAlgo body;
    body.setParameters(quelfParameters(useArea));
    // One precursor read in two mobility stripes besides the whole ones.
    SequentialFrameReaderTDF reader(store.d(), std::nullopt, SequentialReaderMsLevel::MSMS);
    // Stepping once selects the second precursor, so a whole one comes before the striped one.
    reader.next();
    auto const quelf = *reader.getMsmsInfo().quelfInfo;
    // Halves the mobility window: 0.8 to 1.2, for example, gives the stripes 0.8 to 1.0 and 1.0 to
    // 1.2.
    double const middle = (quelf.mobilityWindowLower + quelf.mobilityWindowUpper) / 2;
    QuelfReaderConfig config = readEverything();
    std::size_t const striped = reader.getMsmsInfo().number;
    config.mobilityStripes[striped] = {{quelf.mobilityWindowLower, middle}, {middle, quelf.mobilityWindowUpper}};

    auto const items = readAll(body, info, config);
    ASSERT_TRUE(body.done());

    SequentialFrameReaderTDF expected(store.d(), std::nullopt, SequentialReaderMsLevel::MSMS);
    // k runs over items, the loop over precursors. The striped precursor takes two items, so from
    // there on k is one ahead of the precursor count.
    std::size_t k = 0;
    for (; !expected.eof(); expected.next()) {
      std::size_t const number = expected.getMsmsInfo().number;
      SCOPED_TRACE("precursor " + std::to_string(number));
      if (number == striped) {
        // A stripe covers the scans of its 1/K0 interval (higher 1/K0 at lower scans).
        auto const mobility = expected.getMobilityTransformator();
        double const scans = expected.getNumScans(expected.getFrameId());
        // Clamps to 0 and the scan count before the cast, as converting a negative double to an
        // unsigned type is undefined. Fractions are cut off: 57.9 becomes 57.
        auto scanOf = [&](double oneOverK0) {
          double const scan = mobility->oneOverK0ToScanNumber(oneOverK0);
          return static_cast<std::uint32_t>(scan > 0.0 ? std::min(scan, scans) : 0.0);
        };
        for (auto const& interval : config.mobilityStripes[striped]) {
          ASSERT_LT(k, items.size());
          ASSERT_TRUE(items[k].mobilityRange.has_value());
          EXPECT_EQ(items[k].mobilityRange->lower, interval.lower);
          EXPECT_EQ(items[k].mobilityRange->upper, interval.upper);
          // The upper mobility gives the first scan and the lower one the end. Both stripes turn
          // the shared middle into the same scan number, which ends one and begins the other, so
          // no scan is counted twice. The max keeps the range from running backwards.
          std::uint32_t const begin = scanOf(interval.upper);
          expectSameItem(items[k], denseItem(expected, info, useArea, begin, std::max(begin, scanOf(interval.lower))));
          ++k;
        }
        // The stripes replace the whole precursor, so no unstriped item is expected for it; the
        // loop header still advances the reader.
        continue;
      }
      auto const [scanBegin, scanEnd] = expected.getPrecursorScanRange();
      ASSERT_LT(k, items.size());
      expectSameItem(items[k], denseItem(expected, info, useArea, scanBegin, scanEnd));
      // Only items read as stripes carry a mobility range.
      EXPECT_FALSE(items[k].mobilityRange.has_value());
      ++k;
    }
    // All items must be used up; a surplus one from the body would otherwise go unnoticed.
    EXPECT_EQ(k, items.size());
  }
}

}  // namespace
