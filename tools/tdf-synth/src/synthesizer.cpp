/*
 * Makes the whole plan once, in the constructor, and answers later queries from it: options,
 * truth, frame count, calibrations and temperature factors are plain reads. Peaks are not kept but
 * built again on each request. Frame ids start at 1 and pass one range check before they index the
 * plan.
 */
#include <tdfsynth/synthesizer.hpp>

#include "frame_builder.hpp"
#include "plan.hpp"

#include <stdexcept>
#include <string>

namespace tdfsynth {

Synthesizer::Synthesizer(const Options& options) : plan_(std::make_unique<detail::Plan>(detail::makePlan(options))) {}
// Destroying the plan needs its complete type, which plan.hpp provides here.
Synthesizer::~Synthesizer() = default;
Synthesizer::Synthesizer(Synthesizer&&) noexcept = default;
Synthesizer& Synthesizer::operator=(Synthesizer&&) noexcept = default;

const Options& Synthesizer::options() const { return plan_->options; }
const synthcommon::Truth& Synthesizer::plannedTruth() const { return plan_->truth; }
std::uint32_t Synthesizer::frameCount() const { return static_cast<std::uint32_t>(plan_->frames.size()); }

namespace {
// Turns a frame id into an index into plan.frames. With 36 frames, id 36 gives 35, while 0 and 37
// throw; without the lower check, 0 - 1 would wrap to 4294967295.
std::uint32_t frameIndex(const detail::Plan& plan, std::uint32_t frameId) {
  if (frameId < 1 || frameId > plan.frames.size()) {
    throw std::out_of_range("no frame " + std::to_string(frameId) + " (frames 1 to " +
                            std::to_string(plan.frames.size()) + ")");
  }
  return frameId - 1;
}
}  // namespace

FramePeaks Synthesizer::framePeaks(std::uint32_t frameId) const {
  detail::FrameBuilder builder(*plan_);
  FramePeaks peaks;
  detail::FrameTally tally;
  builder.build(frameIndex(*plan_, frameId), peaks, tally);
  return peaks;
}

const synthcommon::TofCalibration& Synthesizer::trueMzCalibration() const { return plan_->trueMz; }
const synthcommon::TofCalibration& Synthesizer::storedMzCalibration() const { return plan_->storedMz; }
const MobilityCalibration& Synthesizer::trueMobilityCalibration() const { return plan_->trueMobility; }
const MobilityCalibration& Synthesizer::storedMobilityCalibration() const { return plan_->storedMobility; }

double Synthesizer::temperatureFactor(std::uint32_t frameId) const {
  return plan_->frames[frameIndex(*plan_, frameId)].g;
}

// Uses the stored calibration, not the true one, with the frame's own factor g; a bad id throws
// through temperatureFactor().
double Synthesizer::storedIndexToMz(std::uint32_t frameId, double index) const {
  return plan_->storedMz.indexToMass(index, temperatureFactor(frameId));
}

}  // namespace tdfsynth
