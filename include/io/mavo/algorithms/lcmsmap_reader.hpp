#pragma once

#include <io/mavo/algorithms/read_lcms_map.hpp>

#include <datastructures/lcms_map.hpp>

#include <mavo/datatypes/i_meta_data.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/parameters/i_parameterset.hpp>

#include <io/sequential-peaklist-reader/qdx.hpp>

#include <memory>

namespace qarn::io::mavo {

/// The older-format sequential reader of MS1 line spectra with m/z, index and intensity.
using LcmsMapPeaklistReader = qarn::io::SequentialPeaklistReaderQDX<qarn::algorithm::Peaklist>;
using LcmsMapPeaklistReaderPtr = std::shared_ptr<LcmsMapPeaklistReader>;

/// Reading body of the LC-MS map: holds a configured sequential reader and the reading settings
/// and produces the map once (readLCMSMap, with each spectrum's transformation from the reader's
/// facade). One thread at a time.
class LCMSMapReader {
public:
  /// "reader" (required), "rt_min", "rt_max", "enableDenoising", "trafosWithTemperatureInfo".
  static void getParameterDefinition(qarn::mavo::IParameterSet& parameters);
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  /// Reads the map into `map` and its noise records into `noise`. False when the map was
  /// produced before or the read was cancelled (the partial map, complete rows only, stays in
  /// `map`). Without a reader: std::runtime_error "No reader instance supplied.".
  bool produce(qarn::algorithm::LCMSMap& map, NoiseRecords& noise, qarn::mavo::IMetaData& metaData);

  /// Progress and cancellation (not owned; may be null).
  qarn::mavo::IAlgorithmCallback const* callback = nullptr;

private:
  LcmsMapPeaklistReaderPtr reader_;
  double rtMin_ = 0.0;
  double rtMax_ = 0.0;
  bool trafosWithTemperatureInfo_ = true;
  bool enableDenoising_ = false;
  bool produced_ = false;
};

}  // namespace qarn::io::mavo
