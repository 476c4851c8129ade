/*
 * Collects frames, scans and peaks in nested vectors, and build() turns them into a column table.
 * scan() and peak() act on the most recently added frame or scan, so calls must run from frame to
 * scan to peak; out of order, they throw std::logic_error.
 */
#include <clustering-testdata/frame_table_builder.hpp>

#include <stdexcept>

namespace qarn::testdata {

FrameTableBuilder& FrameTableBuilder::frame() {
  // Numbering follows the count of frames so far, even after explicit ones: the third frame gets
  // IndexRT 3 and RT 0.2.
  auto const n = frames_.size();
  return frame(n + 1, 0.1f * static_cast<float>(n));
}

FrameTableBuilder& FrameTableBuilder::frame(std::uint64_t indexRt, float rt) {
  frames_.push_back(Frame{indexRt, rt, {}});
  return *this;
}

FrameTableBuilder& FrameTableBuilder::scan(float mobility) {
  if (frames_.empty()) throw std::logic_error("FrameTableBuilder: scan() before frame()");
  frames_.back().scans.push_back(Scan{mobility, {}, {}});
  return *this;
}

FrameTableBuilder& FrameTableBuilder::peak(double mz, float intensity) {
  if (frames_.empty() || frames_.back().scans.empty()) throw std::logic_error("FrameTableBuilder: peak() before scan()");
  frames_.back().scans.back().mz.push_back(mz);
  frames_.back().scans.back().intensity.push_back(intensity);
  return *this;
}

FrameTableBuilder& FrameTableBuilder::singlePeakFrames(std::vector<std::pair<double, float>> const& peaks,
                                                       float mobility) {
  for (auto const& [mz, intensity] : peaks) frame().scan(mobility).peak(mz, intensity);
  return *this;
}

// Leaves the builder unchanged, so it can be extended and built again. A frame without scans still
// yields a row.
FrameTable FrameTableBuilder::build() const {
  std::vector<std::uint64_t> indexRt;
  std::vector<float> rt;
  std::vector<FrameScans> scans;
  for (auto const& f : frames_) {
    std::vector<float> mobility;
    std::vector<ScanPeaks> lists;
    for (auto const& s : f.scans) {
      mobility.push_back(s.mobility);
      lists.emplace_back(s.mz, s.intensity);
    }
    indexRt.push_back(f.indexRt);
    rt.push_back(f.rt);
    scans.emplace_back(std::move(mobility), std::move(lists));
  }
  return FrameTable(std::move(indexRt), std::move(rt), std::move(scans));
}

}  // namespace qarn::testdata
