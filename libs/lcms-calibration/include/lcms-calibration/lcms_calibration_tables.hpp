#pragma once

#include <datastructures/attribute.hpp>
#include <datastructures/calibration_transformator_fwd.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>

#include <cstdint>

namespace qarn::algorithm {

/// The peaks of one spectrum in ascending m/z: m/z, fractional raw index and intensity.
using LCMSPeaklist =
    TableC<AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Index, double>, Attribute<tags::Intensity, float>>>;

/// The spectra of an LC-MS run in retention-time order, each with its peaks and its m/z
/// transformation (rows share transformation objects).
using LCMSSpectrumTable =
    TableC<AttributeList<Attribute<tags::RT, float>, Attribute<tags::IndexRT, std::uint64_t>,
                         Attribute<tags::SpectrumId, std::uint64_t>, Attribute<tags::Peaklist, LCMSPeaklist>,
                         Attribute<tags::Trafo, TrafoPtr>>>;

/// The calibrant peaks of one reference mass: one row per calibrant spectrum, in spectrum order,
/// with the retention time of its spectrum.
using CalibrantPeakTable = TableC<AttributeList<Attribute<tags::RT, double>, Attribute<tags::MZ, double>,
                                                Attribute<tags::Index, double>, Attribute<tags::Intensity, float>>>;

/// One averaged calibrant per reference mass, with the standard deviation of its mean m/z.
using AveragedCalibrantTable =
    TableC<AttributeList<Attribute<tags::StandardDeviation<tags::Mean<tags::MZ>>, double>, Attribute<tags::MZ, double>,
                         Attribute<tags::Index, double>, Attribute<tags::Intensity, float>>>;

/// The same with a retention-time column (sized to the rows, left 0 by the averaging).
using AveragedCalibrantTableRT =
    TableC<AttributeList<Attribute<tags::StandardDeviation<tags::Mean<tags::MZ>>, double>, Attribute<tags::RT, double>,
                         Attribute<tags::MZ, double>, Attribute<tags::Index, double>, Attribute<tags::Intensity, float>>>;

/// The calibrant peaks of one reference mass as the calibration characteristics keep them.
using CharacteristicsPeakTable = TableC<
    AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Intensity, double>, Attribute<tags::RT, double>>>;

/// The limits of the calibrant selection, filled by the recalibration body before it selects.
struct fixedSelectionCriteria {
  double intensityThreshold = 0.0;
  double saturationIntensity = 0.0;
  std::uint64_t minimalNumberOfCalibrants = 0;
  std::int32_t minimalFrequencyOfCalibrants = 0;
  std::uint64_t minimalNumberOfMatchingSpectra = 0;
  double segmentFreePeakIntensityCutoff = 0.0;
  double segmentFreeMedianFilterMultiplicator = 0.0;
};

}  // namespace qarn::algorithm
