// The exact header lines of the three MGF title styles, kept as written: stored files and the
// programs that read them rely on every character.
#include <zorvex/algos/mgf_formatter_kestrix.hpp>
#include <zorvex/algos/mgf_formatter_lyvora.hpp>
#include <zorvex/algos/mgf_formatter_msbrolan.hpp>
#include <zorvex/algos/mgf_output_text.hpp>

#include "comma_locale.hpp"
#include "compound_fixture.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace zorvex_sink_test;
using qarn::zvx::FeatureFinder3d;
using qarn::zvx::FeatureFinder4d;
using qarn::zvx::ZorvexCompound;

// Proton mass in Da. The expected neutral mass limits are |charge| * (m/z - kProton), so charge 2
// at 523.2871 gives 2 * 522.279824 = 1044.559647.
constexpr double kProton = 1.00727645216054;

/// The worked example's precursor: number 17 at 754.2 s, isolation m/z 523.2871, 25 eV.
alg::PrecursorInfo examplePrecursor(int charge = 2, double monoisotopicMz = 0.0) {
  // A monoisotopic m/z of 0.0 means none is known, and the unassigned headers then print the
  // isolation m/z as PEPMASS. The 754.2 s appear as 12.570000 min in Lyvora titles (754.2 / 60).
  return makePrecursor(17, 754.2, 523.2871, charge, 25.0, monoisotopicMz);
}

/// The worked example's row: feature 42, charge 2, m/z 523.28, intensity 15000.
MiniFeature3d exampleRow3d(int charge = 2) { return feature3d(42, 523.28, charge, 15000.0f, std::nullopt, 60.5f); }

// Fills the LC-MS rows alone. The peak list stays empty, because the header functions tested here
// take their text from the precursor and the rows. Callers pass a row out of the returned
// compound, so they must keep that compound alive.
ZorvexCompound compoundWith3d(alg::PrecursorInfo const& precursor, std::vector<MiniFeature3d> rows) {
  ZorvexCompound c;
  c.precursorInfo = precursor;
  c.assignedFeatures3d = std::move(rows);
  return c;
}
// The same for ion mobility rows, which live in their own vector. The finder type given to a style
// has to match the vector that was filled.
ZorvexCompound compoundWith4d(alg::PrecursorInfo const& precursor, std::vector<MiniFeature4d> rows) {
  ZorvexCompound c;
  c.precursorInfo = precursor;
  c.assignedFeatures4d = std::move(rows);
  return c;
}

// Style cannot be deduced and is named by the caller, while Row follows from the argument. A new
// formatter is made for each call, so no state passes from one header to the next.
template <class Style, class Row>
std::string header(ZorvexCompound const& compound, Row const& row, unsigned candidate, std::uint64_t best,
                   double pif = 1.0, std::string const& shortName = "run7.d") {
  std::ostringstream out;
  Style().printHeader(out, row, compound, acquisition("/data", shortName), candidate, best, pif);
  return out.str();
}

// Returns the header text and, through `limit`, the neutral mass limit. `*limit` is overwritten on
// each call, also with an empty value, so a test can reuse one variable without seeing the limit
// of an earlier call.
template <class Style>
std::string unassigned(alg::PrecursorInfo const& precursor, std::optional<double>* limit = nullptr, bool cut = false,
                       std::string const& shortName = "run7.d") {
  std::ostringstream out;
  auto const result = Style().printUnassignedHeader(out, cut, precursor, acquisition("/data", shortName));
  if (limit) *limit = result;
  return out.str();
}

// Passes three precursor ion fractions whatever the number of rows. The texts expected from Lyvora
// and Kestrix show none of them, so their value does not matter here.
template <class Style>
std::string multi(ZorvexCompound const& compound) {
  std::ostringstream out;
  Style().printMultiPeptideHeader(out, compound, acquisition("/data", "run7.d"), std::vector<double>(3, 0.5));
  return out.str();
}

// Only the mobility varies between tests. The frame numbers are fixed because the Kestrix
// precursor text prints them as "MS frame #5" and "<6/7/9>".
alg::QuelfInfo quelf(double mobility) {
  alg::QuelfInfo q;
  q.parentFrameId = 5;
  q.peakMobility = mobility;
  q.msmsFrameIds = {6, 7, 9};
  return q;
}

// ---- Lyvora ----

TEST(LyvoraStyle, WorkedExampleInBothFinders) {
  // Two masses meet in this header: TITLE has the isolation m/z 523.2871 of the precursor, PEPMASS
  // the m/z 523.28 of the feature row. The number 17 and both times come from the precursor.
  std::string const expected =
      "TITLE=Cmpd 42, +MS2(523.287100), 25.000000eV, 12.570000 min #17\n"
      "RTINSECONDS=754.200000\n"
      "SCANS=MS: Y  MSMS: 17 candidate 1\n"
      "PEPMASS=523.280000 15000\n"
      "CHARGE=2+\n";
  auto const c3 = compoundWith3d(examplePrecursor(), {exampleRow3d()});
  EXPECT_EQ(header<qarn::zvx::MgfFormatterLyvora<FeatureFinder3d>>(c3, c3.assignedFeatures3d[0], 1, 42), expected);
  auto const c4 = compoundWith4d(examplePrecursor(), {feature4d(42, 523.28, 2, 15000.0f, 1.0f)});
  EXPECT_EQ(header<qarn::zvx::MgfFormatterLyvora<FeatureFinder4d>>(c4, c4.assignedFeatures4d[0], 1, 42), expected);
}

// The sign in the title follows the charge of the row, not of the precursor, which is 2 throughout
// this test. Charge 0 counts as not positive, so it gives "-MS2" and no CHARGE line.
TEST(LyvoraStyle, RowChargeZeroAndNegativeAndTheAreaAsIntensity) {
  using Style = qarn::zvx::MgfFormatterLyvora<FeatureFinder3d>;
  auto c = compoundWith3d(examplePrecursor(), {exampleRow3d(0)});
  EXPECT_EQ(header<Style>(c, c.assignedFeatures3d[0], 2, 41),
            "TITLE=Cmpd 42, -MS2(523.287100), 25.000000eV, 12.570000 min #17\n"
            "RTINSECONDS=754.200000\n"
            "SCANS=MS: Y  MSMS: 17 candidate 2\n"
            "PEPMASS=523.280000 15000\n");
  // This row is not among the compound's rows; the header is built from the row that is passed in.
  // Its area 2500.5 wins over the intensity 100 and is exact as a float, so it is a true tie and
  // rounds to the even 2500.
  MiniFeature3d const negative = feature3d(7, 400.5, -3, 100.0f, 2500.5f);
  EXPECT_EQ(header<Style>(c, negative, 1, 7),
            "TITLE=Cmpd 7, -MS2(523.287100), 25.000000eV, 12.570000 min #17\n"
            "RTINSECONDS=754.200000\n"
            "SCANS=MS: Y  MSMS: 17 candidate 1\n"
            "PEPMASS=400.500000 2500\n"  // the area, F0 rounding half to even
            "CHARGE=3-\n");
}

// Unlike the feature header, the title of an unassigned precursor carries the charge in the
// brackets, and SCANS is the bare precursor number placed after PEPMASS.
TEST(LyvoraStyle, UnassignedHeaderWithNegativeAndUnknownCharge) {
  using Style = qarn::zvx::MgfFormatterLyvora<FeatureFinder3d>;
  std::optional<double> limit;
  EXPECT_EQ(unassigned<Style>(examplePrecursor(-2), &limit, true),
            "TITLE=Cmpd X, -MS2(523.287100, 2-), 25.000000eV, 12.570000 min #17\n"
            "RTINSECONDS=754.200000\n"
            "PEPMASS=523.287100\n"
            "SCANS=17\n"
            "CHARGE=2-\n");
  ASSERT_TRUE(limit.has_value());
  // The limit uses the magnitude of the charge: -2 gives the same 1044.559647 as +2 would, with
  // the proton mass subtracted in both cases.
  EXPECT_DOUBLE_EQ(*limit, 2 * (523.2871 - kProton));

  // A known monoisotopic m/z replaces the isolation m/z in PEPMASS but not in TITLE. Charge 0 is
  // written as "0-" in the title and leaves out the CHARGE line.
  EXPECT_EQ(unassigned<Style>(examplePrecursor(0, 523.25), &limit, true),
            "TITLE=Cmpd X, -MS2(523.287100, 0-), 25.000000eV, 12.570000 min #17\n"
            "RTINSECONDS=754.200000\n"
            "PEPMASS=523.250000\n"
            "SCANS=17\n");
  EXPECT_FALSE(limit.has_value()) << "charge 0 gives no limit";

  // The precursor has a usable charge here, so the missing cut flag alone explains the empty
  // result.
  unassigned<Style>(examplePrecursor(2), &limit, false);
  EXPECT_FALSE(limit.has_value()) << "no limit without the cut flag";
}

// The title counts all rows, but the "Cmpd" lines start at the second one: three rows give "3
// Cmpds" and lines for 43 and 44. These lines have a trailing space and no key, and the header has
// neither PEPMASS nor CHARGE.
TEST(LyvoraStyle, MultiPeptideHeaderListsTheFurtherRowsOnly) {
  using Style = qarn::zvx::MgfFormatterLyvora<FeatureFinder3d>;
  auto three = compoundWith3d(examplePrecursor(0),
                              {exampleRow3d(), feature3d(43, 524.0, 1, 10.0f), feature3d(44, 525.0, 3, 10.0f)});
  EXPECT_EQ(multi<Style>(three),
            "TITLE=3 Cmpds, +MS2(523.287100), 25.000000eV, 12.570000 min #17\n"  // charge 0 counts as "+" here
            "Cmpd 43 \n"
            "Cmpd 44 \n"
            "RTINSECONDS=754.200000\n"
            "SCANS=MS: Y  MSMS: 17\n");
  // The sign comes from the precursor here: -1 gives "-MS2" although the single row has charge 2.
  // With one row there are no further "Cmpd" lines.
  auto one = compoundWith3d(examplePrecursor(-1), {exampleRow3d()});
  EXPECT_EQ(multi<Style>(one),
            "TITLE=1 Cmpds, -MS2(523.287100), 25.000000eV, 12.570000 min #17\n"
            "RTINSECONDS=754.200000\n"
            "SCANS=MS: Y  MSMS: 17\n");
}

// ---- MsBrolan ----

TEST(MsBrolanStyle, UnassignedHeaderWithAndWithoutQuelfInformation) {
  using Style = qarn::zvx::MgfFormatterMsBrolan<FeatureFinder4d>;
  std::optional<double> limit;
  // Without a feature the row fields are fixed to NaN or 0, and RtApex falls back to the
  // precursor's own time of 754.2 s.
  EXPECT_EQ(unassigned<Style>(examplePrecursor(2), &limit, true),
            "TITLE=RawFile: run7 Index: 17 NoPrecursor Charge: 2 FeatureIntensity: 0 Feature#: NaN RtApex: 754.200000 "
            "FeaturePif: NaN MS2Pif: 0 Ndp: 0 Ns: 0 Nip: 0 Seq: NaN Score: NaN #MS2: 1 Mob: NaN\n"
            "RTINSECONDS=754.200000\n"
            "PEPMASS=523.287100\n"
            "SCANS=17\n"
            "CHARGE=2+\n");
  ASSERT_TRUE(limit.has_value());
  EXPECT_DOUBLE_EQ(*limit, 2 * (523.2871 - kProton));

  // The title keeps the signed number "-3" while the CHARGE line writes "3-". With no row to ask,
  // Mob is the peak mobility of the precursor, 0.95.
  alg::PrecursorInfo p = examplePrecursor(-3);
  p.quelfInfo = quelf(0.95);
  EXPECT_EQ(unassigned<Style>(p),
            "TITLE=RawFile: run7 Index: 17 NoPrecursor Charge: -3 FeatureIntensity: 0 Feature#: NaN RtApex: 754.200000 "
            "FeaturePif: NaN MS2Pif: 0 Ndp: 0 Ns: 0 Nip: 0 Seq: NaN Score: NaN #MS2: 1 Mob: 0.950000\n"
            "RTINSECONDS=754.200000\n"
            "PEPMASS=523.287100\n"
            "SCANS=17\n"
            "CHARGE=3-\n");
}

// Both numbers in the title are ids plus one: feature 42 becomes "Feature#: 43", and as the best
// feature it becomes "Silind: 43" in the second candidate. Candidate 1 has "Precursor: 0 _multi_"
// in that place and does not name the best feature.
TEST(MsBrolanStyle, CandidateOneIsMultiAndLaterCandidatesNameTheBestFeaturePlusOne) {
  using Style = qarn::zvx::MgfFormatterMsBrolan<FeatureFinder3d>;
  auto c = compoundWith3d(examplePrecursor(), {exampleRow3d(), feature3d(50, 530.0, -2, 80.0f, 90.5f, 61.25f)});
  EXPECT_EQ(header<Style>(c, c.assignedFeatures3d[0], 1, 42, 0.25),
            "TITLE=RawFile: run7 Index: 17 Precursor: 0 _multi_ Charge: 2 FeatureIntensity: 15000.000000 Feature#: 43 "
            "RtApex: 60.500000 FeaturePif: 0.250000 MS2Pif: 0 Ndp: 0 Ns: 0 Nip: 3 Seq: NaN Score: NaN #MS2: 1 Mob: NaN\n"
            "INSTRUMENT=ESI-QUAD-TOF\n"
            "RTINSECONDS=754.200000\n"
            "SCANS=17\n"
            "PEPMASS=523.280000 15000\n"
            "CHARGE=2+\n");
  // The area 90.5 is printed in full as FeatureIntensity but rounds half to even to 90 in PEPMASS.
  // RtApex is the row's 61.25 s, RTINSECONDS still the precursor's 754.2 s.
  EXPECT_EQ(header<Style>(c, c.assignedFeatures3d[1], 2, 42, 0.75),
            "TITLE=RawFile: run7 Index: 17 Silind: 43 Charge: -2 FeatureIntensity: 90.500000 Feature#: 51 "
            "RtApex: 61.250000 FeaturePif: 0.750000 MS2Pif: 0 Ndp: 0 Ns: 0 Nip: 3 Seq: NaN Score: NaN #MS2: 1 Mob: NaN\n"
            "INSTRUMENT=ESI-QUAD-TOF\n"
            "RTINSECONDS=754.200000\n"
            "SCANS=17\n"
            "PEPMASS=530.000000 90\n"
            "CHARGE=2-\n");
}

// The precursor information decides whether a mobility is shown, the row decides its value: the
// expected number is the row's 1.25, not the precursor's 0.95.
TEST(MsBrolanStyle, MobilityOnlyForIonMobilityRowsOfQuelfPrecursors) {
  using Style = qarn::zvx::MgfFormatterMsBrolan<FeatureFinder4d>;
  alg::PrecursorInfo p = examplePrecursor(0);
  auto c = compoundWith4d(p, {feature4d(0, 523.28, 0, 15000.0f, 1.25f)});
  std::string const withoutQuelf = header<Style>(c, c.assignedFeatures4d[0], 1, 0);
  EXPECT_NE(withoutQuelf.find("#MS2: 1 Mob: NaN\n"), std::string::npos) << withoutQuelf;
  EXPECT_EQ(withoutQuelf.find("CHARGE="), std::string::npos) << "charge 0: no CHARGE line";
  // The compound holds its own copy of the precursor, so the information has to be set there;
  // changing `p` at this point would have no effect.
  c.precursorInfo.quelfInfo = quelf(0.95);
  std::string const withQuelf = header<Style>(c, c.assignedFeatures4d[0], 1, 0);
  EXPECT_NE(withQuelf.find("#MS2: 1 Mob: 1.250000\n"), std::string::npos) << withQuelf;
  // The LC-MS rows have no mobility, whatever the precursor carries.
  auto c3 = compoundWith3d(c.precursorInfo, {exampleRow3d()});
  std::string const lcms = header<qarn::zvx::MgfFormatterMsBrolan<FeatureFinder3d>>(c3, c3.assignedFeatures3d[0], 1, 42);
  EXPECT_NE(lcms.find("#MS2: 1 Mob: NaN\n"), std::string::npos) << lcms;
}

// The cut goes by length, not by a ".d" ending. "ab" loses both characters and leaves two spaces
// before "Index", while the single character "x" is kept.
TEST(MsBrolanStyle, RawFileNameDropsTheLastTwoCharactersOfLongerNames) {
  using Style = qarn::zvx::MgfFormatterMsBrolan<FeatureFinder3d>;
  struct Case {
    std::string shortName;
    std::string prefix;
  };
  for (Case const& c : {Case{"run7.d", "TITLE=RawFile: run7 Index"}, Case{"x", "TITLE=RawFile: x Index"},
                        Case{"ab", "TITLE=RawFile:  Index"}, Case{"sample_01.d", "TITLE=RawFile: sample_01 Index"}}) {
    std::string const text = unassigned<Style>(examplePrecursor(), nullptr, false, c.shortName);
    // rfind from position 0 can match only at the very start, which makes this a test for the
    // prefix.
    EXPECT_EQ(text.rfind(c.prefix, 0), 0u) << c.shortName << ": " << text;
  }
}

// A caller can ask supportsMultiPeptideEntries first. If it calls anyway, the exception has to
// come before any output, or a record would begin with half a header.
TEST(MsBrolanStyle, HasNoMultiPeptideHeader) {
  qarn::zvx::MgfFormatterMsBrolan<FeatureFinder3d> style;
  EXPECT_FALSE(style.supportsMultiPeptideEntries());
  std::ostringstream out;
  auto c = compoundWith3d(examplePrecursor(), {exampleRow3d()});
  EXPECT_THROW(style.printMultiPeptideHeader(out, c, acquisition("/data", "run7.d"), {1.0}), std::logic_error);
  EXPECT_EQ(out.str(), "") << "nothing reaches the record";
}

// ---- Kestrix ----

TEST(KestrixStyle, PrecursorTextWithAndWithoutQuelfInformation) {
  // The plain text ends in ", " after the precursor number. Callers append to it, so this ending
  // shows up in the full Kestrix headers below.
  std::ostringstream plain;
  qarn::zvx::mgf_output::outputPrecursorInfo(plain, examplePrecursor());
  EXPECT_EQ(plain.str(), "+MS2(523.287100, 2+), ---, 25.00eV, 754.20 s, QUELFPrec./ScanNo 17, ");

  // Charge 0 has its own sign here, "?", where Lyvora writes "-" or "+". Mobility has four
  // decimals, energy and time have two, and with frame numbers the text ends at ">" without the
  // comma.
  alg::PrecursorInfo p = examplePrecursor(0);
  p.quelfInfo = quelf(0.95125);
  p.rt = 754.205;
  std::ostringstream quelfText;
  qarn::zvx::mgf_output::outputPrecursorInfo(quelfText, p);
  EXPECT_EQ(quelfText.str(),
            "?MS2(523.287100, 0?), 0.9513 1/k0, 25.00eV, 754.21 s, QUELFPrec./ScanNo 17, MS frame #5, MSMSframes <6/7/9>");

  std::ostringstream negative;
  // The first 21 characters reach up to the comma after the closing bracket, which covers the sign
  // and the charge.
  qarn::zvx::mgf_output::outputPrecursorInfo(negative, examplePrecursor(-2));
  EXPECT_EQ(negative.str().substr(0, 21), "-MS2(523.287100, 2-),");
}

// The label tells which value was used: "I (peak)" for the intensity when the row has no area, "I
// (area)" when it has one. The width 3.125 is exact in binary and rounds to the even 3.12, and
// LC-MS rows print nan for the mobility and its range.
TEST(KestrixStyle, FeatureTextDecimalsInBothFinders) {
  std::ostringstream lcms;
  qarn::zvx::mgf_output::outputFeatureInfo(lcms, feature3d(42, 523.28, 2, 15000.0f, std::nullopt, 60.5f,
                                                           qarn::zvx::RtInfo{55.25f, 65.75f, 3.125f}));
  EXPECT_EQ(lcms.str(),
            "Feature #42 {mz 523.280000 Da | rt 60.50 [55.25,65.75], FWHM rt 3.12 | mobility nan [nan,nan] | z 2 | "
            "I (peak) 15000}");
  std::ostringstream mobility;
  qarn::zvx::mgf_output::outputFeatureInfo(
      mobility, feature4d(3, 700.123456789, -1, 10.0f, 1.03456f, 5000.6f, 61.0f, qarn::zvx::RtInfo{58.0f, 64.0f, 2.0f},
                          qarn::zvx::MobilityInfo{0.9f, 1.1f}));
  EXPECT_EQ(mobility.str(),
            "Feature #3 {mz 700.123457 Da | rt 61.00 [58.00,64.00], FWHM rt 2.00 | mobility 1.0346 [0.9000,1.1000] | "
            "z -1 | I (area) 5001}");
}

// The first comma ends the precursor text, the second is the separator before "Feature", and the
// space between them stays. "of 2" is the number of rows in the compound, and the best feature is
// named for each candidate by its plain id, without the plus one of MsBrolan.
TEST(KestrixStyle, FeatureHeaderHasTwoCommasAfterThePrecursorNumberWithoutQuelf) {
  using Style = qarn::zvx::MgfFormatterKestrix<FeatureFinder3d>;
  auto c = compoundWith3d(examplePrecursor(), {exampleRow3d(), feature3d(43, 524.0, 0, 10.0f)});
  EXPECT_EQ(header<Style>(c, c.assignedFeatures3d[0], 1, 42),
            "TITLE=+MS2(523.287100, 2+), ---, 25.00eV, 754.20 s, QUELFPrec./ScanNo 17, , Feature #42 {mz 523.280000 Da | "
            "rt 60.50 [55.00,65.00], FWHM rt 3.00 | mobility nan [nan,nan] | z 2 | I (peak) 15000}, candidate 1 of 2, "
            "best Feature #42\n"
            "RTINSECONDS=754.20\n"
            "SCANS=17\n"
            "PEPMASS=523.280000 15000\n"
            "CHARGE=2+\n");
  std::string const second = header<Style>(c, c.assignedFeatures3d[1], 2, 42);
  EXPECT_NE(second.find(", candidate 2 of 2, best Feature #42\n"), std::string::npos) << second;
  EXPECT_EQ(second.find("CHARGE="), std::string::npos) << "charge 0: no CHARGE line";
}

// The monoisotopic 0.5 is passed over for the isolation m/z, both in PEPMASS and in the limit. The
// 500.0 below is taken, giving 3 * (500.0 - 1.007276) = 1496.978171.
TEST(KestrixStyle, UnassignedHeaderTakesTheMonoisotopicMassOnlyAboveOne) {
  using Style = qarn::zvx::MgfFormatterKestrix<FeatureFinder3d>;
  std::optional<double> limit;
  EXPECT_EQ(unassigned<Style>(examplePrecursor(-2, 0.5), &limit, true),
            "TITLE=No Feature, -MS2(523.287100, 2-), ---, 25.00eV, 754.20 s, QUELFPrec./ScanNo 17, \n"
            "PEPMASS=523.287100\n"
            "SCANS=17\n"
            "RTINSECONDS=754.20\n"
            "CHARGE=2-\n");
  ASSERT_TRUE(limit.has_value());
  EXPECT_DOUBLE_EQ(*limit, 2 * (523.2871 - kProton));

  alg::PrecursorInfo three = examplePrecursor(3, 500.0);
  unassigned<Style>(three, &limit, true);
  ASSERT_TRUE(limit.has_value());
  EXPECT_DOUBLE_EQ(*limit, 3 * (500.0 - kProton));
  // Charge 0 gives no limit even with a usable mass, since the product would be 0 and would cut
  // every peak.
  unassigned<Style>(examplePrecursor(0, 500.0), &limit, true);
  EXPECT_FALSE(limit.has_value());
}

// Unlike Lyvora, the title describes the first row too, and each PEPMASS line has the charge as
// third field in place of a CHARGE line. Charge 0 is written as a bare "0"; 100.4 and 99.5 both
// print as 100, the latter as a tie going to the even number.
TEST(KestrixStyle, MultiPeptideHeaderCarriesOnePepmassWithChargeFieldPerRow) {
  using Style = qarn::zvx::MgfFormatterKestrix<FeatureFinder3d>;
  auto c = compoundWith3d(examplePrecursor(),
                          {exampleRow3d(), feature3d(43, 524.0, 0, 100.4f), feature3d(44, 525.5, -1, 99.5f)});
  std::string const prec = "+MS2(523.287100, 2+), ---, 25.00eV, 754.20 s, QUELFPrec./ScanNo 17, ";
  std::string const tail = " [55.00,65.00], FWHM rt 3.00 | mobility nan [nan,nan] | z ";
  EXPECT_EQ(multi<Style>(c), "TITLE=3 Features, " + prec + ", Feature #42 {mz 523.280000 Da | rt 60.50" + tail +
                                 "2 | I (peak) 15000}, Feature #43 {mz 524.000000 Da | rt 60.00" + tail +
                                 "0 | I (peak) 100}, Feature #44 {mz 525.500000 Da | rt 60.00" + tail +
                                 "-1 | I (peak) 100}\n"
                                 "PEPMASS=523.280000 15000 2+\n"
                                 "PEPMASS=524.000000 100 0\n"
                                 "PEPMASS=525.500000 100 1-\n"
                                 "RTINSECONDS=754.20\n"
                                 "SCANS=17\n");
}

// ---- all styles ----

TEST(MgfTitleStyles, UnassignedPepmassOfAMonoisotopicMassBetweenZeroAndOne) {
  // 0.5 lies between the two thresholds and so separates the styles: Lyvora and MsBrolan print it,
  // Kestrix goes back to the isolation m/z. The leading newline in the search texts ties the match
  // to the start of a line.
  alg::PrecursorInfo const p = examplePrecursor(2, 0.5);
  EXPECT_NE(unassigned<qarn::zvx::MgfFormatterLyvora<FeatureFinder3d>>(p).find("\nPEPMASS=0.500000\n"), std::string::npos);
  EXPECT_NE(unassigned<qarn::zvx::MgfFormatterMsBrolan<FeatureFinder3d>>(p).find("\nPEPMASS=0.500000\n"),
            std::string::npos);
  EXPECT_NE(unassigned<qarn::zvx::MgfFormatterKestrix<FeatureFinder3d>>(p).find("\nPEPMASS=523.287100\n"),
            std::string::npos);
}

TEST(MgfTitleStyles, NumbersUseADotUnderAnyLocale) {
  // Must come before the streams: a stream takes over the global locale when it is constructed, so
  // one made earlier would not show the problem.
  ScopedCommaLocale comma;
  std::ostringstream probe;  // made under the comma locale
  probe << 1234.5;
  ASSERT_EQ(probe.str(), "1.234,5") << "the test locale is in force";

  // The area 123456 has enough digits for a thousands separator, so grouping by the locale would
  // show as well as a decimal comma.
  auto c = compoundWith4d(examplePrecursor(), {feature4d(42, 523.28, 2, 15000.0f, 1.0f, 123456.0f)});
  std::ostringstream lyvora, msbrolan, kestrix;
  qarn::io::mavo::MsInputInfo const info = acquisition("/data", "run7.d");
  qarn::zvx::MgfFormatterLyvora<FeatureFinder4d>().printHeader(lyvora, c.assignedFeatures4d[0], c, info, 1, 42, 0.5);
  qarn::zvx::MgfFormatterMsBrolan<FeatureFinder4d>().printHeader(msbrolan, c.assignedFeatures4d[0], c, info, 1, 42, 0.5);
  qarn::zvx::MgfFormatterKestrix<FeatureFinder4d>().printHeader(kestrix, c.assignedFeatures4d[0], c, info, 1, 42, 0.5);
  EXPECT_NE(lyvora.str().find("PEPMASS=523.280000 123456\n"), std::string::npos) << lyvora.str();
  EXPECT_NE(msbrolan.str().find("FeatureIntensity: 123456.000000 "), std::string::npos) << msbrolan.str();
  EXPECT_NE(kestrix.str().find("| I (area) 123456}"), std::string::npos) << kestrix.str();
  EXPECT_NE(kestrix.str().find("| rt 60.00 [55.00,65.00]"), std::string::npos) << kestrix.str();
  // Kestrix is left out of the search below because its ranges, such as "[55.00,65.00]", have a
  // comma between digits by design. Its numbers are checked by the two exact texts above.
  std::regex const decimalComma("[0-9],[0-9]");
  for (std::string const& text : {lyvora.str(), msbrolan.str()})
    EXPECT_FALSE(std::regex_search(text, decimalComma)) << text;
}

}  // namespace
