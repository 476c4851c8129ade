/*
 * Reads the spectra of a configured sequential reader into one LCMS map. setParameters stores the
 * reader and the options, and produce wraps the reader in a small adapter, through which
 * readLCMSMap fetches peak lists and transformations. The reader is shared and moves forward while
 * it is read, so an instance delivers its map once.
 */
#include <io/mavo/algorithms/lcmsmap_reader.hpp>

#include <parameters/bounds.hpp>

#include <qarn/diag/throw.hpp>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

namespace qarn::io::mavo {

namespace {

namespace keys {
constexpr char const* reader = "reader";
constexpr char const* rtMin = "rt_min";
constexpr char const* rtMax = "rt_max";
constexpr char const* enableDenoising = "enableDenoising";
constexpr char const* trafosWithTemperatureInfo = "trafosWithTemperatureInfo";
}  // namespace keys

/// The spectra of the sequential reader as readLCMSMap walks them, each with its transformation
/// from the reader's facade.
class QdxMapSpectrumSource {
public:
  // Only a reference is kept, so the reader must outlive the source; produce ensures this by
  // holding it in reader_.
  explicit QdxMapSpectrumSource(LcmsMapPeaklistReader& reader) : reader_(reader) {}

  std::size_t spectrumCount() const { return static_cast<std::size_t>(reader_.getNumberOfSpectra()); }
  bool atEnd() const { return reader_.eof(); }
  double retentionTime() const { return reader_.getRt(); }
  std::uint64_t spectrumId() const { return static_cast<std::uint64_t>(reader_.getSpectrumId()); }
  qarn::algorithm::Peaklist peaklist() { return reader_.makeOutputPeaklist(); }
  // Uses the id of the current spectrum, so it must be called before next() moves the reader on.
  qarn::algorithm::TrafoPtr transformator(bool temperatureCompensation) {
    return reader_.facade().getTransformatorForSpectrum(spectrumId(), temperatureCompensation);
  }
  void next() { reader_.nextSpectrum(); }

private:
  LcmsMapPeaklistReader& reader_;
};

}  // namespace

void LCMSMapReader::getParameterDefinition(qarn::mavo::IParameterSet& parameters) {
  parameters.addParameter(keys::reader, "Configured reader instance.", LcmsMapPeaklistReaderPtr(), true);
  parameters.addParameter(keys::rtMin, "Read in only [rt_min,rt_max].", 0.0, false, qarn::mavo::bounds::nonNegative());
  // The largest double as default means no upper limit; with rt_min at 0 the whole run is read.
  parameters.addParameter(keys::rtMax, "Read in only [rt_min,rt_max].", std::numeric_limits<double>::max(), false,
                          qarn::mavo::bounds::nonNegative());
  parameters.addParameter(keys::enableDenoising, "Enable online denoising while reading data", false, false);
  parameters.addParameter(keys::trafosWithTemperatureInfo,
                          "Set true if you read trafos and they are used to calculate a new mass transformation. In "
                          "that case, a temperature compensation is added if available, which is slower.",
                          true, false);
}

// produced_ is not reset here: after a successful produce, new parameters do not make the instance
// deliver again.
void LCMSMapReader::setParameters(qarn::mavo::IParameterSet const& parameters) {
  reader_ = parameters.getParameterValue<LcmsMapPeaklistReaderPtr>(keys::reader);
  rtMin_ = parameters.getParameterValue<double>(keys::rtMin);
  rtMax_ = parameters.getParameterValue<double>(keys::rtMax);
  enableDenoising_ = parameters.getParameterValue<bool>(keys::enableDenoising);
  trafosWithTemperatureInfo_ = parameters.getParameterValue<bool>(keys::trafosWithTemperatureInfo);
}

bool LCMSMapReader::produce(qarn::algorithm::LCMSMap& map, NoiseRecords& noise, qarn::mavo::IMetaData&) {
  if (!reader_) QARN_THROW(std::runtime_error("No reader instance supplied."));
  // A repeated call returns false before touching map or noise, so the earlier results stay as
  // they are.
  if (produced_) return false;
  QdxMapSpectrumSource source(*reader_);
  NoiseRecords records;
  map = readLCMSMap(source, enableDenoising_, trafosWithTemperatureInfo_, records, rtMin_, rtMax_, callback);
  noise = std::move(records);
  // On cancellation map and noise are already assigned, but false tells the caller not to take
  // them as a complete result, and produced_ stays false.
  if (callback != nullptr && callback->cancellationRequested()) return false;
  produced_ = true;
  return true;
}

}  // namespace qarn::io::mavo
