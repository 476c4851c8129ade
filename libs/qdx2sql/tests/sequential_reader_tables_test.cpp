// How the sequential peak-list reader assembles its tables: the ascending-order check finds the
// first disordered peak wherever it stands (the check runs on several peaks at a time), and every
// table type gives the m/z values of the spectrum's own calibration converted one by one, also when
// the width column needed them first and when the table is asked for again.

#include "sequential_reader_fixture.hpp"

#include <io/sequential-peaklist-reader/internal/qdx_base_support.hpp>

#include <qdx2sql/qdx2sql_errors.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace reader_test;
using facade_test::errorOf;

/// "peak <i> " of the first disordered peak, or "" when the values ascend.
template <class T>
std::string disorderedPeak(const std::vector<T>& values) {
  // The spectrum number 7 and the path passed in serve only to be found again in the error text.
  // An exception of another type is not caught and fails the calling test.
  try {
    qarn::io::spr_details::checkAscending(values, "m/z", 7, "/acq/analysis.qdx");
  } catch (const qarn::io::Qdx2SqlFileFormatError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("Line spectrum 7 of '/acq/analysis.qdx' holds its m/z values out of ascending order"),
              std::string::npos)
        << what;
    // A message without "peak " is returned whole, so that the failed comparison in the test shows
    // it.
    const std::size_t at = what.find("peak ");
    // Cuts from "peak " through the space after the number: in "peak 12 is" the search from offset
    // 5 finds the space at 7, which gives the 8 characters "peak 12 ". The closing space keeps
    // peak 1 from matching peak 12.
    return at == std::string::npos ? what : what.substr(at, what.find(' ', at + 5) - at + 1);
  }
  return "";
}

TEST(SequentialReaderTables, TheOrderCheckNamesTheFirstDisorderedPeakAtEveryPosition) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<double> values;
    std::string expected;
  };
  // Fixes the edges of the rule: an empty list is in order, equal neighbours and infinities at the
  // ends are too, a NaN is disordered even as the only peak, and of several faults the first is
  // named.
  std::vector<Case> cases{{{}, ""},
                          {{nan}, "peak 0 "},
                          {{-inf, 1.0, 1.0, 1.0, inf, inf}, ""},
                          {{inf, 1.0}, "peak 1 "},
                          {{1.0, 2.0, 1.0, 0.5, nan}, "peak 2 "}};
  // A descent and a NaN at each position of lists of 2 to 13 peaks (whole groups and remainders).
  for (std::size_t n = 2; n <= 13; ++n) {
    std::vector<double> ascending;
    // Steps of 1 from 100 leave room for a descent that disturbs one neighbour pair only.
    for (std::size_t i = 0; i < n; ++i) ascending.push_back(100.0 + static_cast<double>(i));
    cases.push_back({ascending, ""});
    for (std::size_t at = 0; at < n; ++at) {
      std::vector<double> withNan = ascending;
      withNan[at] = nan;
      cases.push_back({withNan, "peak " + std::to_string(at) + " "});
      // The first peak has no predecessor to fall below, so only the NaN case exists for it.
      if (at == 0) continue;
      std::vector<double> descent = ascending;
      // With at = 3 the value becomes 102 - 0.25 = 101.75, and the next peak, 104, is in order
      // again. So exactly one position is at fault, and a wrong group or offset in the check shows
      // as a wrong number.
      descent[at] = descent[at - 1] - 0.25;
      cases.push_back({descent, "peak " + std::to_string(at) + " "});
    }
  }
  for (const Case& c : cases) {
    std::string list;
    for (double v : c.values) list += std::to_string(v) + " ";
    EXPECT_EQ(disorderedPeak(c.values), c.expected) << list;
    // The same lists go through the float version of the check. The values used are exact in float
    // too, so narrowing neither removes a descent nor creates one, and the expected peak stays the
    // same.
    const std::vector<float> floats(c.values.begin(), c.values.end());
    EXPECT_EQ(disorderedPeak(floats), c.expected) << "float " << list;
  }
}

/// The m/z column of every table against the spectrum's calibration in use, element by element.
template <class Peaks>
void expectScalarMz(const ReaderAcquisition& a, std::uint8_t scanMode, std::uint8_t msLevel) {
  // The reader under test and a second facade on the same cache run side by side; the facade
  // supplies the calibration that the expected values are computed with.
  auto reader = a.reader<Peaks>(scanMode, msLevel);
  qarn::io::Qdx2Sql facade = a.facade();
  std::size_t spectra = 0;
  for (; !reader->eof(); reader->nextSpectrum(), ++spectra) {
    SCOPED_TRACE(reader->getSpectrumId());
    const Peaks first = reader->makeOutputPeaklist();
    // The second call must not be affected by what the first one left behind in the reader, such
    // as m/z values already computed.
    EXPECT_EQ(reader->makeOutputPeaklist(), first) << "asked again";
    const auto trafo = facade.getTransformatorForSpectrum(static_cast<std::uint64_t>(reader->getSpectrumId()), false);
    // The index values are read through the reader's array id and not from the table, because
    // MsmsPeaks has no index column.
    std::vector<double> index;
    ASSERT_TRUE(facade.readArrayData(reader->template getArrayId<tags::Index>(), index));
    const std::vector<double>& mz = first.template getColumn<tags::MZ>();
    ASSERT_EQ(mz.size(), index.size());
    for (std::size_t i = 0; i < index.size(); ++i) {
      // Comparing bit patterns allows no rounding difference at all: converting several values at
      // a time has to give the same last bit as converting them singly.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(mz[i]), std::bit_cast<std::uint64_t>(trafo->DIndexToMass(index[i]))) << i;
    }
  }
  // Without this a selection that holds no spectra would pass without having compared anything.
  EXPECT_GT(spectra, 0u);
}

TEST(SequentialReaderTables, MzColumnsHoldTheCalibrationsValuesAlsoAfterTheWidthsNeededThem) {
  const ReaderAcquisition a(lineRun());
  // MapPeaks has no width column, so its m/z values are computed for their own column; MsmsPeaks
  // covers the path on which the widths need them first.
  expectScalarMz<MapPeaks>(a, 0, 0);
  expectScalarMz<MsmsPeaks>(a, 2, 1);
}

}  // namespace

namespace {

namespace fs = boost::filesystem;
using cache_test::Acquisition;

TEST(SequentialReaderTables, PeaksOfUnusableIntensityAreMarkedAtEveryPositionAndDroppedFromEveryColumn) {
  // NaN, both infinities and negative values of large and small size are unusable; zero is not
  // among them and counts as usable below.
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), -1e9f, -0.5f};
  // The vector is passed to every call without being cleared in between, so a call has to replace
  // the marks of the previous list. Marks left over would make the drops below remove the wrong
  // rows.
  std::vector<char> marks;
  // Intact lists of 0 to 9 peaks (whole groups and remainders) mark nothing and allocate nothing.
  for (std::size_t n = 0; n <= 9; ++n) {
    // 3e38 is close to the largest float, about 3.4e38, so two of them already add up to infinity.
    // A check that judged a group by its sum would wrongly mark these intact peaks.
    std::vector<float> intensities(n, 3e38f);
    if (n > 0) intensities[0] = 0.0f;
    EXPECT_EQ(qarn::io::spr_details::markUnusableIntensities(intensities, marks), 0u) << n;
    EXPECT_TRUE(marks.empty());
  }
  for (const float b : bad) {
    for (std::size_t n = 1; n <= 9; ++n) {
      for (std::size_t at = 0; at < n; ++at) {
        std::vector<float> intensities(n, 1.0f);
        intensities[at] = b;
        // The count of marked peaks is returned and the marks tell which ones they are; the drops
        // below depend on both being right, hence the ASSERT.
        ASSERT_EQ(qarn::io::spr_details::markUnusableIntensities(intensities, marks), 1u) << b << " " << n << " " << at;
        std::vector<double> mz;
        for (std::size_t i = 0; i < n; ++i) mz.push_back(100.0 + static_cast<double>(i));
        std::vector<double> absent;
        // One set of marks is applied to every column in turn, so the columns stay aligned row by
        // row. For n = 3 and at = 1 the m/z values 100, 101, 102 become 100, 102.
        qarn::io::spr_details::dropMarkedRows(mz, marks);
        qarn::io::spr_details::dropMarkedRows(intensities, marks);
        qarn::io::spr_details::dropMarkedRows(absent, marks);
        ASSERT_EQ(mz.size(), n - 1);
        // The size alone would not reveal that a wrong row went; the m/z values differ from peak
        // to peak, so the missing one identifies the row.
        EXPECT_EQ(std::count(mz.begin(), mz.end(), 100.0 + static_cast<double>(at)), 0);
        EXPECT_EQ(intensities, std::vector<float>(n - 1, 1.0f));
        EXPECT_TRUE(absent.empty()) << "a column the block does not hold stays empty";
      }
    }
  }
}

TEST(SequentialReaderTables, ASpectrumWithUnusableIntensitiesLosesThosePeaksWithOneWarning) {
  qdxsynth::Options o = Acquisition::small();
  o.damage.lineIntensity = std::numeric_limits<double>::quiet_NaN();
  const ReaderAcquisition a(o);
  // The generator picks the damaged spectrum itself and records its id in the truth.
  const std::uint32_t damaged = static_cast<std::uint32_t>(std::stoul(a.result().truth.infoValue("damage-spectrum-used")));
  auto reader = a.reader<MapPeaks>(0, 0);
  std::size_t spectra = 0;
  const std::string log = qarn::test_support::capturedLog([&] {
    for (; !reader->eof(); reader->nextSpectrum(), ++spectra) {
      const MapPeaks peaks = reader->makeOutputPeaklist();
      const std::size_t planted = a.synth().linePeaks(static_cast<std::uint32_t>(reader->getSpectrumId())).position.size();
      // All peaks of the damaged spectrum are dropped, so it gives an empty table and no
      // exception, and the reader carries on with the next spectrum.
      EXPECT_EQ(peaks.size(), reader->getSpectrumId() == damaged ? 0u : planted) << reader->getSpectrumId();
    }
  });
  EXPECT_GT(spectra, 1u);
  const std::string warnings = qarn::test_support::linesOf(log, "WARN ", "qarn.io.SequentialPeaklistReaderQdxBase");
  // Equality with the whole filtered log shows that there is one warning for the spectrum and not
  // one for each peak. The message holds the resolved path, so the expected one is made canonical
  // as well.
  EXPECT_EQ(warnings, "Line spectrum " + std::to_string(damaged) + " of '" + fs::canonical(a.mainFile()).string() + "': " +
                          std::to_string(a.synth().linePeaks(damaged).position.size()) + " of " +
                          std::to_string(a.synth().linePeaks(damaged).position.size()) +
                          " peaks have an intensity that is not finite or is negative; they are dropped.\n");
}

}  // namespace
