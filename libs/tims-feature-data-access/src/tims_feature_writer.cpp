/*
 * Forwards the writer's calls to an implementation object held by pointer. Inserts,
 * requirePrecursor() and changeAnalysis() go through impl(), which throws once the writer is
 * closed or moved from, while close() and the state queries accept both states. Call close() to
 * commit the rows: destroying an open writer rolls its transaction back.
 */
#include <qarn/io/timsfeature/tims_feature_writer.hpp>

#include "tims_feature_writer_impl.hpp"

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::io::timsfeature {

TimsFeatureWriter::TimsFeatureWriter(boost::filesystem::path const& path, std::string const& analysisIdentifier)
    : TimsFeatureWriter(path, analysisIdentifier, TimsFeatureWriterOptions{}) {}

TimsFeatureWriter::TimsFeatureWriter(boost::filesystem::path const& path, std::string const& analysisIdentifier,
                                     TimsFeatureWriterOptions const& options)
    : impl_(std::make_unique<TimsFeatureWriterImpl>(path, analysisIdentifier, options)) {}

// Leaves the source with a null impl_, which is why the methods below test the pointer before they
// use it.
TimsFeatureWriter::TimsFeatureWriter(TimsFeatureWriter&&) noexcept = default;
// An open writer that is assigned over loses its current implementation, whose destructor rolls
// back what was not committed.
TimsFeatureWriter& TimsFeatureWriter::operator=(TimsFeatureWriter&&) noexcept = default;
TimsFeatureWriter::~TimsFeatureWriter() = default;

// `operation` only names the calling method in the message. The exception is raised before any
// work starts, so it does not mark the writer as failed.
TimsFeatureWriterImpl& TimsFeatureWriter::impl(char const* operation) {
  if (!impl_ || impl_->closed()) {
    QARN_THROW(std::logic_error(std::string("TimsFeatureWriter::") + operation + ": the writer is closed"));
  }
  return *impl_;
}

// A second call, or one on a moved-from writer, does nothing. The implementation object is kept,
// so failed() and skippedRows() still answer afterwards.
void TimsFeatureWriter::close() {
  if (impl_) impl_->close();
}

bool TimsFeatureWriter::failed() const {
  return impl_ && impl_->failed();
}

bool TimsFeatureWriter::isOpen() const {
  return impl_ && !impl_->closed();
}

std::size_t TimsFeatureWriter::skippedRows() const {
  return impl_ ? impl_->skippedRows() : 0;
}

// The qualified name selects the namespace function; unqualified, the call would find this member
// and recurse.
char const* TimsFeatureWriter::unstorableColumn(qarn::algorithm::PrecursorInfo const& precursor) {
  return qarn::io::timsfeature::unstorableColumn(precursor);
}

void TimsFeatureWriter::changeAnalysis(std::string const& analysisIdentifier) {
  impl("changeAnalysis").changeAnalysis(analysisIdentifier);
}

void TimsFeatureWriter::insertTimsClusters(ClusterTable const& clusters, bool withRawPeaks) {
  impl("insertTimsClusters").insertTimsClusters(clusters, withRawPeaks);
}

void TimsFeatureWriter::insertFeature(FeatureTable const& features) {
  impl("insertFeature").insertFeature(features);
}

void TimsFeatureWriter::insertProcessingParameters(std::vector<ProcessingParameter> const& parameters,
                                                   bool boundToAnalysis) {
  impl("insertProcessingParameters").insertProcessingParameters(parameters, boundToAnalysis);
}

void TimsFeatureWriter::insertPrecursorInformation(std::vector<qarn::algorithm::PrecursorInfo> const& precursors) {
  impl("insertPrecursorInformation").insertPrecursorInformation(precursors);
}

void TimsFeatureWriter::insertPrecursorFeatureMapping(PrecursorFeatureAssignment const& assignment) {
  impl("insertPrecursorFeatureMapping").insertPrecursorFeatureMapping(assignment);
}

void TimsFeatureWriter::insertMsmsPeaklist(MsmsPeakTable const& peaks,
                                           std::vector<std::uint64_t> const& precursorNumbers) {
  impl("insertMsmsPeaklist").insertMsmsPeaklist(peaks, precursorNumbers);
}

void TimsFeatureWriter::requirePrecursor(std::uint64_t precursorNumber) {
  impl("requirePrecursor").requirePrecursor(precursorNumber);
}

void TimsFeatureWriter::insertChargeStates(ChargeStateTable const& chargeStates, MsmsPeakTable const& peaks,
                                           std::vector<std::uint64_t> const& precursorNumbers) {
  impl("insertChargeStates").insertChargeStates(chargeStates, peaks, precursorNumbers);
}

}  // namespace qarn::io::timsfeature
