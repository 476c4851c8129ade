#pragma once

#include <datastructures/attribute.hpp>
#include <datastructures/closed_interval.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/table_r.hpp>
#include <datastructures/tags.hpp>

#include <cstdint>

// The tables that deisotoping takes from the clustering and makes for its clusters.
namespace qarn::algorithm::cluster_deisotoping {

/// The peaks of one cluster in the column order of the stores: retention time, mobility, m/z,
/// intensity (the ion-mobility peak list that the string-cluster builder takes, what the cluster
/// store reads back and the flat store appends).
using StoreTable = TableC<AttributeList<Attribute<tags::RT, float>, Attribute<tags::Mobility, float>,
                                        Attribute<tags::MZ, double>, Attribute<tags::Intensity, float>>>;

/// The peaks of one LC-MS cluster: retention time, m/z, intensity.
using LcmsPeakList =
    TableC<AttributeList<Attribute<tags::RT, float>, Attribute<tags::MZ, double>, Attribute<tags::Intensity, float>>>;

/// The peak list of one ion-mobility cluster as the clustering delivers it.
using TimsInputPeakList = TableC<AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Mobility, float>,
                                               Attribute<tags::RT, float>, Attribute<tags::Intensity, float>>>;

/// The peak list of one LC-MS cluster as the clustering delivers it.
using LcmsInputPeakList =
    TableC<AttributeList<Attribute<tags::MZ, double>, Attribute<tags::RT, float>, Attribute<tags::Intensity, float>>>;

/// The ion-mobility clustering output; deisotoping reads only the peak lists.
using TimsInputClusterTable =
    TableC<AttributeList<Attribute<tags::ID, std::int64_t>, Attribute<tags::QualityFactor, std::int64_t>,
                         Attribute<tags::MZ, double>, Attribute<tags::RT, double>, Attribute<tags::Mobility, double>,
                         Attribute<tags::Intensity, double>, Attribute<tags::Peaklist, TimsInputPeakList>>>;

/// The LC-MS clustering output; deisotoping reads only the peak lists.
using LcmsInputClusterTable =
    TableC<AttributeList<Attribute<tags::MZ, double>, Attribute<tags::RT, float>, Attribute<tags::Intensity, float>,
                         Attribute<tags::Peaklist, LcmsInputPeakList>,
                         Attribute<CharacteristicPoints, characteristic_points_type>>>;

/// What the LC-MS string-cluster builder takes: the row number and the peak list.
using LcmsConvertedClusterTable =
    TableC<AttributeList<Attribute<tags::ID, std::uint64_t>, Attribute<tags::Peaklist, LcmsPeakList>>>;

/// What the ion-mobility string-cluster builder takes: the row number and the peak list.
using TimsConvertedClusterTable =
    TableC<AttributeList<Attribute<tags::ID, std::uint64_t>, Attribute<tags::Peaklist, StoreTable>>>;

/// One row per ion-mobility cluster, in the order of the input data's clusters.
using TimsComponentTable =
    TableR<AttributeList<Attribute<tags::ID, std::uint64_t>, Attribute<tags::MZ, double>, Attribute<tags::RT, float>,
                         Attribute<tags::Mobility, float>, Attribute<tags::Intensity, float>,
                         Attribute<tags::PeakInterval<tags::MZ>, ClosedInterval<double>>,
                         Attribute<tags::PeakInterval<tags::RT>, ClosedInterval<float>>,
                         Attribute<tags::PeakInterval<tags::Mobility>, ClosedInterval<float>>>>;

/// One row per LC-MS cluster, with the cluster's peaks.
using LcmsComponentTable =
    TableR<AttributeList<Attribute<tags::ID, std::uint64_t>, Attribute<tags::MZ, double>, Attribute<tags::RT, float>,
                         Attribute<tags::Intensity, float>, Attribute<tags::PeakInterval<tags::MZ>, ClosedInterval<double>>,
                         Attribute<tags::PeakInterval<tags::RT>, ClosedInterval<float>>,
                         Attribute<tags::Peaklist, LcmsPeakList>>>;

}  // namespace qarn::algorithm::cluster_deisotoping
