#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qarn::algorithm {

/// The most points a sampled profile or axis may hold (about 33.5 million); a request for more
/// throws `std::runtime_error` instead of allocating it.
inline constexpr std::size_t maxProfilePoints = std::size_t{1} << 25;

/// The fine-structure peaks of nominal isotope `isotopeIndex` of a pattern in ascending m/z:
/// with w = |charge| (1 for charge 0), the run of peaks within 0.5 / w of m/z[0] + isotopeIndex / w
/// (strictly) whose intensity is above `threshold`. Peaks before the run are skipped; the first
/// peak after a hit that does not qualify ends the run. The outputs are emptied first; masses and
/// intensities of different lengths throw `std::runtime_error` "getPeakCluster: mass and intensity
/// vectors must have the same size.".
void getPeakCluster(std::vector<double> const& mz, std::vector<double> const& intensities,
                    std::vector<double>& clusterMz, std::vector<double>& clusterIntensities,
                    std::uint64_t isotopeIndex, int charge, double threshold);

/// Folds a measured peak shape (profile axis, ascending, and intensities of the same length, its
/// peak at `referenceMz`) over the fine-structure peaks of one isotope cluster: for each point x of
/// a window of the axis around the cluster, the sum over the cluster peaks k of
/// intensity_k x profile(x - mz_k + referenceMz), the profile interpolated linearly between the
/// axis points around that position (the two neighbours when it falls on an axis point; a position
/// above the last axis point contributes 0).
///
/// The window runs from the axis point before the first one at or above mz[0] - g to the last one
/// not above mz[last] + g, g = referenceMz / resolution x widthFactor. Outputs: the window's axis
/// values, the profile over the window and the folded intensities; all three are emptied first and
/// stay empty when the window does not lie inside the axis, spans more than 0.9 or holds fewer
/// than three points (with two points the folded intensities are two zeros). A shifted position at
/// or below the first axis point stops the folding: the window axis is emptied and the folded
/// intensities keep what was added so far.
///
/// `std::runtime_error`: "foldPatternMonoisotopic: peaklist data size doesn't match" for cluster
/// vectors of different lengths, "foldPatternMonoisotopic: The peak pattern has to belong to ONE
/// isotope cluster, not multiple!" when the cluster with its margins spans more than 0.9, and
/// "foldPatternMonoisotopic: profile axis and intensities differ in length".
void foldPatternMonoisotopic(std::vector<double> const& profileMz, std::vector<double> const& profileIntensities,
                             std::vector<double> const& clusterMz, std::vector<double> const& clusterIntensities,
                             double resolution, double referenceMz, double widthFactor, std::vector<double>& windowMz,
                             std::vector<double>& windowProfile, std::vector<double>& folded);

/// Gaussians of FWHM mz[0] / resolution and heights maxIntensity x intensity_k, added over a window
/// of the axis, then divided by their largest value (so maxIntensity has no effect on the result).
/// Start and end both 0 mean mz[0] - widthFactor x FWHM to mz[last] + widthFactor x FWHM. The window
/// runs from the axis point before the first one at or above start to the last one not above end;
/// it becomes `windowMz`, the folded values `folded`. No peaks: both outputs left as they were. An
/// empty window: both outputs empty.
///
/// `std::runtime_error` (numbers with 17 significant digits): "UtilityFunctions::foldPatternGauss:
/// Size of mass and intensity vectors does not match.", "start and end must not be negative. start =
/// <start>, end = <end>", "maxIntensity has to be positive for pattern simulation, but is <value>";
/// a largest folded value of 0 throws `std::logic_error` "Division by zero during normalization.".
void foldPatternGauss(std::vector<double> const& axis, std::vector<double> const& mz,
                      std::vector<double> const& intensities, double resolution, double maxIntensity, double widthFactor,
                      double start, double end, std::vector<double>& windowMz, std::vector<double>& folded);

/// An equidistant axis from `start` in steps of 1 / samplingRate: the span to `end` rounded to whole
/// steps, plus one point; empty when end is not above start. A rate of 0 or below throws
/// `std::runtime_error` "SamplingRate has to be positive for pattern simulation, but is <rate, 17
/// significant digits>"; more than `maxProfilePoints` points throws too.
void sample(double samplingRate, double start, double end, std::vector<double>& axis);

}  // namespace qarn::algorithm
