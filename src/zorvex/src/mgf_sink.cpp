/*
 * Writes the MS/MS spectra of a run as text records into one MGF file. Each consumed compound
 * gives one or more BEGIN IONS/END IONS blocks, whose header lines come from the formatter picked
 * by setParameters() and whose peak lines come from the peak-list writer base class. A block is
 * built in memory and handed over whole to a staged file, which consume() opens for the first
 * compound it gets while enabled. The file reaches its final name only through pendingFiles() and
 * commit(); discard() drops it. From then on, and after a failed write, an enabled consume()
 * throws.
 */
#include <zorvex/algos/mgf_sink.hpp>

#include <zorvex/algos/mgf_formatter_kestrix.hpp>
#include <zorvex/algos/mgf_formatter_lyvora.hpp>
#include <zorvex/algos/mgf_formatter_msbrolan.hpp>

#include <parameters/bounds.hpp>
#include <parameters/values_constraint.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <cstdlib>
#include <locale>
#include <stdexcept>
#include <vector>

namespace qarn::zvx {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

// Both streams write into string buffers owned by this object, so a record and its peak lines can
// be put together and reused before anything goes to the file.
template <class FF>
MGFOutput<FF>::MGFOutput()
    : MgfPeakListWriter(qarn::logging::Logger::getLogger("qarn.zvx.MGFOutput")), record_(&recordBuffer_),
      peaks_(&peakBuffer_) {
  // Every number is written locale-free; the streams carry the classic locale all the same.
  record_.imbue(std::locale::classic());
  peaks_.imbue(std::locale::classic());
  setPeakListSettings(std::string(), 0.0, true);
  LoggerStream(logger_, Level::TRACE) << "Creating MGFOutput class.";
}

// Without a preceding commit() this drops the staged file; after one, file_ is already null and
// nothing is left to drop.
template <class FF>
MGFOutput<FF>::~MGFOutput() {
  LoggerStream(logger_, Level::TRACE) << "Destroying MGFOutput class.";
  discard();
}

template <class FF>
void MGFOutput<FF>::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  using Values = qarn::mavo::ValuesConstraint<std::string>;
  definition.addParameter("enable", "enable mgf output", true, false);
  definition.addParameter("fillStrategy", "Defines how non-deconvoluted peaks are filled up.", std::string("topN"), false,
                          std::make_shared<Values const>(std::vector<std::string>{"topN", "threshold"}));
  definition.addParameter("fillNonDeconvolutedValue",
                          "Parameter for filling the msms spectra with non-deconvoluted peaks", 150.0, false,
                          qarn::mavo::bounds::finite());
  definition.addParameter("cutTooHighMasses",
                          "Throw away msms isotope pattern with neutral masses above those of the precursor", false, false);
  definition.addParameter("convertToSingleCharge",
                          "Convert m/z and charge for deisotoped MSMS patterns to singly charged.", true, false);
  definition.addParameter("deisotopedPeaklist",
                          "If true, the deisotoped msms peaklist is written, and filled up with non-deconvoluted/single "
                          "peaks. Otherwise, each single peak is written. For 'fillStrategy=threshold', the threshold in "
                          "'fillNonDeconvolutedValue' is applied in both cases.",
                          true, false);
  definition.addParameter("mgfMode", "How to write the title lines", std::string("lyvora"), false,
                          std::make_shared<Values const>(std::vector<std::string>{"lyvora", "msbrolan", "kestrix"}));
  definition.addParameter("enableMultiPeptideEntries",
                          "if enabled, write multiple PEPMASS entries for multi-assignments", false, false);
}

// Installs the formatter that writes the record headers. "ombrine" gives the same formatter as
// "kestrix", though it is not among the values declared for mgfMode.
template <class FF>
void MGFOutput<FF>::selectStyle(std::string const& mode) {
  if (mode == "lyvora") {
    LoggerStream(logger_, Level::INFO) << "Talvek Lyvora MGF formatting.";
    formatter_ = std::make_unique<MgfFormatterLyvora<FF>>();
  } else if (mode == "msbrolan") {
    LoggerStream(logger_, Level::INFO) << "MsBrolan MGF formatting.";
    formatter_ = std::make_unique<MgfFormatterMsBrolan<FF>>();
  } else if (mode == "kestrix" || mode == "ombrine") {
    LoggerStream(logger_, Level::INFO) << "Talvek Kestrix MGF formatting.";
    formatter_ = std::make_unique<MgfFormatterKestrix<FF>>();
  }
  // Any other mode keeps the style installed before; the first record installs Lyvora if none is.
}

template <class FF>
void MGFOutput<FF>::setParameters(qarn::mavo::IParameterSet const& parameters) {
  enable_ = parameters.getParameterValue<bool>("enable");
  double const fillValue = parameters.getParameterValue<double>("fillNonDeconvolutedValue");
  std::string const fillStrategy = parameters.getParameterValue<std::string>("fillStrategy");
  cutTooHighMasses_ = parameters.getParameterValue<bool>("cutTooHighMasses");
  bool const convertToSingleCharge = parameters.getParameterValue<bool>("convertToSingleCharge");
  deisotopedPeaklist_ = parameters.getParameterValue<bool>("deisotopedPeaklist");
  mgfMode_ = parameters.getParameterValue<std::string>("mgfMode");
  setPeakListSettings(fillStrategy, fillValue, convertToSingleCharge);
  selectStyle(mgfMode_);
  multiPeptideEntries_ = parameters.getParameterValue<bool>("enableMultiPeptideEntries");
  // Runs after selectStyle(), because the installed formatter itself tells whether it can write
  // several PEPMASS entries. formatter_ can still be null here, if the mode was not recognised and
  // no style was installed before.
  if (multiPeptideEntries_ && formatter_ && !formatter_->supportsMultiPeptideEntries()) {
    QARN_THROW(std::invalid_argument("MGF output: mgfMode '" + mgfMode_ +
                                     "' (the msbrolan title style) has no multi-peptide record; "
                                     "enableMultiPeptideEntries must be false with it"));
  }
  // Cached peak lines were formatted with the old settings, so the next record has to make them
  // anew.
  peakLinesLimit_.reset();

  LoggerStream log(logger_, Level::DEBUG);
  if (log.enabled()) {
    log << "MGF mode: " << mgfMode_;
    if (multiPeptideEntries_) log << ", multi-peptide entries";
    if (cutTooHighMasses_) log << ", cut too high masses";
    if (convertToSingleCharge_) log << ", convert to single charge";
    log << (deisotopedPeaklist_ ? ", deisotoped msms peaklists" : ", all msms peaks (no deisotoping)");
    log << ", fillStrategy = " << fillStrategyText_ << ", value = " << fillValue_;
  }
}

// Puts the MGF file into the directory part of info.fileName and names it after info.analysisName:
// "/data/run7.d/raw.bin" with "run7.d" gives "/data/run7.d/run7.mgf". An empty result means that
// fileName has no directory part; openFile() turns that into an error.
template <class FF>
std::string MGFOutput<FF>::mgfFileNameFor(qarn::io::mavo::MsInputInfo const& info) {
  // "run7.d" (or "run7.D") gives "run7.mgf"; a folder of another name keeps it whole in front of
  // the extension ("run7" gives "run7.mgf", "run.7" gives "run.7.mgf").
  std::string start = info.analysisName;
  // The length test keeps a name that is just ".d" from being cut down to nothing.
  bool const dFolder = start.size() > 2 && start[start.size() - 2] == '.' && (start.back() == 'd' || start.back() == 'D');
  if (dFolder) start.resize(start.size() - 2);
  std::string::size_type const separator = info.fileName.find_last_of("/\\");
  if (separator == std::string::npos) return std::string();
  // Either kind of slash is found, but the joint is written as "/". A file directly under the
  // root, such as "/raw.bin", has an empty directory part and still gives "/run7.mgf".
  return info.fileName.substr(0, separator) + "/" + start + ".mgf";
}

// A failed open leaves file_ null and failed_ unset, so the next consume() tries to open the file
// again.
template <class FF>
void MGFOutput<FF>::openFile(qarn::io::mavo::MsInputInfo const& info) {
  mgfFileName_ = mgfFileNameFor(info);
  if (mgfFileName_.empty()) {
    QARN_THROW(std::runtime_error("Couldn't open output file " + mgfFileName_ + ": the acquisition file name '" +
                                  info.fileName + "' names no directory to write the MGF file into"));
  }
  try {
    file_ = std::make_unique<StagedTextFile>(mgfFileName_);
  } catch (std::exception const& e) {
    QARN_THROW(std::runtime_error("Couldn't open output file " + mgfFileName_ + ": " + e.what()));
  }
  LoggerStream(logger_, Level::INFO) << "Created MGF file '" << mgfFileName_ << "'";
  LoggerStream(logger_, Level::DEBUG) << "MGF records go to '" << file_->temporaryName()
                                      << "' until the run has completed.";
}

// The failure test comes before the completion test, so that a sink that is both failed and
// completed reports the write error as the cause. A disabled sink returns before either test and
// creates no file.
template <class FF>
void MGFOutput<FF>::consume(qarn::io::mavo::MsInputInfo const& info, ZorvexCompound const& compound,
                            qarn::mavo::IMetaData const&) {
  if (!enable_) return;
  if (failed_)
    QARN_THROW(std::runtime_error("MGF file '" + mgfFileName_ + "' could not be written; no further records"));
  if (completed_)
    QARN_THROW(std::logic_error("MGF file '" + mgfFileName_ + "' was already completed; no further records"));
  if (!file_) openFile(info);
  if (!formatter_) formatter_ = std::make_unique<MgfFormatterLyvora<FF>>();
  writeRecords(info, compound);
}

// Without assigned features the compound gives one record based on the precursor alone. With them
// it gives one record per feature row, or a single record for all rows if multi-peptide entries
// are enabled.
template <class FF>
void MGFOutput<FF>::writeRecords(qarn::io::mavo::MsInputInfo const& info, ZorvexCompound const& compound) {
  qarn::algorithm::PrecursorInfo const& precursor = compound.precursorInfo;
  qarn::algorithm::MsDeconvolutionCompoundList const& list = compound.compoundList;
  auto const& rows = assignedFeaturesOf<FF>(compound);
  if (list.getCompounds().empty() && list.peaks.empty())
    LoggerStream(logger_, Level::DEBUG) << "precursor #" << precursor.number << " does not contain fragment peaks.";
  LoggerStream(logger_, Level::DEBUG) << "Output precursor #" << precursor.number;
  // The cache is keyed by the mass limit only. Without this reset, a compound with the same limit
  // as the one before it, or with none, would get the previous compound's peaks.
  peakLinesLimit_.reset();

  if (rows.empty()) {
    LoggerStream(logger_, Level::DEBUG) << "Charge (precursor detection / deisotoping): " << precursor.charge << " 0";
    recordBuffer_.clear();
    record_ << "BEGIN IONS\n";
    // With no feature row to compute a neutral mass from, the formatter supplies the mass limit
    // along with the header; an empty limit means no cut.
    std::optional<double> const limit = formatter_->printUnassignedHeader(record_, cutTooHighMasses_, precursor, info);
    appendPeakLines(compound, limit);
    finishRecord();
  } else {
    // Runs parallel to rows: pifs[k] belongs to rows[k].
    std::vector<double> const pifs = calculatePifs(precursor, rows);
    double const adduct = list.adductMass;
    // Neutral mass from m/z and charge, the adduct mass being taken off once per charge. For m/z
    // 500.5, charge 2 and an adduct mass of 1.007 this is 2 * 499.493 = 998.986. The absolute
    // value lets negative charges give the same factor.
    auto neutralMassOf = [adduct](auto const& row) {
      return std::abs(row.template get<qarn::algorithm::tags::Charge>()) *
             (row.template get<qarn::algorithm::tags::MZ>() - adduct);
    };
    if (multiPeptideEntries_) {
      recordBuffer_.clear();
      record_ << "BEGIN IONS\n";
      formatter_->printMultiPeptideHeader(record_, compound, info, pifs);
      std::optional<double> limit;
      if (cutTooHighMasses_) {
        // The one record serves all assignments, so the largest neutral mass is the limit: rows of
        // 900 and 1200 give 1200, and fragments that fit only the heavier one are kept. The empty
        // optional makes the first row set the start value.
        for (auto const& row : rows) limit = limit ? std::max(*limit, neutralMassOf(row)) : neutralMassOf(row);
      }
      appendPeakLines(compound, limit);
      finishRecord();
    } else {
      // The first row counts as the best assignment, and its ID goes into the header call of every
      // row. front() is valid because this branch has at least one row.
      std::uint64_t const best = rows.front().template get<qarn::algorithm::tags::ID>();
      for (std::size_t k = 0; k < rows.size(); ++k) {
        recordBuffer_.clear();
        record_ << "BEGIN IONS\n";
        // The rank passed to the formatter starts at 1, while rows and pifs are indexed from 0.
        formatter_->printHeader(record_, rows[k], compound, info, static_cast<unsigned>(k + 1), best, pifs[k]);
        appendPeakLines(compound, cutTooHighMasses_ ? std::optional<double>(neutralMassOf(rows[k])) : std::nullopt);
        finishRecord();
        if (k == 0) {
          LoggerStream(logger_, Level::TRACE) << "Charge (precursor detection / deisotoping): " << precursor.charge
                                              << " " << rows.front().template get<qarn::algorithm::tags::Charge>();
        }
      }
    }
  }
  LoggerStream(logger_, Level::TRACE) << "Wrote result for spectrum/precursor #" << precursor.number
                                      << " to mgf file '" << mgfFileName_ << "'";
}

// Adds the peak lines to the current record, formatting them only if the limit differs from that
// of the cached lines. Three rows with limits 998.5, 998.5 and 1500.2 format the list twice; with
// the raw list, all rows of a compound share one formatting.
template <class FF>
void MGFOutput<FF>::appendPeakLines(ZorvexCompound const& compound, std::optional<double> limit) {
  // The raw list takes no limit; equal limits give equal lines, made once per compound.
  std::optional<double> const effective = deisotopedPeaklist_ ? limit : std::nullopt;
  // The outer optional tells whether lines are cached at all, the inner one whether they were made
  // with a limit. An empty inner value is therefore a valid key and not a missing cache.
  if (!peakLinesLimit_ || *peakLinesLimit_ != effective) {
    // Invalidated before the buffer is touched and set again only after formatting has succeeded,
    // so an exception in between cannot leave half a list marked as usable.
    peakLinesLimit_.reset();
    peakBuffer_.clear();
    peaks_.clear();
    if (deisotopedPeaklist_)
      writeDeisotopedMsmsPeaklist(peaks_, compound.compoundList, compound.precursorInfo, effective);
    else
      writeMsmsPeaklist(peaks_, compound.compoundList);
    peakLinesLimit_ = effective;
  }
  std::string_view const lines = peakBuffer_.view();
  record_.write(lines.data(), static_cast<std::streamsize>(lines.size()));
}

// Closes the record and writes it in one call. A failed write may leave a partial record behind,
// so the whole staged file is given up and failed_ makes later calls throw.
template <class FF>
void MGFOutput<FF>::finishRecord() {
  record_ << "END IONS\n";
  try {
    file_->write(recordBuffer_.view());
  } catch (...) {
    failed_ = true;
    file_.reset();
    throw;
  }
}

// Ends the writing and hands out the staged file, so that a caller can move it into place together
// with other outputs. The result is empty if no record opened a file or if the file is already
// committed. The pointer belongs to file_ and is valid only until commit() or discard() resets it.
template <class FF>
std::vector<TemporaryOutputFile*> MGFOutput<FF>::pendingFiles() {
  if (failed_)
    QARN_THROW(std::runtime_error("MGF file '" + mgfFileName_ + "' could not be written; nothing to complete"));
  completed_ = true;
  if (!file_ || file_->committed()) return {};
  try {
    file_->finish();
  } catch (...) {
    failed_ = true;
    file_.reset();
    throw;
  }
  if (file_->outputExists()) LoggerStream(logger_, Level::INFO) << "Overwriting existing mgf file '" << mgfFileName_ << "'";
  return {&file_->file()};
}

template <class FF>
void MGFOutput<FF>::commit() {
  // Called for its effects, not its result: it throws after an earlier failure, bars further
  // records and finishes the text before the move.
  pendingFiles();
  if (!file_) return;
  // A commit of the whole run may have moved the file already.
  if (!file_->committed()) {
    try {
      file_->commit();
    } catch (...) {
      failed_ = true;
      file_.reset();
      throw;
    }
  }
  file_.reset();
  LoggerStream(logger_, Level::DEBUG) << "Completed MGF file '" << mgfFileName_ << "'";
}

// May be called repeatedly, also after commit(). Setting completed_ keeps a late consume() from
// opening a new file.
template <class FF>
void MGFOutput<FF>::discard() noexcept {
  completed_ = true;
  if (file_) {
    file_->discard();
    file_.reset();
  }
}

// The member bodies exist only in this source file, so another feature finder type needs its own
// instantiation here to link.
template class MGFOutput<FeatureFinder3d>;
template class MGFOutput<FeatureFinder4d>;

}  // namespace qarn::zvx
