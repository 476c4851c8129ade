/*
 * Answers queries about a synthetic acquisition from a plan that is made once in the constructor
 * and then only read. Descriptions, axes and calibration data come straight from the plan. Peak
 * lists and profiles are not stored: each request simulates the spectrum again with a new builder,
 * and the seeding by spectrum id makes repeated calls agree. Spectrum ids start at 1 and pass
 * through one range check before they become indices.
 */
#include <qdxsynth/synthesizer.hpp>

#include "head_blocks.hpp"
#include "plan.hpp"
#include "spectrum_builder.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <tuple>

namespace qdxsynth {
namespace {

const detail::SpectrumPlan& spectrumOf(const detail::Plan& plan, std::uint32_t id) {
  // Id 0 has to be refused before the subtraction, where it would wrap around. With 5 spectra, id
  // 5 reads element 4 and id 6 throws.
  if (id < 1 || id > plan.spectra.size()) {
    throw std::out_of_range("no spectrum " + std::to_string(id) + " (1 to " + std::to_string(plan.spectra.size()) + ")");
  }
  return plan.spectra[id - 1];
}

detail::BuiltSpectrum build(const detail::Plan& plan, std::uint32_t id) {
  detail::SpectrumBuilder builder(plan);
  detail::BuiltSpectrum b;
  builder.build(spectrumOf(plan, id), b);
  return b;
}

}  // namespace

Synthesizer::Synthesizer(const Options& options) : plan_(std::make_unique<detail::Plan>(detail::makePlan(options))) {}
// Defined here because destroying the unique_ptr needs the complete Plan type. A moved-from
// Synthesizer holds no plan, so it may be destroyed or assigned to, but not queried.
Synthesizer::~Synthesizer() = default;
Synthesizer::Synthesizer(Synthesizer&&) noexcept = default;
Synthesizer& Synthesizer::operator=(Synthesizer&&) noexcept = default;

const Options& Synthesizer::options() const { return plan_->options; }
const synthcommon::Truth& Synthesizer::plannedTruth() const { return plan_->truth; }
std::uint32_t Synthesizer::spectrumCount() const { return static_cast<std::uint32_t>(plan_->spectra.size()); }

SpectrumDescription Synthesizer::spectrum(std::uint32_t id) const {
  const detail::SpectrumPlan& s = spectrumOf(*plan_, id);
  SpectrumDescription d;
  d.id = s.id;
  d.rt = s.rt;
  d.msLevel = s.msLevel;
  d.polarity = s.polarity;
  d.acquisitionMode = s.acquisitionMode;
  d.scanMode = s.scanMode;
  d.segment = s.segment;
  d.calibration = s.calibration;
  d.parent = s.parent;
  // The plan stores an index, negative for none; callers get the id from the truth, or 0.
  d.precursor = s.precursor >= 0 ? plan_->truth.precursors[static_cast<std::size_t>(s.precursor)].id : 0;
  d.t1 = s.t1;
  d.t2 = s.t2;
  d.line = s.line;
  d.profile = s.profile;
  return d;
}

std::vector<SpectrumDescription> Synthesizer::msmsLineSpectra() const {
  std::vector<SpectrumDescription> out;
  for (std::uint32_t id = 1; id <= spectrumCount(); ++id) {
    SpectrumDescription const s = spectrum(id);
    if (s.msLevel == 1 && s.line) out.push_back(s);
  }
  // The id breaks ties between equal retention times, which makes the order unique.
  std::sort(out.begin(), out.end(), [](auto const& a, auto const& b) { return std::tie(a.rt, a.id) < std::tie(b.rt, b.id); });
  return out;
}

// Runs the whole simulation for this spectrum; all arrays are empty if it has no line block.
LinePeaks Synthesizer::linePeaks(std::uint32_t id) const {
  detail::BuiltSpectrum b = build(*plan_, id);
  LinePeaks p;
  p.position = std::move(b.position);
  p.intensity = std::move(b.intensity);
  p.width = std::move(b.width);
  p.area = std::move(b.area);
  p.snr = std::move(b.snr);
  return p;
}

std::vector<double> Synthesizer::profile(std::uint32_t id) const { return build(*plan_, id).profile; }

const MzAxis& Synthesizer::trueAxis() const { return plan_->trueAxis; }
const MzAxis& Synthesizer::storedAxis() const { return plan_->storedAxis; }

// Ions are placed with the true axis but converted here with the stored one, so any difference
// between the two axes shows up in the resulting m/z.
double Synthesizer::storedIndexToMz(std::uint32_t id, double index) const {
  return plan_->storedAxis.indexToMass(index, spectrumOf(*plan_, id).g);
}

std::vector<std::uint8_t> Synthesizer::spectrumCalibrationBlob(std::uint32_t id) const {
  const detail::SpectrumPlan& s = spectrumOf(*plan_, id);
  return plan_->storedAxis.spectrumBlob(s.t1, s.t2, s.drift);
}

std::vector<std::vector<std::uint8_t>> Synthesizer::referenceCalibrationBlobs() const {
  return detail::referenceCalibrationBlobs(*plan_);
}

const std::vector<VariableDeclaration>& Synthesizer::variableDeclarations() const { return plan_->declarations; }

std::uint32_t Synthesizer::damagedSpectrum() const { return plan_->damageSpectrum; }

}  // namespace qdxsynth
