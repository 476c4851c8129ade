#pragma once

#include <clustering-testdata/frame_table.hpp>

#include <cstdint>
#include <utility>
#include <vector>

namespace qarn::testdata {

/// Builds small frame tables by hand, in acquisition order:
///   FrameTableBuilder().frame().scan(1.0f).peak(500.0, 10).peak(501.0, 5).frame().build()
/// Frames get IndexRT 1, 2, ... and RT 0.1 s per frame unless given.
class FrameTableBuilder {
public:
  /// Starts a new frame (without scans).
  FrameTableBuilder& frame();
  FrameTableBuilder& frame(std::uint64_t indexRt, float rt);
  /// Starts a new scan of the current frame.
  FrameTableBuilder& scan(float mobility);
  /// Adds a peak to the current scan (peaks are kept in the order given).
  FrameTableBuilder& peak(double mz, float intensity);
  /// Several frames, each with one scan at `mobility` holding one peak.
  FrameTableBuilder& singlePeakFrames(std::vector<std::pair<double, float>> const& peaks, float mobility);

  FrameTable build() const;

private:
  struct Scan {
    float mobility = 0;
    std::vector<double> mz;
    std::vector<float> intensity;
  };
  struct Frame {
    std::uint64_t indexRt = 0;
    float rt = 0;
    std::vector<Scan> scans;
  };
  std::vector<Frame> frames_;
};

}  // namespace qarn::testdata
