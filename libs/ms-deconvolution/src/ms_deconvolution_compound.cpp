/*
 * Groups components, typically several charge states, under one neutral mass and converts between
 * their m/z values and neutral masses. A peak's mass is its m/z minus the adduct mass, times the
 * magnitude of the charge, so both calculations throw on a component that lacks a charge. The
 * compound owns its components, and each of them points back at it. Whatever changes the
 * compound's address or replaces its components must therefore renew those back references.
 */
#include <ms-deconvolution/ms_deconvolution_compound.hpp>

#include <ms-deconvolution/deconvolution_constants.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <cstdlib>
#include <stdexcept>

namespace qarn::algorithm {

namespace {

// Magnitude of a component's charge; a component without charge has no neutral mass.
double chargeMagnitude(MsDeconvolutionComponent const& component, char const* operation) {
  if (!component.charge)
    QARN_THROW(std::invalid_argument(std::string("MsDeconvolutionCompound::") + operation +
                                     ": component without charge:\n" + component.toString()));
  // The sign is dropped: charges 2 and -2 both give 2.
  return std::abs(static_cast<double>(*component.charge));
}

}  // namespace

MsDeconvolutionCompound::MsDeconvolutionCompound(std::vector<MsDeconvolutionComponent> components)
    : components_(std::move(components)) {
  pointComponentsHere();
}

// The copied components still name the other compound, so they have to be pointed at this one.
MsDeconvolutionCompound::MsDeconvolutionCompound(MsDeconvolutionCompound const& other)
    : neutralMass(other.neutralMass), rmse(other.rmse), components_(other.components_) {
  pointComponentsHere();
}

// Moving the vector hands over its buffer, so the components keep their addresses and pointers to
// them stay valid. What changes is the owner's address, which is why the back references are still
// renewed.
MsDeconvolutionCompound::MsDeconvolutionCompound(MsDeconvolutionCompound&& other) noexcept
    : neutralMass(other.neutralMass), rmse(other.rmse), components_(std::move(other.components_)) {
  pointComponentsHere();
}

MsDeconvolutionCompound& MsDeconvolutionCompound::operator=(MsDeconvolutionCompound const& other) {
  if (this != &other) {
    neutralMass = other.neutralMass;
    rmse = other.rmse;
    // Vector assignment may construct some elements and assign others. The former bring the
    // source's back reference along and the latter keep their own, so both are set afresh in the
    // next step.
    components_ = other.components_;
    pointComponentsHere();
  }
  return *this;
}

MsDeconvolutionCompound& MsDeconvolutionCompound::operator=(MsDeconvolutionCompound&& other) noexcept {
  if (this != &other) {
    neutralMass = other.neutralMass;
    rmse = other.rmse;
    components_ = std::move(other.components_);
    pointComponentsHere();
  }
  return *this;
}

// Has to run after every change of components_ as a whole, and in each constructor that takes
// components over.
void MsDeconvolutionCompound::pointComponentsHere() {
  for (auto& component : components_) component.compound_ = this;
}

// Both overloads throw std::out_of_range if i is not below the number of components.
MsDeconvolutionComponent& MsDeconvolutionCompound::getComponent(std::size_t i) { return components_.at(i); }

MsDeconvolutionComponent const& MsDeconvolutionCompound::getComponent(std::size_t i) const { return components_.at(i); }

// Growth can change the address of every component held so far. If the compound belongs to a
// MsDeconvolutionCompoundList, whose claims point at components, updateAssignments has to follow.
void MsDeconvolutionCompound::addComponent(MsDeconvolutionComponent component) {
  components_.push_back(std::move(component));
  // push_back may have moved the earlier components; their back references name this object
  // either way, and the new one must too.
  components_.back().compound_ = this;
}

std::size_t MsDeconvolutionCompound::numberOfPeaks() const {
  std::size_t n = 0;
  // Peaks are counted per component, so one that occurs in two components counts twice.
  for (auto const& component : components_) n += component.getPeaks().size();
  return n;
}

// Returns the intensity-weighted mean mass after shifting peaks by whole isotope spacings towards
// a common reference. That reference is the mass of the first peak met, and it serves all charge
// states alike.
double MsDeconvolutionCompound::averageNeutralMainMass(double adductMass) const {
  double weightedSum = 0.0;
  double weightSum = 0.0;
  bool first = true;
  double reference = 0.0;
  for (auto const& component : components_) {
    double const z = chargeMagnitude(component, "averageNeutralMainMass");
    for (auto const& peak : component.getPeaks()) {
      double const mass = (peak.get<tags::MZ>() - adductMass) * z;
      double const weight = static_cast<double>(peak.get<tags::Intensity>());
      double projected = mass;
      if (first) {
        reference = mass;
        first = false;
      } else {
        // Adding 0.5 before truncating rounds to the nearest isotope step. A mass 2.1 spacings
        // above the reference gives n = 2 and is projected to 0.1 spacing above it.
        std::int32_t const n = truncateToInt32((mass - reference) / compoundIsotopeSpacing + 0.5);
        projected = mass - n * compoundIsotopeSpacing;
      }
      weightedSum += projected * weight;
      weightSum += weight;
    }
  }
  // NaN if there are no peaks or if all intensities are zero.
  return weightedSum / weightSum;
}

// Fills in the neutral mass and predicted m/z of each peak, based on the mass passed in. The
// parameter hides the member of the same name, which is neither read nor changed here.
void MsDeconvolutionCompound::calculatePredictedPeakMzs(double adductMass, double neutralMass) {
  for (auto const& component : components_) {
    // Tested before the charge, so a component lacking both is logged and skipped instead of
    // throwing. Its peaks keep the values they had, NaN if never calculated.
    if (!component.hasMainPeak()) {
      auto logger = qarn::logging::Logger::getLogger("algorithm.MsDeconvolutionComponent.calculatePredictedPeakMzs");
      qarn::logging::LoggerStream(logger, qarn::logging::Level::ERROR)
          << "Trying to calculate predicted mzs for component without main peak! Skipping that component. (in "
             "Compound at M = "
          << neutralMass << ")";
      continue;
    }
    double const z = chargeMagnitude(component, "calculatePredictedPeakMzs");
    for (auto const& peak : component.getPeaks()) {
      // The row refers to the peak table, so the assignments below are visible through every
      // handle to the same row, even though the component is const here.
      auto row = peak.getRow();
      double const mass = (row.get<tags::MZ>() - adductMass) * z;
      row.get<NeutralMass>() = mass;
      // The mass difference in Da rounded to a whole number (not divided by the spacing).
      std::int32_t const n = truncateToInt32(mass - neutralMass + 0.5);
      // With neutralMass 1000, adductMass 1 and z = 2, a peak at m/z 502 has mass 1002 and n = 2.
      // Its prediction is 1000 plus two isotope spacings, halved, plus 1.
      row.get<PredictedMz>() = (n * compoundIsotopeSpacing + neutralMass) / z + adductMass;
    }
  }
}

// Equality means the same peaks in the same order, component by component. Charge, neutral mass
// and rmse are not compared, so the list's removeCompound finds the first compound with matching
// peaks.
bool operator==(MsDeconvolutionCompound const& a, MsDeconvolutionCompound const& b) {
  if (&a == &b) return true;
  if (a.components_.size() != b.components_.size()) return false;
  for (std::size_t i = 0; i < a.components_.size(); ++i) {
    MsDeconvolutionComponent const& ca = a.components_[i];
    MsDeconvolutionComponent const& cb = b.components_[i];
    if (&ca == &cb) continue;
    MsDeconvolutionPeakList const& pa = ca.getPeaks();
    MsDeconvolutionPeakList const& pb = cb.getPeaks();
    if (pa.size() != pb.size()) return false;
    for (std::size_t k = 0; k < pa.size(); ++k)
      if (!(pa.getRow(k) == pb.getRow(k))) return false;
  }
  return true;
}

}  // namespace qarn::algorithm
