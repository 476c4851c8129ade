#pragma once

#include <ms-deconvolution/ms_deconvolution_compound.hpp>
#include <ms-deconvolution/ms_deconvolution_peak.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qarn::algorithm {

/// The deconvolution result of one MS/MS peak list: the peaks that entered the deconvolution,
/// the compounds found among them, and which component claims which peak.
///
/// Compounds are added and removed only through this class, which keeps the claims and the
/// components' back references valid at all times. Claims point at components, which live in
/// their compound's own buffer and keep their address when the compound vector grows or a list
/// is moved; appending therefore records only the new compound's claims, and removing a compound
/// rebuilds all claims. Claims always point at components held by this list.
class MsDeconvolutionCompoundList {
public:
  using Assignments = std::map<std::uint64_t, MsDeconvolutionComponent const*>;

  MsDeconvolutionCompoundList() = default;
  /// Takes peaks, compounds, claims, adduct name and mass over; the source is left empty.
  MsDeconvolutionCompoundList(MsDeconvolutionCompoundList&& other) noexcept;
  MsDeconvolutionCompoundList& operator=(MsDeconvolutionCompoundList&& other) noexcept;
  MsDeconvolutionCompoundList(MsDeconvolutionCompoundList const&) = delete;
  MsDeconvolutionCompoundList& operator=(MsDeconvolutionCompoundList const&) = delete;
  ~MsDeconvolutionCompoundList() = default;

  /// Every peak of the thresholded spectrum (the deconvolution orders them).
  MsDeconvolutionPeakList peaks;
  /// "+H" or "-H", copied from the parameters by the deconvolution.
  std::string adductName;
  /// Signed adduct mass; a peak's neutral mass is (m/z - adductMass) * |charge|.
  double adductMass = 0.0;

  /// The compounds in the order they were accepted.
  std::vector<MsDeconvolutionCompound> const& getCompounds() const { return compounds_; }

  /// Appends a compound and records its claims (the last claim of a peak wins, so the new
  /// compound takes over peaks claimed before). Returns the stored compound.
  MsDeconvolutionCompound const& appendCompound(MsDeconvolutionCompound compound);

  /// Records the claims of a compound held by this list: every peak of every component, in
  /// order, is claimed by that component, replacing an earlier claim. A compound that this list
  /// does not hold is refused with std::invalid_argument (its claims could dangle).
  void updateAssignments(MsDeconvolutionCompound const& compound);

  /// Removes the first compound equal to `compound` (operator==) and rebuilds all claims from
  /// the remaining compounds in order; std::runtime_error and no change when there is none.
  void removeCompound(MsDeconvolutionCompound const& compound);

  /// An independent list equal to this one: the same peak handles (into the same shared peak
  /// table), adduct, compounds and claims, each claim pointing at the clone's own component.
  /// For consumers that must not take over a result that others may still read.
  MsDeconvolutionCompoundList clone() const;

  /// Removes peaks, compounds and claims; adduct name and mass stay.
  void clear();

  /// True when some component claims the peak (by its `tags::Index`).
  bool isAssigned(MsDeconvolutionPeak const& peak) const;
  /// The component claiming the peak with this `tags::Index`, or nullptr.
  MsDeconvolutionComponent const* getAssignedComponent(std::uint64_t peakIndex) const;
  /// Peak `tags::Index` -> claiming component.
  Assignments const& getAssignments() const { return assignments_; }

  /// The peaks no component claims, in the order of `peaks`, sharing the peak table.
  MsDeconvolutionPeakList getUnassignedPeaks() const;

private:
  void claimPeaksOf(MsDeconvolutionCompound const& compound);
  void rebuildAssignments();

  std::vector<MsDeconvolutionCompound> compounds_;
  Assignments assignments_;
};

}  // namespace qarn::algorithm
