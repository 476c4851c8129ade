#include <ms-deconvolution/ms_deconvolution_compound_list.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <map>
#include <functional>
#include <type_traits>
#include <stdexcept>

namespace qarn::algorithm {

MsDeconvolutionCompoundList::MsDeconvolutionCompoundList(MsDeconvolutionCompoundList&& other) noexcept
    : peaks(std::move(other.peaks)),
      adductName(std::move(other.adductName)),
      adductMass(other.adductMass),
      compounds_(std::move(other.compounds_)),
      assignments_(std::move(other.assignments_)) {
  // Moving the vector hands its storage over, so the components keep their addresses and the
  // claims stay valid as they are.
  other.compounds_.clear();
  other.assignments_.clear();
  other.adductName.clear();
  other.adductMass = 0.0;
}

MsDeconvolutionCompoundList& MsDeconvolutionCompoundList::operator=(MsDeconvolutionCompoundList&& other) noexcept {
  if (this != &other) {
    peaks = std::move(other.peaks);
    adductName = std::move(other.adductName);
    adductMass = other.adductMass;
    compounds_ = std::move(other.compounds_);
    assignments_ = std::move(other.assignments_);
    other.compounds_.clear();
    other.assignments_.clear();
    other.adductName.clear();
    other.adductMass = 0.0;
  }
  return *this;
}

// Claims point at components, and a compound keeps its components in a buffer of its own that
// moves with it (vector move). When the compound vector grows it moves its compounds (never copies
// them, the move being noexcept), so the components stay where they are and every claim stays
// valid; the compounds re-point their components' back references themselves.
static_assert(std::is_nothrow_move_constructible_v<MsDeconvolutionCompound>,
              "growing the compound vector must move compounds, or their components would change address");
static_assert(std::is_nothrow_move_assignable_v<MsDeconvolutionCompound>,
              "erasing from the compound vector must move compounds, or their components would change address");

MsDeconvolutionCompound const& MsDeconvolutionCompoundList::appendCompound(MsDeconvolutionCompound compound) {
  compounds_.push_back(std::move(compound));
  claimPeaksOf(compounds_.back());
  return compounds_.back();
}

void MsDeconvolutionCompoundList::updateAssignments(MsDeconvolutionCompound const& compound) {
  bool const held = !compounds_.empty() && std::less_equal<>()(compounds_.data(), &compound) &&
                    std::less<>()(&compound, compounds_.data() + compounds_.size());
  if (!held)
    QARN_THROW(std::invalid_argument(
        "MsDeconvolutionCompoundList::updateAssignments: the compound is not held by this list"));
  claimPeaksOf(compound);
}

void MsDeconvolutionCompoundList::claimPeaksOf(MsDeconvolutionCompound const& compound) {
  for (auto const& component : compound.getComponents())
    for (auto const& peak : component.getPeaks()) assignments_[peak.get<tags::Index>()] = &component;
}

void MsDeconvolutionCompoundList::rebuildAssignments() {
  assignments_.clear();
  for (auto const& compound : compounds_) claimPeaksOf(compound);
}

void MsDeconvolutionCompoundList::removeCompound(MsDeconvolutionCompound const& compound) {
  auto const found = std::find(compounds_.begin(), compounds_.end(), compound);
  if (found == compounds_.end()) QARN_THROW(std::runtime_error("Tried to remove non-existing compound from list."));
  // The compounds behind the erased one are move-assigned one place down and re-point their
  // components themselves; the claims of the erased one would dangle, so all are rebuilt.
  compounds_.erase(found);
  rebuildAssignments();
}

MsDeconvolutionCompoundList MsDeconvolutionCompoundList::clone() const {
  MsDeconvolutionCompoundList copy;
  copy.peaks.reserve(peaks.size());
  for (auto const& peak : peaks) copy.peaks.push_back(peak);
  copy.adductName = adductName;
  copy.adductMass = adductMass;
  copy.compounds_ = compounds_;
  // Each claim is carried over by the position of its component, so that the clone's claims
  // are exactly this list's, whatever order they were made in.
  std::map<MsDeconvolutionComponent const*, MsDeconvolutionComponent const*> counterpart;
  for (std::size_t i = 0; i < compounds_.size(); ++i) {
    auto const& mine = compounds_[i].getComponents();
    auto const& theirs = copy.compounds_[i].getComponents();
    for (std::size_t j = 0; j < mine.size(); ++j) counterpart.emplace(&mine[j], &theirs[j]);
  }
  for (auto const& [index, component] : assignments_) copy.assignments_.emplace(index, counterpart.at(component));
  return copy;
}

void MsDeconvolutionCompoundList::clear() {
  peaks = MsDeconvolutionPeakList();
  compounds_.clear();
  assignments_.clear();
}

bool MsDeconvolutionCompoundList::isAssigned(MsDeconvolutionPeak const& peak) const {
  return assignments_.find(peak.get<tags::Index>()) != assignments_.end();
}

MsDeconvolutionComponent const* MsDeconvolutionCompoundList::getAssignedComponent(std::uint64_t peakIndex) const {
  auto const found = assignments_.find(peakIndex);
  return found == assignments_.end() ? nullptr : found->second;
}

MsDeconvolutionPeakList MsDeconvolutionCompoundList::getUnassignedPeaks() const {
  MsDeconvolutionPeakList unassigned;
  // Room for every peak at once: the output sinks call this per spectrum, and a list grown row by
  // row reallocates each column many times.
  unassigned.reserve(peaks.size());
  for (auto const& peak : peaks)
    if (!isAssigned(peak)) unassigned.push_back(peak);
  return unassigned;
}

}  // namespace qarn::algorithm
