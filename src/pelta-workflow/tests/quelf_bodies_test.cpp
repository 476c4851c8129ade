// The small bodies of the QUELF MS/MS sub-workflow: the peak-list description of a summed QUELF
// spectrum and the separation of a reader item into peak list and precursor.

#include <pelta/make_peaklist_info.hpp>
#include <pelta/split_quelf_data.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <datastructures/tags.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using qarn::algorithm::PeaklistInfo;
using qarn::algorithm::PeakWidthBehavior;
using qarn::algorithm::PrecursorInfo;
using qarn::algorithm::QuelfInfo;
using qarn::io::mavo::MsInputInfo;
using qarn::zvx::pelta::MakePeaklistInfo;
using qarn::zvx::pelta::SplitQuelfData;
namespace tags = qarn::algorithm::tags;

TEST(MakePeaklistInfo, PolarityIsPositiveOnlyForExactlyPositiveAndTheWidthModelIsFixed) {
  // `number` goes in as the precursor number, and `spectrumNumber` is what should be left of it in
  // 32 signed bits.
  struct Case {
    std::string polarity;
    unsigned long number;
    std::int32_t spectrumNumber;
    std::int32_t expectedPolarity;
  };
  // Empty text, other capitals and a trailing blank all count as not positive. The last two cases
  // cover the cut to 32 bits: 0x100000007 loses its top bit and leaves 7, while 0xffffffff has all
  // 32 bits set and reads as -1. The first of them needs a 64-bit unsigned long.
  for (Case const& c : {Case{"positive", 17, 17, 1}, Case{"negative", 3, 3, -1}, Case{"", 0, 0, -1},
                        Case{"Positive", 5, 5, -1}, Case{"POSITIVE", 5, 5, -1}, Case{"positive ", 5, 5, -1},
                        Case{"positive", 0x1'0000'0007ul, 7, 1}, Case{"positive", 0xffff'fffful, -1, 1}}) {
    MsInputInfo info;
    info.polarity = c.polarity;
    info.peakWidthEstimator.behavior = PeakWidthBehavior::constantWidth;  // the analysis's own model is not used
    info.peakWidthEstimator.parameter = 0.01;
    PrecursorInfo precursor;
    precursor.number = c.number;
    precursor.isolationMz = 612.25;
    // Differs from the isolation m/z, so that reading the wrong field would show.
    precursor.monoisotopicMz = 611.0;
    PeaklistInfo out;
    MakePeaklistInfo().process(info, precursor, out);
    EXPECT_EQ(out.polarity, c.expectedPolarity) << "'" << c.polarity << "'";
    EXPECT_EQ(out.spectrumNumber, c.spectrumNumber) << c.number;
    EXPECT_EQ(out.precursorIsolationMass, 612.25) << "isolation, not monoisotopic m/z";
    EXPECT_EQ(out.peakWidthEstimator.behavior, PeakWidthBehavior::constantResolution);
    // Pins kResolvingPower to 20000, as opposed to the 0.01 given in `info`.
    EXPECT_EQ(out.peakWidthEstimator.parameter, 20000.0);
  }
}

// Builds an item whose values depend on the row index, so that swapped or lost rows would show.
// With zero peaks the list is empty, but the precursor is still filled in.
SplitQuelfData::QuelfData readerItem(std::size_t peaks, bool withQuelfInfo) {
  SplitQuelfData::QuelfData data;
  for (std::size_t i = 0; i < peaks; ++i) {
    // The row for i = 2 holds 220.0, 102.0 and 0.03.
    data.peaklist.push_back(SplitQuelfData::PeakList::row_type(200.0 + 10.0 * static_cast<double>(i), 100.0f + static_cast<float>(i),
                                                              0.01 * static_cast<double>(i + 1)));
  }
  data.precursor.number = 42;
  data.precursor.rt = 61.5;
  data.precursor.charge = 2;
  data.precursor.isolationMz = 500.5;
  // Otherwise quelfInfo stays without a value, which the copy has to preserve.
  if (withQuelfInfo) {
    QuelfInfo quelf;
    quelf.parentFrameId = 9;
    quelf.msmsFrameIds = {10, 12};
    data.precursor.quelfInfo = quelf;
  }
  return data;
}

// Covers four combinations: with and without quelfInfo, each with no peaks and with three.
TEST(SplitQuelfData, CopiesBothPartsAndLeavesTheItemAsItWas) {
  for (bool withQuelfInfo : {true, false}) {
    for (std::size_t peaks : {std::size_t{0}, std::size_t{3}}) {
      SplitQuelfData::QuelfData const in = readerItem(peaks, withQuelfInfo);
      SplitQuelfData::PeakList peaklist;
      PrecursorInfo precursor;
      // The call runs inside the capture and fills both outputs by reference, so one call serves
      // the checks of data and log.
      std::string const log = qarn::test_support::capturedLog([&] { SplitQuelfData().process(in, peaklist, precursor); });
      ASSERT_EQ(peaklist.size(), peaks);
      EXPECT_EQ(peaklist.getColumn<tags::MZ>(), in.peaklist.getColumn<tags::MZ>());
      EXPECT_EQ(peaklist.getColumn<tags::Intensity>(), in.peaklist.getColumn<tags::Intensity>());
      EXPECT_EQ(peaklist.getColumn<tags::FWHM<tags::MZ>>(), in.peaklist.getColumn<tags::FWHM<tags::MZ>>());
      // Compares the precursor as text; the presence of quelfInfo and its frame IDs are checked
      // separately below.
      EXPECT_EQ(precursor.toString(), in.precursor.toString());
      EXPECT_EQ(precursor.quelfInfo.has_value(), withQuelfInfo);
      if (withQuelfInfo) {
        EXPECT_EQ(precursor.quelfInfo->msmsFrameIds, in.precursor.quelfInfo->msmsFrameIds);
      }
      EXPECT_EQ(in.peaklist.size(), peaks) << "the input keeps its peaks";
      // Different addresses show that the output has a column object of its own instead of
      // referring to the input's.
      EXPECT_NE(static_cast<void const*>(&peaklist.getColumn<tags::MZ>()), static_cast<void const*>(&in.peaklist.getColumn<tags::MZ>()));
      // Repeats the message of SplitQuelfData::process() letter by letter, so the two must be
      // changed together.
      std::string const expected = "Separating peaklist (" + std::to_string(peaks) + " values) and PrecusorInfo {" +
                                   in.precursor.toString() + "}";
      // Comparing all TRACE lines of this logger with a single line also rules out a second
      // message. TRACE must be enabled during the capture, as process() skips the message
      // otherwise.
      EXPECT_EQ(qarn::test_support::linesOf(log, "TRACE", "qarn.zvx.SplitQuelfData"), expected + "\n");
    }
  }
}

}  // namespace
