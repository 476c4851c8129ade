/*
 * Checks how a MakeMsDeconvolutionParameters body declares its parameters, turns a filled
 * ParameterSet into settings, and merges those settings with one spectrum's PeaklistInfo. The
 * usual path is to declare into a set, give the required parameters values, apply the test's own
 * values, call setParameters, and then read getSettings or call process; configured() bundles the
 * steps up to setParameters. Many checks go through the text form of the settings, so defaultText
 * is shared as the reference for an unchanged configuration. Log output is captured around the
 * call under test, and the last test takes the same path through the framework's body handler.
 */
#include "log_capture.hpp"
#include "peak_fixtures.hpp"

#include <ms-deconvolution/deconvolution_constants.hpp>
#include <ms-deconvolution/make_ms_deconvolution_parameters.hpp>

#include <mavo/nodes/internal/parameterized_body_handler.hpp>
#include <mavo/nodes/internal/process_call.hpp>

#include <parameters/parameter_set.hpp>

#include <boost/icl/interval_set.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

namespace qarn::algorithm {
namespace {

using qarn::mavo::ParameterSet;
using test::capturedLog;
using test::messageOf;
using testing::HasSubstr;
using testing::Not;

// The default of massUpperBound. Text output with six significant digits shows it as 1.79769e+308,
// which is the form seen in the range descriptions and in defaultText.
constexpr double largestDouble = std::numeric_limits<double>::max();

// Records the declarations in the order they are made.
class RecordingParameterSet : public qarn::mavo::IParameterSet {
public:
  // The arguments of one addParameter call. The default stays in its boost::any so that its exact
  // type can be checked as well as its value, and constraint is null for a parameter declared
  // without one.
  struct Declaration {
    std::string key;
    std::string description;
    boost::any defaultValue;
    bool required;
    std::shared_ptr<qarn::mavo::IConstraint const> constraint;
  };
  using IParameterSet::addParameter;
  // Declaring this override would hide the other addParameter overloads of the base for calls made
  // on this class, so the using-declaration above brings them back into scope.
  void addParameter(std::string const& key, std::string const& description, boost::any defaultValue, bool required,
                    std::shared_ptr<qarn::mavo::IConstraint const> constraint) override {
    declarations.push_back({key, description, std::move(defaultValue), required, std::move(constraint)});
  }
  // Both value getters throw, so a getParameterDefinition that tried to read a value instead of
  // only declaring would fail the test.
  boost::any const& getParameterValueAny(std::string const&) override { throw std::logic_error("not a value store"); }
  boost::any const& getParameterValueAny(std::string const&) const override {
    throw std::logic_error("not a value store");
  }
  std::string toString() const override { return {}; }
  std::vector<Declaration> declarations;
};

// The pointer form of any_cast gives null on a type mismatch instead of throwing, so a default of
// the wrong type counts as not equal. An int 0 does not satisfy an expected 0.0, for example.
template <class T>
bool holds(boost::any const& value, T const& expected) {
  T const* v = boost::any_cast<T>(&value);
  return v != nullptr && *v == expected;
}

// Declarations are compared with the table by position, so moving, adding or removing a parameter
// means changing the same row here, as well as the fixed positions 8 and 14 used further down.
TEST(MakeMsDeconvolutionParameters, DeclaresItsParametersInOrder) {
  using Check = std::function<bool(boost::any const&)>;
  struct Expected {
    char const* key;
    // A predicate rather than a value, because the defaults have different types and still have to
    // fit in one array.
    Check isDefault;
    bool required;
    char const* constraint;  // description of a range; "" for none; "values" for a list of texts
    char const* description;
  };
  // The argument's type decides which type the default must hold: is(1) demands an int and is(0.0)
  // a double. Text is wrapped in std::string because a bare literal would make this look for a
  // char const*. The value is captured by copy, so the predicate may outlive the call.
  auto is = [](auto v) { return Check([v](boost::any const& a) { return holds(a, v); }); };
  Expected const expected[] = {
      {"massLowerBound", is(0.0), false, "in [0,1.79769e+308] (double)",
       "lower bound for neutral mass range of result deconvoluted component"},
      {"massUpperBound", is(largestDouble), false, "in [0,1.79769e+308] (double)",
       "upper bound for neutral mass range of result deconvoluted component"},
      {"chargeMin", is(1), false, "in [1,1000] (int)", "minimum charge allowed for deconvolution results."},
      {"chargeMax", is(3), true, "in [1,1000] (int)",
       "maximum charge allowed for deconvolution results. 0 = determine automatically "},
      {"relativeAbundanceThreshold", is(0.01), true, "in [0,1] (double)",
       "Ions must have at least this relative abundance to be used as anchor peaks for a component. Default 0.01"},
      {"absoluteIntensityFilter", is(10.0), false, "in [0,1.79769e+308] (double)",
       "Peaks below this absolute intensity values are removed before starting the algorithm. Default 10.0 "
       "(backwards-compatibility)"},
      {"envelopeCutoff", is(0.75), false, "in [0,1] (double)",
       "cutoff for acceptable percentage of dip allowed in an isotope envelope shape. Default 0.75"},
      {"autoWindow", is(true), false, "",
       "massAgreement value is only used if this is true. Otherwise, the relative deviation for related peaks is "
       "determined automatically."},
      {"instrumentType", is(std::string("oTOF")), true, "values",
       "Some instruments get special treatment in some places of the algorithm."},
      {"proteomics", is(true), true, "", "Assume averagine composition for isotope ratio check and monoisotopic assignemnt. "},
      {"maxComponents", is(2147483647), false, "in [-2147483648,2147483647] (int)", "limits the number of result components, default size_t max"},
      {"massAgreement", is(0.0), false, "in [0,1] (double)",
       "Relative deviation threshold of neutral mass for peaks in a deconvoluted component. 0.0 (=auto) is the Default. "
       "Max 1.0"},
      {"exclusionMassesStart", is(std::vector<double>()), false, "every element in [0,1.79769e+308] (double)",
       "Peaks with excluded masses are not used as anchor peaks."},
      {"exclusionMassesEnd", is(std::vector<double>()), false, "every element in [0,1.79769e+308] (double)",
       "Peaks with excluded masses are not used as anchor peaks."},
      {"reporterIons", is(std::string("None")), false, "values",
       "Peaks that may be reporter Ions are not used as anchor peaks."},
      {"maxInputPeaks", is(10000), false, "in [-2147483648,2147483647] (int)", "Truncate input peaklist to N most abundant peaks"},
  };
  RecordingParameterSet set;
  MakeMsDeconvolutionParameters::getParameterDefinition(set);
  // An assertion, not an expectation: the loop indexes the declarations by the table's size and
  // would read past the end if there were fewer of them.
  ASSERT_EQ(set.declarations.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    auto const& d = set.declarations[i];
    auto const& e = expected[i];
    EXPECT_EQ(d.key, e.key);
    EXPECT_TRUE(e.isDefault(d.defaultValue)) << e.key;
    EXPECT_EQ(d.required, e.required) << e.key;
    EXPECT_EQ(d.description, e.description) << e.key;
    std::string const constraint = e.constraint;
    // Three cases: an empty text requires a null constraint, "values" is left to the checks after
    // the loop, and other text must equal the constraint's description. The null check there has
    // to stop the test before the pointer is dereferenced.
    if (constraint.empty()) {
      EXPECT_EQ(d.constraint, nullptr) << e.key;
    } else if (constraint != "values") {
      ASSERT_NE(d.constraint, nullptr) << e.key;
      EXPECT_EQ(d.constraint->description(), constraint) << e.key;
    }
  }

  // Position 8, counted from zero, is instrumentType. A list of texts is tested by what it
  // accepts; "Unknown" is refused here although toString returns it for InstrumentType::Unknown.
  auto const& instrument = set.declarations[8].constraint;
  for (char const* ok : {"IonTrap", "FTMS", "aTOF", "oTOF"}) EXPECT_TRUE(instrument->check(std::string(ok))) << ok;
  EXPECT_FALSE(instrument->check(std::string("Unknown")));
  // Position 14 is reporterIons. "None" has to be accepted because it is the declared default.
  auto const& reporter = set.declarations[14].constraint;
  for (char const* ok : {"None", "TMT2", "TMT6", "iTRAQ4", "iTRAQ8"}) EXPECT_TRUE(reporter->check(std::string(ok))) << ok;
  EXPECT_FALSE(reporter->check(std::string("TMT10")));
}

// The required parameters have no value until the workflow sets them; these are their defaults.
void setRequired(ParameterSet& set) {
  set.setParameterValue("chargeMax", 3);
  set.setParameterValue("relativeAbundanceThreshold", 0.01);
  set.setParameterValue("instrumentType", std::string("oTOF"));
  set.setParameterValue("proteomics", true);
}

// A body configured from the declared defaults with `values` set on top.
MakeMsDeconvolutionParameters configured(std::vector<std::pair<std::string, boost::any>> const& values = {}) {
  // The order matters. Parameters are declared first, then the required ones get their usual
  // values, and the caller's values come last so that they win: configured({{"chargeMax", 4}})
  // first sets 3 and then replaces it with 4.
  ParameterSet set("MSMSDeisotoping");
  MakeMsDeconvolutionParameters::getParameterDefinition(set);
  setRequired(set);
  for (auto const& [key, value] : values) set.setParameterValue(key, value);
  MakeMsDeconvolutionParameters body;
  body.setParameters(set);
  return body;
}

// The text of the settings before process has run. The adduct therefore has no name and mass 0,
// the spectrum number is -1 and the peak width behavior is constantWidth; process fills these in
// from the spectrum. The ranges are right-open, so chargeMin 1 and chargeMax 3 print as [1,3).
std::string const defaultText =
    "MsDeconvolutionParameters: {Adduct: (mz=0), Mass range: [0,1.79769e+308), Charge range: [1,3), massAgreement: "
    "automatic, relativeAbundanceThreshold: 0.01, absoluteIntensityFilter: 10, envelopeCutoff: 0.75, peak width "
    "behavior: constantWidth, exclusion masses: {{}}, no reporter ions, maxInputPeaks: 10000, proteomics: yes, "
    "instrument type: oTOF, maldi: no, minNumPeaks: 3, maxComponents: 2147483647, instrument-dependent score offset: "
    "0.002, high resolution: yes, precursorIsolationMass: 0, spectrum #:-1}";

TEST(MakeMsDeconvolutionParameters, DefaultsGiveTheDocumentedTextFormAndDebugLine) {
  std::string log;
  MakeMsDeconvolutionParameters body;
  // The body is assigned inside the capture because the debug line is written while it is being
  // configured. It is declared outside so that its settings can still be read afterwards.
  log = capturedLog([&] { body = configured(); });
  EXPECT_EQ(body.getSettings().toString(), defaultText);
  // The type name occurs twice in the expected line, once as the message's own prefix and once as
  // the start of defaultText.
  EXPECT_THAT(log, HasSubstr("[DEBUG] qarn.algorithm.MakeMsDeconvolutionParameters: MsDeconvolutionParameters: " +
                             defaultText + "\n"));
  // Settings that no body has filled in. Compared with defaultText, both ranges are empty, the
  // abundance threshold, maxComponents and score offset are 0, and the instrument is Unknown; the
  // other printed values agree.
  EXPECT_EQ(MsDeconvolutionParameters().toString(),
            "MsDeconvolutionParameters: {Adduct: (mz=0), Mass range: [), Charge range: [), massAgreement: automatic, "
            "relativeAbundanceThreshold: 0, absoluteIntensityFilter: 10, envelopeCutoff: 0.75, peak width behavior: "
            "constantWidth, exclusion masses: {{}}, no reporter ions, maxInputPeaks: 10000, proteomics: yes, "
            "instrument type: Unknown, maldi: no, minNumPeaks: 3, maxComponents: 0, instrument-dependent score "
            "offset: 0, high resolution: yes, precursorIsolationMass: 0, spectrum #:-1}");
}

TEST(MakeMsDeconvolutionParameters, EachSettingShowsInTheTextForm) {
  struct Case {
    std::vector<std::pair<std::string, boost::any>> values;
    std::vector<std::string> shown;
  };
  // Several fragments include the separators around a value so that a longer one cannot match by
  // accident: ", massAgreement: 0, " does not occur in a text with 0.25. A massAgreement of 0.25
  // shows only with autoWindow false and otherwise prints as automatic. Negative counts appear as
  // unsigned 64-bit values, so -5 becomes 2^64 - 5 = 18446744073709551611.
  Case const cases[] = {
      {{{"autoWindow", false}}, {", massAgreement: 0, "}},
      {{{"autoWindow", false}, {"massAgreement", 0.25}}, {", massAgreement: 0.25, "}},
      {{{"massAgreement", 0.25}}, {", massAgreement: automatic, "}},
      {{{"chargeMin", 2}, {"chargeMax", 5}}, {"Charge range: [2,5)"}},
      {{{"massLowerBound", 300.0}, {"massUpperBound", 5000.0}}, {"Mass range: [300,5000)"}},
      // Reversed bounds are not refused; the empty interval prints its brackets only.
      {{{"chargeMin", 5}, {"chargeMax", 2}}, {"Charge range: [)"}},
      {{{"relativeAbundanceThreshold", 0.05}, {"absoluteIntensityFilter", 2.5}, {"envelopeCutoff", 0.5}},
       {"relativeAbundanceThreshold: 0.05, absoluteIntensityFilter: 2.5, envelopeCutoff: 0.5"}},
      {{{"reporterIons", std::string("iTRAQ8")}}, {", reporter ion list: iTRAQ8, "}},
      {{{"instrumentType", std::string("IonTrap")}},
       {"instrument type: IonTrap, ", "instrument-dependent score offset: 0.02, high resolution: no, "}},
      {{{"proteomics", false}}, {", proteomics: no, "}},
      {{{"maxInputPeaks", -1}, {"maxComponents", -5}},
       {"maxInputPeaks: 18446744073709551615, ", "maxComponents: 18446744073709551611, "}},
      {{{"exclusionMassesStart", std::vector<double>{100, 150, 300, 400}},
        {"exclusionMassesEnd", std::vector<double>{200, 250, 300, 500}}},
       {", exclusion masses: {{[100,250)[400,500)}}, "}},
  };
  for (auto const& c : cases) {
    std::string const text = configured(c.values).getSettings().toString();
    for (auto const& fragment : c.shown) EXPECT_THAT(text, HasSubstr(fragment));
  }
}

TEST(MakeMsDeconvolutionParameters, ChargeAndMassRangesKeepTheirBoundsAsGiven) {
  // The bounds are read directly because the text form cannot show them: a reversed range prints
  // as "[)" whatever its numbers are. They must come back as 5 and 2, neither swapped nor clamped.
  MsDeconvolutionParameters const s =
      configured({{"chargeMin", 5}, {"chargeMax", 2}, {"massLowerBound", 800.0}, {"massUpperBound", 400.0}})
          .getSettings();
  EXPECT_EQ(s.chargeRange.lower(), 5);
  EXPECT_EQ(s.chargeRange.upper(), 2);
  EXPECT_EQ(s.massRange.lower(), 800.0);
  EXPECT_EQ(s.massRange.upper(), 400.0);
  EXPECT_EQ(s.chargeRange.bounds(), boost::icl::interval_bounds::right_open());
  EXPECT_EQ(s.massRange.bounds(), boost::icl::interval_bounds::right_open());
  // An explicit 0.0 is a stored value and differs from no value at all. With autoWindow off the
  // optional holds 0.0; with autoWindow on, as in the next check, it stays empty even though 0.3
  // was given.
  EXPECT_EQ(configured({{"autoWindow", false}, {"massAgreement", 0.0}}).getSettings().massAgreement, 0.0);
  EXPECT_FALSE(configured({{"massAgreement", 0.3}}).getSettings().massAgreement.has_value());
}

TEST(MakeMsDeconvolutionParameters, ExclusionRangesAreJoinedRightOpenIntervals) {
  using Bounds = std::vector<std::pair<double, double>>;
  struct Case {
    std::vector<double> starts;
    std::vector<double> ends;
    Bounds intervals;
  };
  // Starts and ends pair up by index. [100,200) and [150,250) overlap and become [100,250), while
  // [100,200) and [200,300) only touch and still join into [100,300). The pair 300, 300 and the
  // reversed pair 300, 100 are empty and add nothing. Pairs given out of order come back sorted,
  // because the interval set is ordered.
  Case const cases[] = {
      {{100, 150, 300, 400}, {200, 250, 300, 500}, {{100, 250}, {400, 500}}},
      {{100, 200}, {200, 300}, {{100, 300}}},
      {{400, 100}, {450, 150}, {{100, 150}, {400, 450}}},
      {{300}, {100}, {}},
      {{}, {}, {}},
  };
  for (auto const& c : cases) {
    auto const s = configured({{"exclusionMassesStart", c.starts}, {"exclusionMassesEnd", c.ends}}).getSettings();
    Bounds got;
    for (auto const& interval : s.exclusionMasses) {
      EXPECT_EQ(interval.bounds(), boost::icl::interval_bounds::right_open());
      got.emplace_back(interval.lower(), interval.upper());
    }
    EXPECT_EQ(got, c.intervals);
  }
  auto const s = configured({{"exclusionMassesStart", std::vector<double>{100}},
                             {"exclusionMassesEnd", std::vector<double>{250}}})
                     .getSettings();
  // Right-open at the edges: a mass equal to the start is excluded from anchoring, a mass equal to
  // the end is not.
  EXPECT_TRUE(boost::icl::contains(s.exclusionMasses, 100.0));
  EXPECT_FALSE(boost::icl::contains(s.exclusionMasses, 250.0));
}

TEST(MakeMsDeconvolutionParameters, ExclusionListsOfDifferentLengthAreRefusedAndChangeNothing) {
  ParameterSet set("MSMSDeisotoping");
  MakeMsDeconvolutionParameters::getParameterDefinition(set);
  setRequired(set);
  MakeMsDeconvolutionParameters body;
  // A first, valid configuration gives the body a known state, against which the refused one can
  // be compared.
  body.setParameters(set);
  set.setParameterValue("exclusionMassesStart", std::vector<double>{1, 2, 3});
  set.setParameterValue("exclusionMassesEnd", std::vector<double>{4, 5});
  // A valid change sent along with the mismatched lists. If setParameters stored values before
  // comparing the lengths, the charge range would read [1,7) and the final comparison with
  // defaultText would fail.
  set.setParameterValue("chargeMax", 7);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { body.setParameters(set); }),
            "Exclusion mass range vector sizes must match! exclusionMassesStart has 3entries, exclusionMassesEnd has 2 "
            "entries.");
  EXPECT_EQ(body.getSettings().toString(), defaultText);
}

TEST(MakeMsDeconvolutionParameters, ReporterKitsAndInstrumentTypes) {
  // The number of masses and the two end values identify a kit's list without repeating it in
  // full; only TMT6 is compared mass by mass below.
  struct Kit {
    char const* text;
    int kit;
    std::size_t count;
    double first;
    double last;
  };
  Kit const kits[] = {
      {"TMT2", 0, 2, 126.127726, 127.13108},
      {"TMT6", 1, 6, 126.127726, 131.13818},
      {"iTRAQ4", 3, 4, 114.110679, 117.114424},
      {"iTRAQ8", 4, 8, 113.107324, 121.121523},
  };
  for (auto const& k : kits) {
    auto const s = configured({{"reporterIons", std::string(k.text)}}).getSettings();
    ASSERT_TRUE(s.reporterIonList.has_value()) << k.text;
    EXPECT_EQ(s.reporterIonList->kit, k.kit);
    // Must stop the test on a mismatch, since front() and back() are undefined on an empty vector.
    ASSERT_EQ(s.reporterIonList->masses.size(), k.count) << k.text;
    EXPECT_EQ(s.reporterIonList->masses.front(), k.first) << k.text;
    EXPECT_EQ(s.reporterIonList->masses.back(), k.last) << k.text;
    EXPECT_EQ(ReporterIonMassList::Kit::toString(static_cast<ReporterIonMassList::Kit::type>(k.kit)), k.text);
  }
  EXPECT_EQ(ReporterIonMassList(ReporterIonMassList::Kit::TMT6).masses,
            (std::vector<double>{126.127726, 127.13108, 128.134435, 129.13779, 130.141145, 131.13818}));
  // 2 falls in the gap between TMT6 (1) and iTRAQ4 (3), and 5 follows iTRAQ8 (4). Such numbers
  // give an empty mass list and the name "Unknown" instead of an exception.
  for (int none : {2, 5}) {
    auto const kit = static_cast<ReporterIonMassList::Kit::type>(none);
    EXPECT_TRUE(ReporterIonMassList(kit).masses.empty());
    EXPECT_EQ(ReporterIonMassList::Kit::toString(kit), "Unknown");
  }
  EXPECT_FALSE(configured().getSettings().reporterIonList.has_value());

  // The score offset and the resolution flag are not parameters of their own; they follow from the
  // instrument type. IonTrap is the one type here without high resolution, and it has the largest
  // offset.
  struct Instrument {
    char const* text;
    InstrumentType type;
    double scoreOffset;
    bool highResolution;
  };
  Instrument const instruments[] = {
      {"FTMS", InstrumentType::FTMS, 0.001, true},
      {"oTOF", InstrumentType::oTOF, 0.002, true},
      {"aTOF", InstrumentType::aTOF, 0.01, true},
      {"IonTrap", InstrumentType::IonTrap, 0.02, false},
  };
  for (auto const& i : instruments) {
    auto const s = configured({{"instrumentType", std::string(i.text)}}).getSettings();
    EXPECT_EQ(s.instrumentType, i.type) << i.text;
    EXPECT_EQ(s.scoreOffset, i.scoreOffset) << i.text;
    EXPECT_EQ(s.highResolution, i.highResolution) << i.text;
    EXPECT_THAT(s.toString(), HasSubstr(std::string(", instrument type: ") + i.text + ", ")) << i.text;
  }
  EXPECT_EQ(toString(InstrumentType::Unknown), "Unknown");
  EXPECT_EQ(toString(static_cast<InstrumentType>(9)), "Unknown");
}

TEST(MakeMsDeconvolutionParameters, ProcessAddsTheSpectrumAndTheAdductOfItsPolarity) {
  struct Case {
    int polarity;
    char const* adduct;
    double mass;
    bool warns;
  };
  // Only -1 selects the negative adduct, whose mass is negative as well. Polarity 0 and 7 both
  // fall back to +H and log a warning, so an unset polarity does not stop processing.
  Case const cases[] = {
      {1, "+H", hydrogenAtomMass, false},
      {-1, "-H", -hydrogenAtomMass, false},
      {0, "+H", hydrogenAtomMass, true},
      {7, "+H", hydrogenAtomMass, true},
  };
  // One const body serves all the cases, so a result that leaked from one spectrum into the next
  // would show in a later case.
  MakeMsDeconvolutionParameters const body = configured({{"chargeMax", 4}});
  for (auto const& c : cases) {
    PeaklistInfo info;
    info.spectrumNumber = 42;
    info.polarity = c.polarity;
    info.precursorIsolationMass = 650.3;
    info.peakWidthEstimator = {PeakWidthBehavior::ftmw, 2e-7};
    MsDeconvolutionParameters out;
    // The output starts with marker values to show what process writes. The threshold 0.9 must be
    // replaced by the configured 0.01, while peakWidth 0.125 must survive because process leaves
    // that field alone.
    out.peakWidth = 0.125;
    out.relativeAbundanceThreshold = 0.9;
    std::string const log = capturedLog([&] { body.process(info, out); });
    EXPECT_EQ(out.adductName, c.adduct);
    EXPECT_EQ(out.adductMass, c.mass);
    EXPECT_EQ(out.spectrumNumber, 42);
    EXPECT_EQ(out.precursorIsolationMass, 650.3);
    EXPECT_EQ(out.peakWidthEstimator.behavior, PeakWidthBehavior::ftmw);
    EXPECT_EQ(out.peakWidthEstimator.parameter, 2e-7);
    EXPECT_EQ(out.peakWidth, 0.125);
    EXPECT_EQ(out.relativeAbundanceThreshold, 0.01);
    EXPECT_EQ(out.chargeRange.upper(), 4);
    std::string const warning = "[WARN ] qarn.algorithm.MakeMsDeconvolutionParameters: PeaklistInfo has polarity = " +
                                std::to_string(c.polarity) +
                                " which is not a known state (1: positive, -1: negative). Assuming positive.\n";
    if (c.warns)
      EXPECT_THAT(log, HasSubstr(warning));
    else
      EXPECT_THAT(log, Not(HasSubstr("[WARN ]")));
  }
  // The settings of the body are untouched by process.
  EXPECT_EQ(body.getSettings().adductName, "");
  EXPECT_EQ(body.getSettings().adductMass, 0.0);
}

TEST(MakeMsDeconvolutionParameters, AFreshPeaklistInfoGivesAPositiveAdductAtConstantResolution) {
  MsDeconvolutionParameters out;
  // Configuring happens inside the capture too, so the log also holds its debug line; the check
  // looks for a substring for that reason.
  std::string const log = capturedLog([&] { configured().process(PeaklistInfo(), out); });
  EXPECT_THAT(log, HasSubstr("PeaklistInfo has polarity = 0 which is not a known state"));
  EXPECT_THAT(out.toString(), HasSubstr("{Adduct: +H(mz=1.00783), "));
  // The estimator comes from the PeaklistInfo and replaces the constantWidth of the configured
  // settings. A fresh one stands for constant resolution with parameter 50000.
  EXPECT_THAT(out.toString(), HasSubstr(", peak width behavior: constantResolution, "));
  EXPECT_THAT(out.toString(), HasSubstr(", precursorIsolationMass: 0, spectrum #:-1}"));
  EXPECT_EQ(out.peakWidthEstimator.parameter, 50000.0);
}

TEST(MsDeconvolutionParameters, TextFormRefusesAnUnknownPeakWidthModel) {
  MsDeconvolutionParameters p;
  // 7 is not a known peak width model, and the text form throws for it rather than printing a
  // placeholder as the instrument and kit names do.
  p.peakWidthEstimator.behavior = static_cast<PeakWidthBehavior::type>(7);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { p.toString(); }), "Unexpected PeakWidthBehavior.");
}

TEST(MakeMsDeconvolutionParameters, RunsInTheFrameworksBodyPool) {
  qarn::mavo::ConcurrentParameterizedBodyHandler<MakeMsDeconvolutionParameters> handler;
  ParameterSet bad = handler.getParameterDefinition();
  setRequired(bad);
  // Only the start list is set, so it has one entry against none in the default end list, and the
  // length check throws.
  bad.setParameterValue("exclusionMassesStart", std::vector<double>{1.0});
  // A configuration error surfaces when the node is configured.
  EXPECT_THROW(handler.setParameters(std::make_shared<ParameterSet const>(bad)), std::invalid_argument);

  // The same handler is used again after the refused set, which shows that a failed configuration
  // does not block a later valid one. Parameters have to be set before getBody for the body to
  // carry them.
  ParameterSet set = handler.getParameterDefinition();
  setRequired(set);
  set.setParameterValue("instrumentType", std::string("FTMS"));
  handler.setParameters(std::make_shared<ParameterSet const>(set));
  auto body = handler.getBody();
  PeaklistInfo info;
  info.polarity = -1;
  info.spectrumNumber = 3;
  // The PeaklistInfo is copied into the shared pointer here, so its fields must be filled in
  // before this line. The output object is created up front because process writes into an
  // existing one.
  auto const in = std::make_tuple(std::make_shared<PeaklistInfo>(info));
  auto const out = std::make_tuple(std::make_shared<MsDeconvolutionParameters>());
  qarn::mavo::detail::callProcess(*body->body, in, out);
  // The adduct and spectrum number come from the input and the instrument type from the handler's
  // parameters, so together they show that both sources reach the output.
  EXPECT_EQ(std::get<0>(out)->adductName, "-H");
  EXPECT_EQ(std::get<0>(out)->instrumentType, InstrumentType::FTMS);
  EXPECT_EQ(std::get<0>(out)->spectrumNumber, 3);
}

}  // namespace
}  // namespace qarn::algorithm
