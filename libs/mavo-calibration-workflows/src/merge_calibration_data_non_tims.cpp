/*
 * Builds the per-spectrum calibration metadata of a map without ion mobility by looking up the new
 * mass transformation for each row's retention time. Rows without a matching transformation are
 * logged and left out of the merged map.
 */
#include <mavo-calibration-workflows/merge_calibration_data_non_tims.hpp>

#include <qarn/logging/logger_stream.hpp>

namespace qarn::mavo_calibration::lcms {

template <class Table>
MergeCalibrationDataNonTims<Table>::MergeCalibrationDataNonTims()
    : logger_(qarn::logging::Logger::getLogger("qarn.mavo_calibration.lcms.MergeCalibrationData")) {}

template <class Table>
void MergeCalibrationDataNonTims<Table>::process(TransformationMap const& transformations, Table const& map,
                                                 qarn::io::mavo::CalibrationMetaDataList& merged,
                                                 MobilityCharacteristics& mobility) const {
  namespace tags = qarn::algorithm::tags;
  merged.clear();
  // An empty value tells the later steps that there was no mobility calibration.
  mobility.reset();
  auto const& rts = map.template getColumn<tags::RT>();
  auto const& ids = map.template getColumn<tags::SpectrumId>();
  for (std::size_t row = 0; row < map.size(); ++row) {
    // The lookup is exact, without a tolerance, so the keys must come from the same stored times
    // widened in the same way.
    double const rt = static_cast<double>(rts[row]);
    // The explicit equality also keeps a time that is not a number out: an ordered map would
    // take it as equivalent to its first key.
    auto const match = transformations.find(rt);
    if (match == transformations.end() || match->first != rt) {
      qarn::logging::LoggerStream(logger_, qarn::logging::Level::WARN) << "No mass trafo at rt = " << rt;
      continue;
    }
    auto const [entry, inserted] = merged.try_emplace(ids[row]);
    // The first row with a given spectrum id wins; a later duplicate changes neither its time nor
    // its transformation.
    if (!inserted) continue;
    qarn::io::mavo::ScanMetaData& record = entry->second;
    record.readIndex = 0;
    record.scanId = ids[row];
    record.rt = rts[row];
    record.mzTrafo = match->second;
    record.mobTrafo.reset();
  }
}

template class MergeCalibrationDataNonTims<qarn::algorithm::LCMSMap>;

}  // namespace qarn::mavo_calibration::lcms
