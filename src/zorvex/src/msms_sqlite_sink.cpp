/*
 * Adds the MS/MS peak lists of a run to the SQLite features file that the feature writer has
 * produced. consume() turns each compound into a pending item of raw peaks, charge states and
 * precursor number, and inserts the items in batches once the file can be opened. If that does not
 * happen while compounds arrive, the items wait in memory and commit() opens the file. commit()
 * then inserts what is left and closes the writer, which makes the rows permanent or reports the
 * failure; discard() drops everything instead.
 */
#include <zorvex/algos/msms_sqlite_sink.hpp>

#include <zorvex/output_filenames.hpp>

#include <datastructures/tags.hpp>
#include <parameters/bounds.hpp>
#include <parameters/values_constraint.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qarn::zvx {

namespace tags = qarn::algorithm::tags;
using qarn::logging::Level;
using qarn::logging::LoggerStream;

template <class FF>
MsmsSqliteOutput<FF>::MsmsSqliteOutput() : logger_(qarn::logging::Logger::getLogger("qarn.zvx.MsmsSqliteOutput")) {}

// Pending items and an open writer are dropped here without an insert or a close().
template <class FF>
MsmsSqliteOutput<FF>::~MsmsSqliteOutput() {
  discard();
}

template <class FF>
void MsmsSqliteOutput<FF>::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  definition.addParameter("enable", "enable msms .features sqlite output", false, false);
  definition.addParameter(
      "fillStrategy", "Defines how non-deconvoluted peaks are filled up.", std::string("topN"), false,
      std::make_shared<qarn::mavo::ValuesConstraint<std::string> const>(std::vector<std::string>{"topN", "threshold"}));
  definition.addParameter("fillNonDeconvolutedValue",
                          "Parameter for writing raw msms peaks of non-deisotoped peaks if writeAllRawPeaks is false.",
                          150.0, false, qarn::mavo::bounds::finite());
  definition.addParameter("writeAllRawPeaks",
                          "If true, all raw peaks are written. Otherwise, only deisotoped peaks are written", false, false);
}

template <class FF>
void MsmsSqliteOutput<FF>::setParameters(qarn::mavo::IParameterSet const& parameters) {
  enable_ = parameters.getParameterValue<bool>("enable");
  writeAllRawPeaks_ = parameters.getParameterValue<bool>("writeAllRawPeaks");
  fillValue_ = parameters.getParameterValue<double>("fillNonDeconvolutedValue");
  fillStrategyText_ = parameters.getParameterValue<std::string>("fillStrategy");
  fillStrategy_ = fillStrategyFrom(fillStrategyText_);
  LoggerStream(logger_, Level::DEBUG) << "Msms .feature writer parameters: "
                                      << "writer = " << (enable_ ? "enabled" : "disabled")
                                      << ", writeAllRawPeaks = " << (writeAllRawPeaks_ ? "enabled" : "disabled")
                                      << ", fillStrategy = '" << fillStrategyText_ << ", value = " << fillValue_;
}

// Opens the existing features file for adding rows. path_ holds the final name and is the one used
// in messages, while file is the name actually opened; the two differ while the run's output still
// has a temporary name.
template <class FF>
void MsmsSqliteOutput<FF>::openWriter(qarn::io::mavo::MsInputInfo const& info) {
  path_ = makeOutputFilename(info, "features");
  std::string const analysis = makeDataDirectoryName(info);
  // The MS/MS rows refer to the precursors that the feature writer stored; without its file the
  // run can only fail, and it must not leave a new, empty result file behind nor add rows to an
  // older file.
  std::string file = path_;
  // The locator maps the final name to the place where this run's file lies now, and an empty
  // answer means that the run has not written one. Without a locator the final name itself is
  // opened.
  if (locator_) {
    file = locator_(path_);
    if (file.empty()) {
      QARN_THROW(std::runtime_error("Couldn't open output file " + path_ +
                                    ": this run has not written it; the feature writer (IsotopeClustersOutput) writes it first"));
    }
  }
  if (!boost::filesystem::exists(boost::filesystem::path(file))) {
    QARN_THROW(std::runtime_error("Couldn't open output file " + path_ +
                                  ": it does not exist; the feature writer (IsotopeClustersOutput) writes it first"));
  }
  try {
    if (file != path_) {
      // The run's new file under its temporary name, closed by the feature writer: a scratch
      // file, removed unless the run completes.
      qarn::io::timsfeature::TimsFeatureWriterOptions options;
      options.scratchFile = true;
      writer_ = std::make_unique<qarn::io::timsfeature::TimsFeatureWriter>(file, analysis, options);
    } else {
      writer_ = std::make_unique<qarn::io::timsfeature::TimsFeatureWriter>(file, analysis);
    }
  } catch (std::exception const& e) {
    QARN_THROW(std::runtime_error("Couldn't open output file " + path_ + ": " + e.what()));
  }
  LoggerStream(logger_, Level::INFO) << "Opened file '" << path_ << "'";
  if (file != path_) LoggerStream(logger_, Level::DEBUG) << "MS/MS rows go to '" << file << "' until the run has completed.";
}

// Turns one compound into a pending item. The order matters: the writer is opened first if
// possible, then unstorable precursors are skipped, then the precursor is checked, and only then
// is anything added to pending_.
template <class FF>
void MsmsSqliteOutput<FF>::consume(qarn::io::mavo::MsInputInfo const& info, ZorvexCompound const& compound,
                                   qarn::mavo::IMetaData const&) {
  if (!enable_) return;
  if (completed_)
    QARN_THROW(std::logic_error("MS/MS output into '" + path_ + "' was already completed; no further peak lists"));
  if (!writer_ && featuresWritten()) openWriterForPending(info);
  // Keeps the input info of the first compound, so that commit() can still open the file if no
  // consume() call could.
  if (!info_) info_ = info;
  qarn::algorithm::MsDeconvolutionCompoundList const& list = compound.compoundList;
  std::uint64_t const number = compound.precursorInfo.number;
  // The feature writer could not store such a precursor either: its peak list has nothing to
  // refer to. Skipped, not failed, so that the rest of the file is kept.
  if (char const* column = qarn::io::timsfeature::TimsFeatureWriter::unstorableColumn(compound.precursorInfo)) {
    ++skippedPeakLists_;
    LoggerStream(logger_, Level::WARN) << "MS/MS peak list of precursor #" << number << " not stored in '" << path_
                                       << "': the precursor's " << column << " is NaN";
    return;
  }
  // Only logged: a compound without peaks still becomes an item, with empty tables, and its
  // precursor is checked like the others.
  if (list.getCompounds().empty() && list.peaks.empty())
    LoggerStream(logger_, Level::DEBUG) << "precursor #" << number << " does not contain fragment peaks.";
  LoggerStream(logger_, Level::DEBUG) << "Output precursor #" << number;
  // An unknown precursor fails this item, before any of its rows is kept (an item kept before
  // the file could be opened is checked when it is opened).
  if (writer_) writer_->requirePrecursor(number);
  PendingPeakList item;
  fillPeakTable(list, number, item.peaks);
  LoggerStream(logger_, Level::TRACE) << "writing charge states for precursor #" << number;
  item.chargeStates = makeDeisotopedMsmsPeaklist(list);
  item.precursors.push_back(number);
  pending_.push_back(std::move(item));
  // Without a writer the items pile up, however many there are. The test is >= because the backlog
  // may already exceed the batch size when the writer opens; it then goes out in one
  // insertPending() call.
  if (writer_ && pending_.size() >= kPeakListsPerInsert) insertPending();
}

// Items collected while there was no writer skipped the precursor check in consume(), so it is
// made up for here. If it throws, writer_ stays set, which lets commit() tell this case from a
// failed open.
template <class FF>
void MsmsSqliteOutput<FF>::openWriterForPending(qarn::io::mavo::MsInputInfo const& info) {
  openWriter(info);
  for (PendingPeakList const& item : pending_)
    for (std::uint64_t const number : item.precursors) writer_->requirePrecursor(number);
}

template <class FF>
void MsmsSqliteOutput<FF>::insertPending() {
  // The items go in a separate vector first: a failure leaves none pending for a later call.
  std::vector<PendingPeakList> items = std::move(pending_);
  // A moved-from vector is valid but not guaranteed to be empty, hence the explicit clear.
  pending_.clear();
  for (PendingPeakList const& item : items) writer_->insertChargeStates(item.chargeStates, item.peaks, item.precursors);
}

// Fills the raw-peak rows of one item: either every peak of the list, or the peaks of the
// deisotoped components followed by the selected unassigned ones.
template <class FF>
void MsmsSqliteOutput<FF>::fillPeakTable(qarn::algorithm::MsDeconvolutionCompoundList const& list,
                                         std::uint64_t number, PeakTable& peaks) {
  auto append = [&peaks](auto const& peak) {
    peaks.push_back(PeakTable::row_type(peak.template get<tags::Index>(), peak.template get<tags::MZ>(),
                                             static_cast<double>(peak.template get<tags::Intensity>())));
  };
  if (writeAllRawPeaks_) {
    LoggerStream(logger_, Level::TRACE) << "writing all raw peaks for precursor #" << number;
    for (auto const& peak : list.peaks) append(peak);
    return;
  }
  LoggerStream(logger_, Level::TRACE)
      << "writing only raw peaks for charge states plus a few additional raw peaks for precursor #" << number;
  // A peak shared by two components is stored once for each.
  for (auto const& compound : list.getCompounds())
    for (auto const& component : compound.getComponents())
      for (auto const& peak : component.getPeaks()) append(peak);
  appendAdditionalSinglePeaks(list, peaks);
}

// Makes one row per component: m/z and index of its main peak, the component's intensity, its
// charge and the indices of all its peaks. A component with peaks 12, 15 and 18 and main peak 15
// gives index 15 and the list 12, 15, 18. These are the same tags::Index values that
// fillPeakTable() stores, which ties the two tables together.
template <class FF>
typename MsmsSqliteOutput<FF>::ChargeStateTable MsmsSqliteOutput<FF>::makeDeisotopedMsmsPeaklist(
    qarn::algorithm::MsDeconvolutionCompoundList const& list) {
  ChargeStateTable table;
  for (auto const& compound : list.getCompounds()) {
    for (auto const& component : compound.getComponents()) {
      auto const& main = component.getMainPeak();
      std::vector<std::uint64_t> indices;
      indices.reserve(component.getPeaks().size());
      for (auto const& peak : component.getPeaks()) indices.push_back(peak.template get<tags::Index>());
      table.push_back(ChargeStateTable::row_type(main.template get<tags::MZ>(),
                                                 static_cast<double>(componentIntensity(component)),
                                                 component.charge.value_or(0),
                                                 std::optional<std::uint64_t>(main.template get<tags::Index>()),
                                                 std::move(indices)));
    }
  }
  return table;
}

// Adds unassigned peaks to the component peaks, chosen by the fill strategy from the number of
// components and the largest component intensity.
template <class FF>
void MsmsSqliteOutput<FF>::appendAdditionalSinglePeaks(qarn::algorithm::MsDeconvolutionCompoundList const& list,
                                                       PeakTable& peaks) const {
  // Written as a negated comparison so that NaN also ends here, like zero and negative values:
  // nothing is filled up.
  if (!(fillValue_ > 0.0)) return;
  qarn::algorithm::MsDeconvolutionPeakList const unassigned = list.getUnassignedPeaks();
  if (unassigned.empty()) return;
  std::size_t components = 0;
  // Stays 0.0 if there are no components. With a fill value of 0.05 and a largest intensity of
  // 2000, the threshold logged below is 100.
  double largest = 0.0;
  for (auto const& compound : list.getCompounds()) {
    for (auto const& component : compound.getComponents()) {
      ++components;
      largest = std::max(largest, static_cast<double>(componentIntensity(component)));
    }
  }
  if (fillStrategy_ == FillStrategy::threshold) {
    LoggerStream(logger_, Level::TRACE) << "fillStrategy = 'threshold', parameter = '" << fillValue_ << "'"
                                        << "max intensity = " << largest
                                        << ", threshold intensity = " << fillValue_ * largest;
  }
  // The selector returns row positions within unassigned, not peak indices; the index to store is
  // read from the row itself.
  for (std::size_t position : fillSelector_.select(unassigned, fillStrategy_, fillValue_, components, largest)) {
    auto const& peak = unassigned.getRow(position);
    peaks.push_back(PeakTable::row_type(peak.template get<tags::Index>(), peak.template get<tags::MZ>(),
                                        static_cast<double>(peak.template get<tags::Intensity>())));
  }
}

// Completes the output. The sink counts as completed from the first line on, so consume() refuses
// further compounds even if a later step throws.
template <class FF>
void MsmsSqliteOutput<FF>::commit() {
  completed_ = true;
  // No writer was opened during the run. info_ is set once an enabled consume() got past its
  // opening step; without it there is nothing to store and no file is needed.
  if (!writer_ && info_) {
    try {
      openWriterForPending(*info_);
    } catch (std::exception const& e) {
      pending_.clear();
      // Two outcomes: if the open failed, or the writer is not marked failed, the error goes to
      // the caller at once. If the writer is marked failed, control goes on with no items pending,
      // so insertPending() does nothing and close() raises the error.
      if (!writer_ || !writer_->failed()) {
        writer_.reset();
        throw;
      }
      // An unknown precursor: close() below rolls back and reports it.
    }
  }
  if (!writer_) return;
  try {
    insertPending();
  } catch (std::exception const& e) {
    // A failed insert marks the writer failed: close() below rolls every MS/MS row back and
    // reports it. Anything else must not commit either.
    if (!writer_->failed()) {
      writer_.reset();
      QARN_THROW(std::runtime_error("Couldn't store the MS/MS peak lists in output file " + path_ + ": " + e.what()));
    }
  }
  // Held by a local from here on, so the writer is destroyed on leaving the function even if
  // close() throws.
  std::unique_ptr<qarn::io::timsfeature::TimsFeatureWriter> writer = std::move(writer_);
  try {
    writer->close();
  } catch (std::exception const& e) {
    QARN_THROW(std::runtime_error("Couldn't store the MS/MS peak lists in output file " + path_ + ": " + e.what()));
  }
  LoggerStream(logger_, Level::DEBUG) << "Stored the MS/MS peak lists in '" << path_ << "'";
  // Sums up at the end of the run the precursors that consume() skipped one by one.
  if (skippedPeakLists_ > 0) {
    LoggerStream(logger_, Level::WARN) << skippedPeakLists_ << " MS/MS peak lists were not stored in '" << path_
                                       << "': their precursors could not be stored";
  }
}

// Clearing info_ matters as much as dropping the writer: a later commit() would otherwise open the
// file again.
template <class FF>
void MsmsSqliteOutput<FF>::discard() noexcept {
  completed_ = true;
  pending_.clear();
  info_.reset();
  writer_.reset();
}

// Only these two feature finder types can be linked against; the template bodies are not visible
// outside this file.
template class MsmsSqliteOutput<FeatureFinder3d>;
template class MsmsSqliteOutput<FeatureFinder4d>;

}  // namespace qarn::zvx
