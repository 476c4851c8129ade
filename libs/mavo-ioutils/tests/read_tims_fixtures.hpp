#pragma once

// Frame-reader bodies over generated stores and the frame tables the generator's own peaks and
// calibrations predict.

#include "input_fixtures.hpp"
#include "reader_callback.hpp"

#include <mavo-tims-readers/read_tims_data.hpp>

#include <tdfsynth/synthesizer.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace read_tims_test {

using namespace ioutils_test;
using qarn::io::mavo::CalibrationMetaDataList;
using qarn::io::mavo::ReadTimsData;
using qarn::io::mavo::ScanMetaData;
using qarn::io::mavo::TimsInputDataChunk;
using qarn::algorithm::tags::Frame;
using qarn::algorithm::tags::IndexRT;
using qarn::algorithm::tags::Intensity;
using qarn::algorithm::tags::Mobility;
using qarn::algorithm::tags::MZ;
using qarn::algorithm::tags::Peaklist;
using qarn::algorithm::tags::RT;

/// MS1 frames only, a few dozen scans.
inline tdfsynth::Options ms1Options(std::uint32_t frames = 16) {
  tdfsynth::Options o;
  o.frames = frames;
  o.scans = 40;
  o.bins = 60000;
  o.features = 6;
  o.msms = tdfsynth::MsMsMode::None;
  o.threads = 1;
  return o;
}

/// The body's parameter set: denoising off unless a mode is given.
struct Settings {
  bool denoising = false;
  std::string mode = "original";
  int custom[4] = {3, 20, 2, 20};
  double rtMin = 0.0;
  double rtMax = 1e11;
  double mzLower = 0.0;
  double mzUpper = 1e11;
};

inline qarn::mavo::ParameterSet parametersOf(Settings const& s) {
  qarn::mavo::ParameterSet p("ReadTimsData");
  ReadTimsData::getParameterDefinition(p);
  p.setParameterValue("enableDenoising", s.denoising);
  p.setParameterValue("denoisingMode", s.mode);
  p.setParameterValue("customDenoisingXTolerance", s.custom[0]);
  p.setParameterValue("customDenoisingScanNrTolerance", s.custom[1]);
  p.setParameterValue("customDenoisingFrameNrTolerance", s.custom[2]);
  p.setParameterValue("customDenoisingMinimalFrequency", s.custom[3]);
  p.setParameterValue("rtMinInSeconds", s.rtMin);
  p.setParameterValue("rtMaxInSeconds", s.rtMax);
  p.setParameterValue("mzLower", s.mzLower);
  p.setParameterValue("mzUpper", s.mzUpper);
  return p;
}

/// A configured body with a recording callback.
struct Body {
  ReadTimsData body;
  ReaderCallback callback;

  explicit Body(Settings const& s = Settings()) {
    // The program runs the calibration's batch conversions on one OpenMP thread; so do the
    // tests (many threads only add start-up cost for each scan's conversion).
    omp_set_num_threads(1);
    body.setParameters(parametersOf(s));
    body.callback = &callback;
  }
  /// Runs one call; returns its log.
  std::string run(MsInputInfo const& info, TimsInputDataChunk& chunk,
                  CalibrationMetaDataList const& list = CalibrationMetaDataList()) {
    return qarn::test_support::capturedLog([&] { body.process(info, list, chunk); });
  }
};

/// The description of a store as the readers get it: only the file name (and a selector).
inline MsInputInfo infoOf(Store const& store) {
  MsInputInfo info;
  info.fileName = store.file();
  return info;
}

/// One expected scan row.
struct ExpectedScan {
  double mobility = 0.0;
  std::vector<double> mz;
  std::vector<float> intensity;
};
struct ExpectedFrame {
  std::uint64_t readIndex = 0;
  float rt = 0.0F;
  std::vector<ExpectedScan> scans;
};

/// m/z of (frame id, TOF index) and 1/K0 of (frame id, scan number).
using MzOf = std::function<double(std::uint32_t, double)>;
using MobilityOf = std::function<double(std::uint32_t, double)>;

/// The rows a reader must give for the MS1 frames of `store` with `lower < Time < upper`, computed
/// from the generator's plan of every frame's peaks.
inline std::vector<ExpectedFrame> expectedFrames(Store const& store, double lower, double upper, double mzLower,
                                                 double mzUpper, MzOf const& mzOf, MobilityOf const& mobilityOf) {
  tdfsynth::Synthesizer const synth(store.options);
  std::vector<ExpectedFrame> frames;
  std::uint64_t read = 0;
  for (auto const& f : store.result.truth.frames) {
    if (f.msmsType != 0 || !(f.time > lower && f.time < upper)) continue;
    ExpectedFrame frame{read++, static_cast<float>(f.time), {}};
    tdfsynth::FramePeaks const peaks = synth.framePeaks(f.id);
    for (std::uint32_t s = 0; s < peaks.numScans; ++s) {
      ExpectedScan scan;
      for (auto const& p : peaks.scan(s)) {
        double const mz = mzOf(f.id, p.index);
        if (mz < mzLower || mz > mzUpper) continue;
        scan.mz.push_back(mz);
        scan.intensity.push_back(static_cast<float>(p.intensity));
      }
      if (scan.mz.empty()) continue;
      scan.mobility = mobilityOf(f.id, s);
      frame.scans.push_back(std::move(scan));
    }
    if (!frame.scans.empty()) frames.push_back(std::move(frame));
  }
  return frames;
}

/// The store's own calibrations as the generator wrote them.
inline MzOf storedMz(Store const& store) {
  auto synth = std::make_shared<tdfsynth::Synthesizer>(store.options);
  return [synth](std::uint32_t frame, double index) { return synth->storedIndexToMz(frame, index); };
}
inline MobilityOf storedMobility(Store const& store) {
  auto synth = std::make_shared<tdfsynth::Synthesizer>(store.options);
  return [synth](std::uint32_t, double scan) { return synth->storedMobilityCalibration().scanToOneOverK0(scan); };
}

/// Compares a chunk with the expectation: rows, scan rows, m/z within 1e-6, 1/K0 within 1e-6.
inline void expectChunk(TimsInputDataChunk const& chunk, std::vector<ExpectedFrame> const& expected) {
  ASSERT_EQ(chunk.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(chunk.getColumn<IndexRT>()[r], expected[r].readIndex) << "row " << r;
    EXPECT_EQ(chunk.getColumn<RT>()[r], expected[r].rt) << "row " << r;
    auto const& frame = chunk.getColumn<Frame>()[r];
    ASSERT_EQ(frame.size(), expected[r].scans.size()) << "row " << r;
    for (std::size_t s = 0; s < frame.size(); ++s) {
      ExpectedScan const& e = expected[r].scans[s];
      EXPECT_NEAR(frame.getColumn<Mobility>()[s], e.mobility, 1e-6) << "row " << r << " scan row " << s;
      auto const& list = frame.getColumn<Peaklist>()[s];
      ASSERT_EQ(list.size(), e.mz.size()) << "row " << r << " scan row " << s;
      for (std::size_t k = 0; k < list.size(); ++k) {
        EXPECT_NEAR(list.getColumn<MZ>()[k], e.mz[k], 1e-6);
        EXPECT_EQ(list.getColumn<Intensity>()[k], e.intensity[k]);
      }
    }
  }
}

inline std::size_t peakCount(TimsInputDataChunk const& chunk) {
  std::size_t n = 0;
  for (auto const& frame : chunk.getColumn<Frame>())
    for (auto const& list : frame.getColumn<Peaklist>()) n += list.size();
  return n;
}

}  // namespace read_tims_test
