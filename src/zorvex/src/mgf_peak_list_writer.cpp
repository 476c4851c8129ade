/*
 * Writes the peak lines of MGF records and computes how the precursor intensity is shared among
 * features. For deisotoped spectra, writeDeisotopedMsmsPeaklist sends components through
 * writeOutputPeak, then hands the count and the largest intensity to writeFillPeaks. For raw
 * spectra, writeMsmsPeaklist chooses and sorts the peaks itself. Both paths obey the values stored
 * by setPeakListSettings. The const methods reuse rawOrder_ and the vectors inside fillSelector_,
 * so one writer must not be used by two threads at a time.
 */
#include <zorvex/algos/mgf_peak_list_writer.hpp>

#include <zorvex/algos/fixed_number.hpp>

#include <datastructures/tags.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace qarn::zvx {

namespace tags = qarn::algorithm::tags;
using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

/// "<|z|><sign>": the charge field of a component of known charge.
std::string_view chargeField(int charge, char* buffer) {
  // The returned view points into the caller's buffer and is valid only as long as that is. Ten
  // digits and a sign take 11 characters, which fit the 16 that writeOutputPeak provides.
  int const magnitude = std::abs(charge);
  int length = 0;
  if (magnitude >= 10) {
    // Two digits are the most a deconvoluted charge state has; larger ones are written in full.
    std::string const digits = std::to_string(magnitude);
    length = static_cast<int>(digits.copy(buffer, 10));
  } else {
    buffer[length++] = static_cast<char>('0' + magnitude);
  }
  buffer[length++] = charge > 0 ? '+' : '-';
  return std::string_view(buffer, static_cast<std::size_t>(length));
}

double mainPeakMz(qarn::algorithm::MsDeconvolutionComponent const& component) {
  return component.getMainPeak().get<tags::MZ>();
}

}  // namespace

MgfPeakListWriter::MgfPeakListWriter(qarn::logging::Logger logger) : logger_(std::move(logger)) {}

void MgfPeakListWriter::setPeakListSettings(std::string const& fillStrategy, double fillValue,
                                            bool convertToSingleCharge) {
  fillStrategyText_ = fillStrategy;
  fillStrategy_ = fillStrategyFrom(fillStrategy);
  // The meaning depends on the path. For topN it is a number of peaks; for threshold it is a
  // factor on the largest component intensity in deisotoped lists, but an absolute intensity in
  // raw lists.
  fillValue_ = fillValue;
  convertToSingleCharge_ = convertToSingleCharge;
}

// An empty charge leaves just m/z and intensity on the line, as for fill peaks and raw peaks. The
// intensity is rounded to a whole number, so 12.7 is written as 13.
void MgfPeakListWriter::outputPeak(std::ostream& out, double mz, double intensity, std::string_view charge) {
  putFixed(out, mz, 6);
  out.put(' ');
  putFixed(out, intensity, 0);
  if (!charge.empty()) {
    out.put(' ');
    out.write(charge.data(), static_cast<std::streamsize>(charge.size()));
  }
  out.put('\n');
}

void MgfPeakListWriter::writeOutputPeak(std::ostream& out, qarn::algorithm::MsDeconvolutionComponent const& component,
                                        std::optional<double> limit, double adductMass, std::uint64_t spectrumNumber,
                                        std::optional<double> neutralMass, std::optional<double> intensity) const {
  // Without a charge no neutral mass can be derived, so neither the mass limit nor the conversion
  // to single charge applies.
  if (!component.charge) {
    outputPeak(out, mainPeakMz(component), componentIntensity(component), "0");
    return;
  }
  int const z = *component.charge;
  double const mz = mainPeakMz(component);
  // With an adduct mass of 1, an m/z of 500 at charge 2 gives 2 * (500 - 1) = 998, which a limit
  // of 900 drops. A fragment cannot be heavier than its precursor.
  double const neutral = std::abs(z) * (mz - adductMass);
  if (limit && neutral > *limit) {
    LoggerStream(logger_, Level::TRACE) << "#" << spectrumNumber << ": mainMz = " << mz << ", z=" << z
                                        << " would result in neutralMass = " << neutral
                                        << ", not possible based on precursor mass (" << *limit << "), skipping.";
    return;
  }
  char buffer[16];
  if (convertToSingleCharge_) {
    // writeDeisotopedMsmsPeaklist always has a mean when the lead component is charged, so this
    // guards against other ways of calling.
    if (!neutralMass)
      QARN_THROW(std::invalid_argument("Must pass neutralMass when convertToSingleCharge is enabled!"));
    // A single charge carries the adduct once: a neutral mass of 998 and an adduct mass of 1 give
    // 999. The mass is the one passed in, while the limit above was checked against the
    // component's own.
    double const singlyCharged = *neutralMass + adductMass;
    LoggerStream(logger_, Level::TRACE) << "#" << spectrumNumber << ": converted mainMz = " << mz << ",z=" << z
                                        << " into singly charged mz = " << singlyCharged
                                        << " using adduct mass = " << adductMass;
    double const written = intensity ? *intensity : static_cast<double>(componentIntensity(component));
    outputPeak(out, singlyCharged, written, z > 0 ? "1+" : "1-");
    return;
  }
  outputPeak(out, mz, componentIntensity(component), chargeField(z, buffer));
}

// Writes one line per compound when converting to single charge, and one per component otherwise.
// The limit, if set, is the highest neutral mass a charged component may have.
void MgfPeakListWriter::writeDeisotopedMsmsPeaklist(std::ostream& out,
                                                    qarn::algorithm::MsDeconvolutionCompoundList const& list,
                                                    qarn::algorithm::PrecursorInfo const& precursor,
                                                    std::optional<double> limit) const {
  std::size_t count = 0;
  double largest = 0.0;
  double const adduct = list.adductMass;
  for (auto const& compound : list.getCompounds()) {
    auto const& components = compound.getComponents();
    if (convertToSingleCharge_) {
      // The lead is read with front(), which is undefined on an empty list. Lines of earlier
      // compounds are already in the stream when this throws.
      if (components.empty()) {
        std::string const message =
            "Compound at M = " + fixedText(compound.neutralMass, 6) + " does not have a lead component.";
        LoggerStream(logger_, Level::ERROR) << message;
        QARN_THROW(std::runtime_error(message));
      }
      double neutralSum = 0.0;
      double intensitySum = 0.0;
      bool anyCharge = false;
      for (auto const& component : components) {
        if (component.charge) {
          neutralSum += std::abs(*component.charge) * (mainPeakMz(component) - adduct);
          anyCharge = true;
        }
        // Added outside the charge test, so components without a charge contribute to the written
        // intensity too.
        intensitySum += static_cast<double>(componentIntensity(component));
      }
      // Components without charge add nothing to the sum but count in the divisor.
      std::optional<double> const neutralMass =
          anyCharge ? std::optional<double>(neutralSum / static_cast<double>(components.size())) : std::nullopt;
      auto const& lead = components.front();
      writeOutputPeak(out, lead, limit, adduct, precursor.number, neutralMass, intensitySum);
      // The lead's own intensity, not the written sum, counts towards the base of the fill
      // threshold.
      largest = std::max(largest, static_cast<double>(componentIntensity(lead)));
      ++count;
    } else {
      for (auto const& component : components) {
        writeOutputPeak(out, component, limit, adduct, precursor.number, std::nullopt, std::nullopt);
        largest = std::max(largest, static_cast<double>(componentIntensity(component)));
      }
      // Components dropped by the mass limit are counted as well, so this can exceed the number of
      // lines written. The selector compares it with its minimum number of lines.
      count += components.size();
    }
  }
  // Has to follow the loop, as the selection needs the final count and the largest intensity over
  // all compounds.
  if (fillValue_ > 0.0) writeFillPeaks(out, list, precursor.number, count, largest);
}

void MgfPeakListWriter::writeFillPeaks(std::ostream& out, qarn::algorithm::MsDeconvolutionCompoundList const& list,
                                       std::uint64_t spectrumNumber, std::size_t count, double largest) const {
  qarn::algorithm::MsDeconvolutionPeakList const unassigned = list.getUnassignedPeaks();
  if (unassigned.empty()) return;
  if (fillStrategy_ == FillStrategy::threshold) {
    LoggerStream(logger_, Level::TRACE) << "fillStrategy = 'threshold', parameter = '" << fillValue_ << "'"
                                        << "# " << spectrumNumber << ": max intensity = " << largest
                                        << ", threshold intensity = " << fillValue_ * largest;
  }
  // The positions refer to rows of this very list, so it must stay unchanged until the loop ends.
  // The range is a reference into fillSelector_, and another select call inside the loop would
  // overwrite it. Lines come out by falling intensity, not by m/z.
  for (std::size_t position : fillSelector_.select(unassigned, fillStrategy_, fillValue_, count, largest)) {
    auto const& peak = unassigned.getRow(position);
    outputPeak(out, peak.get<tags::MZ>(), peak.get<tags::Intensity>(), {});
  }
}

void MgfPeakListWriter::writeMsmsPeaklist(std::ostream& out,
                                          qarn::algorithm::MsDeconvolutionCompoundList const& list) const {
  auto const& peaks = list.peaks;
  // The none strategy has to leave here, because the else branch below treats everything that is
  // not threshold as topN.
  if (peaks.empty() || fillStrategy_ == FillStrategy::none) return;
  rawOrder_.clear();
  std::size_t position = 0;
  auto byKey = [](auto const& a, auto const& b) { return a.first < b.first; };
  if (fillStrategy_ == FillStrategy::threshold) {
    for (auto const& peak : peaks) {
      if (static_cast<double>(peak.get<tags::Intensity>()) >= fillValue_)
        rawOrder_.emplace_back(peak.get<tags::MZ>(), position);
      // Advances for rejected peaks too, since it must remain the row number that getRow expects
      // later.
      ++position;
    }
  } else {
    for (auto const& peak : peaks) rawOrder_.emplace_back(static_cast<double>(peak.get<tags::Intensity>()), position++);
    // The count is cut down, not rounded: 2.7 keeps 2 peaks here, whereas the fill selector would
    // consider 3. The clamp also ensures that the resize below can only shrink the list.
    std::size_t const n = clampedCount(fillValue_, rawOrder_.size());
    std::sort(rawOrder_.begin(), rawOrder_.end(), [](auto const& a, auto const& b) { return a.first > b.first; });
    rawOrder_.resize(n);
    // The key changes from intensity to m/z, so that the final sort orders both strategies' peaks
    // by rising m/z.
    for (auto& entry : rawOrder_) entry.first = peaks.getRow(entry.second).get<tags::MZ>();
  }
  std::sort(rawOrder_.begin(), rawOrder_.end(), byKey);
  for (auto const& entry : rawOrder_) {
    auto const& peak = peaks.getRow(entry.second);
    outputPeak(out, peak.get<tags::MZ>(), peak.get<tags::Intensity>(), {});
  }
}

// Returns one share per row, in row order. With fewer than two rows the result is a single 1.0,
// and neither the isolation window nor the profile is looked at.
template <class Row>
std::vector<double> MgfPeakListWriter::calculatePifs(qarn::algorithm::PrecursorInfo const& precursor,
                                                     std::vector<Row> const& rows) const {
  if (rows.size() < 2) return {1.0};
  double const lower = precursor.isolationWindowLower;
  double const upper = precursor.isolationWindowUpper;
  float const rt = static_cast<float>(precursor.rt);
  std::vector<double> pifs;
  pifs.reserve(rows.size());
  double sum = 0.0;
  for (Row const& row : rows) {
    std::uint64_t const id = row.template get<tags::ID>();
    double const mz = row.template get<tags::MZ>();
    // The window bounds themselves count as outside. A zero is stored instead of skipping the row,
    // to keep the results aligned with the rows.
    if (!(lower < mz && mz < upper)) {
      LoggerStream(logger_, Level::TRACE) << "Monoisotopic mass of feature #" << id << " at rt = " << rt
                                          << " outside isolation window. featurePif = 0";
      pifs.push_back(0.0);
      continue;
    }
    auto const& profile = row.template get<FeatureInfoTag>().monoisotopicPeaks;
    // A missing profile stays NaN, while a profile without samples counts as zero intensity.
    double intensity = std::numeric_limits<double>::quiet_NaN();
    if (profile) {
      intensity = 0.0;
      std::size_t const n = profile->size();
      if (n > 0) {
        auto const& times = profile->template getColumn<tags::RT>();
        auto const& values = profile->template getColumn<tags::Intensity>();
        // Finds the sample nearest to rt, relying on rising times. For samples at 10 and 12, an rt
        // of 11 is a tie and takes the one at 10, while 11.5 takes the one at 12. Before the first
        // or after the last sample, that end sample is used.
        std::size_t i = 0;
        while (i < n && times[i] < rt) ++i;
        std::size_t pick = i;
        if (i == n) {
          pick = n - 1;
        } else if (i > 0 && rt - times[i - 1] <= times[i] - rt) {
          // The earlier sample on a tie.
          pick = i - 1;
        }
        intensity = static_cast<double>(values[pick]);
      }
    }
    LoggerStream(logger_, Level::TRACE) << "Intensity of feature #" << id << " at rt = " << rt << " is I=" << intensity;
    pifs.push_back(intensity);
    sum += intensity;
  }
  LoggerStream(logger_, Level::TRACE) << "sum of intensity of features for precursor #" << precursor.number
                                      << " at rt = " << rt << " is I=" << sum;
  if (sum == 0.0) {
    // No feature inside the window has intensity there: no share can be given to any of them.
    std::fill(pifs.begin(), pifs.end(), 0.0);
    return pifs;
  }
  // Intensities of 300 and 100 become 0.75 and 0.25; rows outside the window stay at 0.
  for (double& pif : pifs) pif /= sum;
  return pifs;
}

// The template is defined in this source file, so the two row types must be instantiated here for
// other files to link.
template std::vector<double> MgfPeakListWriter::calculatePifs<MiniFeature3d>(qarn::algorithm::PrecursorInfo const&,
                                                                             std::vector<MiniFeature3d> const&) const;
template std::vector<double> MgfPeakListWriter::calculatePifs<MiniFeature4d>(qarn::algorithm::PrecursorInfo const&,
                                                                             std::vector<MiniFeature4d> const&) const;

}  // namespace qarn::zvx
