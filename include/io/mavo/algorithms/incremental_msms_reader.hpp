#pragma once

#include <datastructures/attribute.hpp>
#include <datastructures/precursor_info.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>
#include <io/sequential-peaklist-reader/qdx.hpp>

#include <mavo/datatypes/i_meta_data.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace qarn::io::mavo {

/// Hands out the MS/MS spectra of an older-format acquisition one at a time, from a sequential
/// peak-list reader that its creator configured (over the facade, for the MS/MS spectra) and
/// passes in through the parameter "reader". Each produce() delivers the current spectrum's peak
/// list (m/z, intensity, FWHM in m/z), its retention time in seconds and its precursor record,
/// reports the share of spectra produced so far and moves the reader on. It never rewinds: after
/// the last spectrum every call returns false.
///
/// `PeaklistType` is the output peak table, `SequentialPeaklistReader` the reader (its
/// getNumberOfSpectra, eof, getRt, makeOutputPeaklist, getPrecursorInfo and nextSpectrum are
/// used), `TransformatorTag` the tag of the calibration transformation.
/// Errors of the reader and the facade below it pass out unchanged. One thread at a time.
template <class PeaklistType, class SequentialPeaklistReader, class TransformatorTag>
class IncrementalMSMSReader {
public:
  using reader_ptr = std::shared_ptr<SequentialPeaklistReader>;

  /// Logs on `loggerName`.
  explicit IncrementalMSMSReader(char const* loggerName);

  /// "reader" (the configured reader instance; required, an empty handle by default).
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  /// Reads "reader" (a value of another type fails in the typed read).
  void setParameters(qarn::mavo::IParameterSet const& parameters);
  /// The callback used for progress and cancellation (not owned).
  void setAlgorithmCallbackInfo(qarn::mavo::IAlgorithmCallback* callback) { callback_ = callback; }

  /// Delivers the next spectrum into the three outputs and returns true; false, with the
  /// outputs and the reader left as they are, when cancellation was requested or the reader has
  /// no spectrum left. std::runtime_error "No reader instance supplied." without a reader and
  /// "Progress/cancel not initialized." without a callback.
  bool produce(PeaklistType& peaklist, double& retentionTime, qarn::algorithm::PrecursorInfo& precursor,
               qarn::mavo::IMetaData const& meta);

  /// The number of spectra produced so far.
  std::uint64_t count() const { return count_; }

private:
  qarn::logging::Logger logger_;
  reader_ptr reader_;
  std::uint64_t count_ = 0;
  qarn::mavo::IAlgorithmCallback* callback_ = nullptr;
};

/// The MS/MS peak list of the LC-MS path: m/z, intensity, FWHM in m/z.
using LcmsMsmsPeaklist = qarn::algorithm::TableC<qarn::algorithm::AttributeList<
    qarn::algorithm::Attribute<qarn::algorithm::tags::MZ, double>,
    qarn::algorithm::Attribute<qarn::algorithm::tags::Intensity, float>,
    qarn::algorithm::Attribute<qarn::algorithm::tags::FWHM<qarn::algorithm::tags::MZ>, double>>>;

/// The source of the LC-MS MS/MS path, over the older-format reader of MS/MS spectra
/// (SequentialPeaklistReaderQDX constructed with scan mode 2 and MS level 1).
using QdxMsmsSpectrumSource =
    IncrementalMSMSReader<LcmsMsmsPeaklist, qarn::io::SequentialPeaklistReaderQDX<LcmsMsmsPeaklist>,
                          qarn::algorithm::tags::Trafo>;

extern template class IncrementalMSMSReader<LcmsMsmsPeaklist, qarn::io::SequentialPeaklistReaderQDX<LcmsMsmsPeaklist>,
                                            qarn::algorithm::tags::Trafo>;

}  // namespace qarn::io::mavo
