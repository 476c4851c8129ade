/*
 * Declares the user parameters of the deconvolution and turns their values into one settings
 * object. getParameterDefinition publishes the table built by declarations; setParameters reads
 * the values back by the same keys, converts them and replaces settings_ in one step. process then
 * copies settings_ for one spectrum and adds what depends on that spectrum, such as the adduct and
 * the width estimator. User values take effect only if setParameters runs before process, which
 * leaves settings_ unchanged and so can serve many spectra.
 */
#include <ms-deconvolution/make_ms_deconvolution_parameters.hpp>

#include <ms-deconvolution/deconvolution_constants.hpp>

#include <parameters/bounds.hpp>
#include <parameters/range_constraint.hpp>
#include <parameters/values_constraint.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/any.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace qarn::algorithm {

namespace {

using qarn::logging::Level;
using qarn::logging::LoggerStream;
using qarn::mavo::IConstraint;
using qarn::mavo::RangeConstraint;
using qarn::mavo::ValuesConstraint;

// Serves as "no upper limit" in the defaults and ranges below.
constexpr double largestDouble = std::numeric_limits<double>::max();

// One row of the parameter table; a null constraint is handed on as it is, for parameters such as
// flags that have no range.
struct Declaration {
  char const* key;
  char const* description;
  boost::any defaultValue;
  bool required;
  std::shared_ptr<IConstraint const> constraint;
};

std::shared_ptr<IConstraint const> doubleRange(double lo, double hi) {
  return std::make_shared<RangeConstraint<double>>(lo, hi);
}
std::shared_ptr<IConstraint const> intRange(int lo, int hi) { return std::make_shared<RangeConstraint<int>>(lo, hi); }
std::shared_ptr<IConstraint const> oneOf(std::vector<std::string> values) {
  return std::make_shared<ValuesConstraint<std::string>>(std::move(values));
}

// The deconvolution's user parameters, in declaration order.
std::vector<Declaration> declarations() {
  // boost::any keeps the exact type of its initialiser: 0.0 is a double, 1 an int, and a bare
  // literal would be stored as a char pointer instead of a string. The types match those
  // setParameters asks for, and a key renamed here must be renamed there too.
  return {
      {"massLowerBound", "lower bound for neutral mass range of result deconvoluted component", 0.0, false,
       doubleRange(0.0, largestDouble)},
      {"massUpperBound", "upper bound for neutral mass range of result deconvoluted component", largestDouble, false,
       doubleRange(0.0, largestDouble)},
      {"chargeMin", "minimum charge allowed for deconvolution results.", 1, false, intRange(1, 1000)},
      {"chargeMax", "maximum charge allowed for deconvolution results. 0 = determine automatically ", 3, true,
       intRange(1, 1000)},
      {"relativeAbundanceThreshold",
       "Ions must have at least this relative abundance to be used as anchor peaks for a component. Default 0.01", 0.01,
       true, doubleRange(0.0, 1.0)},
      {"absoluteIntensityFilter",
       "Peaks below this absolute intensity values are removed before starting the algorithm. Default 10.0 "
       "(backwards-compatibility)",
       10.0, false, doubleRange(0.0, largestDouble)},
      {"envelopeCutoff", "cutoff for acceptable percentage of dip allowed in an isotope envelope shape. Default 0.75",
       0.75, false, doubleRange(0.0, 1.0)},
      // The text is the reverse of what the flag does: massAgreement is used when it is false.
      {"autoWindow",
       "massAgreement value is only used if this is true. Otherwise, the relative deviation for related peaks is "
       "determined automatically.",
       true, false, nullptr},
      {"instrumentType", "Some instruments get special treatment in some places of the algorithm.", std::string("oTOF"),
       true, oneOf({"IonTrap", "FTMS", "aTOF", "oTOF"})},
      {"proteomics", "Assume averagine composition for isotope ratio check and monoisotopic assignemnt. ", true, true,
       nullptr},
      // A negative count reads as no limit (the value is widened with its sign to an unsigned
      // count): every int is a count.
      {"maxComponents", "limits the number of result components, default size_t max", 2147483647, false,
       intRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max())},
      {"massAgreement",
       "Relative deviation threshold of neutral mass for peaks in a deconvoluted component. 0.0 (=auto) is the "
       "Default. Max 1.0",
       0.0, false, doubleRange(0.0, 1.0)},
      {"exclusionMassesStart", "Peaks with excluded masses are not used as anchor peaks.", std::vector<double>(), false,
       qarn::mavo::bounds::reals(0.0, largestDouble)},
      {"exclusionMassesEnd", "Peaks with excluded masses are not used as anchor peaks.", std::vector<double>(), false,
       qarn::mavo::bounds::reals(0.0, largestDouble)},
      {"reporterIons", "Peaks that may be reporter Ions are not used as anchor peaks.", std::string("None"), false,
       oneOf({"None", "TMT2", "TMT6", "iTRAQ4", "iTRAQ8"})},
      {"maxInputPeaks", "Truncate input peaklist to N most abundant peaks", 10000, false,
       intRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max())},
  };
}

// A signed int widened with its sign to 64 bits, then read as unsigned (so -1 becomes 2^64 - 1).
std::uint64_t signExtended(int value) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(value)); }

struct InstrumentSettings {
  InstrumentType type;
  double scoreOffset;
  bool highResolution;
};

// One text sets three values that belong together. The ion trap is the sole type without high
// resolution, which lets searchRight widen its upper limit for weak peaks. Text that matches no
// name, case included, gives Unknown with a zero offset and high resolution.
InstrumentSettings instrumentSettings(std::string const& text) {
  if (text == "FTMS") return {InstrumentType::FTMS, 0.001, true};
  if (text == "oTOF") return {InstrumentType::oTOF, 0.002, true};
  if (text == "aTOF") return {InstrumentType::aTOF, 0.01, true};
  if (text == "IonTrap") return {InstrumentType::IonTrap, 0.02, false};
  return {InstrumentType::Unknown, 0.0, true};
}

// The caller deals with "None" itself; here it would match no name and get the fallback value at
// the end.
ReporterIonMassList::Kit::type reporterKit(std::string const& text) {
  if (text == "TMT2") return ReporterIonMassList::Kit::TMT2;
  if (text == "TMT6") return ReporterIonMassList::Kit::TMT6;
  if (text == "iTRAQ4") return ReporterIonMassList::Kit::iTRAQ4;
  if (text == "iTRAQ8") return ReporterIonMassList::Kit::iTRAQ8;
  return static_cast<ReporterIonMassList::Kit::type>(5);
}

}  // namespace

MakeMsDeconvolutionParameters::MakeMsDeconvolutionParameters()
    : logger_(qarn::logging::Logger::getLogger("qarn.algorithm.MakeMsDeconvolutionParameters")) {}

// Rows are added in table order, and the table is built afresh on each call.
void MakeMsDeconvolutionParameters::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  for (auto const& d : declarations())
    definition.addParameter(d.key, d.description, d.defaultValue, d.required, d.constraint);
}

// Adds nothing, so the caller's set stays as it was.
void MakeMsDeconvolutionParameters::getEventList(std::set<std::string>&) {}

void MakeMsDeconvolutionParameters::setParameters(qarn::mavo::IParameterSet const& parameters) {
  // Built apart and stored at the end, so a failure leaves the settings as they were; a body is
  // configured from its defaults every time.
  MsDeconvolutionParameters s;

  double const upper = parameters.getParameterValue<double>("massUpperBound");
  double const lower = parameters.getParameterValue<double>("massLowerBound");
  // Right-open: a mass equal to massLowerBound is inside, one equal to massUpperBound is outside.
  s.massRange = MsDeconvolutionParameters::MassInterval(lower, upper, boost::icl::interval_bounds::right_open());

  s.relativeAbundanceThreshold = parameters.getParameterValue<double>("relativeAbundanceThreshold");
  s.absoluteIntensityFilter = parameters.getParameterValue<double>("absoluteIntensityFilter");
  s.maxComponents = signExtended(parameters.getParameterValue<int>("maxComponents"));

  // With autoWindow on, the user's massAgreement is ignored and s keeps its default.
  if (!parameters.getParameterValue<bool>("autoWindow"))
    s.massAgreement = parameters.getParameterValue<double>("massAgreement");

  s.envelopeCutoff = parameters.getParameterValue<double>("envelopeCutoff");

  int const chargeMax = parameters.getParameterValue<int>("chargeMax");
  int const chargeMin = parameters.getParameterValue<int>("chargeMin");
  s.chargeRange =
      MsDeconvolutionParameters::ChargeInterval(chargeMin, chargeMax, boost::icl::interval_bounds::right_open());

  auto const starts = parameters.getParameterValue<std::vector<double>>("exclusionMassesStart");
  auto const ends = parameters.getParameterValue<std::vector<double>>("exclusionMassesEnd");
  // Starts and ends are paired by index, so the lengths have to agree before the loop below may
  // index both.
  if (starts.size() != ends.size())
    QARN_THROW(std::invalid_argument("Exclusion mass range vector sizes must match! exclusionMassesStart has " +
                                     std::to_string(starts.size()) + "entries, exclusionMassesEnd has " +
                                     std::to_string(ends.size()) + " entries."));
  // Pairs whose start is not below their end are skipped without a message: starts 100 and 300
  // with ends 200 and 300 leave only the range from 100 up to, but not including, 200.
  for (std::size_t i = 0; i < starts.size(); ++i)
    if (starts[i] < ends[i])
      s.exclusionMasses.add(
          MsDeconvolutionParameters::MassInterval(starts[i], ends[i], boost::icl::interval_bounds::right_open()));

  auto const reporterIons = parameters.getParameterValue<std::string>("reporterIons");
  // For "None" nothing is emplaced, and the member stays as the defaults left it.
  if (reporterIons != "None") s.reporterIonList.emplace(reporterKit(reporterIons));

  InstrumentSettings const instrument = instrumentSettings(parameters.getParameterValue<std::string>("instrumentType"));
  s.instrumentType = instrument.type;
  s.scoreOffset = instrument.scoreOffset;
  s.highResolution = instrument.highResolution;

  s.maxInputPeaks = signExtended(parameters.getParameterValue<int>("maxInputPeaks"));
  s.proteomics = parameters.getParameterValue<bool>("proteomics");

  // Nothing after this may rely on the contents of s, which has been moved from; the log therefore
  // prints settings_.
  settings_ = std::move(s);
  LoggerStream(logger_, Level::DEBUG) << "MsDeconvolutionParameters: " << settings_.toString();
}

void MakeMsDeconvolutionParameters::process(PeaklistInfo const& info, MsDeconvolutionParameters& out) const {
  // The caller's peakWidth is an input carried in out. The assignment below overwrites the whole
  // object, so the value is saved first and put back afterwards.
  double const peakWidth = out.peakWidth;
  out = settings_;
  out.peakWidth = peakWidth;

  // The sign of adductMass carries the polarity onward: findResolvedIsotopes gives a component a
  // negative charge unless this mass is above zero. A polarity of 0, for instance, is logged as a
  // warning and handled as +H.
  out.adductMass = hydrogenAtomMass;
  if (info.polarity == -1) {
    out.adductName = "-H";
    out.adductMass = -out.adductMass;
  } else {
    out.adductName = "+H";
    if (info.polarity != 1)
      LoggerStream(logger_, Level::WARN) << "PeaklistInfo has polarity = " << info.polarity
                                         << " which is not a known state (1: positive, -1: negative). Assuming positive.";
  }

  // These values belong to the spectrum and must be set after the copy from settings_, which would
  // otherwise overwrite them.
  out.peakWidthEstimator = info.peakWidthEstimator;
  out.spectrumNumber = info.spectrumNumber;
  out.precursorIsolationMass = info.precursorIsolationMass;
}

}  // namespace qarn::algorithm
