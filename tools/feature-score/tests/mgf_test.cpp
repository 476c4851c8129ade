/*
 * Checks the MGF text parser and the comparison of parsed records with planted precursors. The
 * parser tests feed literal text through parse, which labels it run.mgf so that error messages can
 * be compared in full. The comparison test builds its truth by hand in coIsolationTruth and gets
 * its records from the same parse, so a parser failure shows up there too. No files are involved.
 */
#include <featurescore/mgf_check.hpp>
#include <featurescore/mgf_reader.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using featurescore::checkMgf;
using featurescore::MgfFormatError;
using featurescore::MgfRecord;
using featurescore::parseMgf;

// The name serves error messages; nothing is opened under it. A MgfFormatError passes through to
// the caller.
std::vector<MgfRecord> parse(const std::string& text) {
  std::istringstream in(text);
  return parseMgf(in, "run.mgf");
}

TEST(MgfReader, ReadsRecordsOfEveryTitleStyle) {
  const auto records = parse(
      "BEGIN IONS\n"
      "TITLE=Cmpd 42, +MS2(523.287100), 25.000000eV, 12.570000 min #17\n"
      "RTINSECONDS=754.200000\n"
      "SCANS=MS: Y  MSMS: 17 candidate 1\n"
      "PEPMASS=523.280000 15000\n"
      "CHARGE=2+\n"
      "200.100000 300 1+\n"
      "300.200000 40 0\n"
      "400.300000 12\n"
      "END IONS\n"
      "BEGIN IONS\n"
      "TITLE=3 Cmpds, +MS2(523.287100), 25.000000eV, 12.570000 min #17\n"
      "Cmpd 43 \n"
      "RTINSECONDS=754.200000\n"
      "PEPMASS=523.280000 15000 2-\n"
      "PEPMASS=524.100000 900 0\n"
      "END IONS\n");
  ASSERT_EQ(records.size(), 2u);
  const MgfRecord& a = records[0];
  EXPECT_EQ(a.beginLine, 1u);
  ASSERT_EQ(a.pepmass.size(), 1u);
  EXPECT_DOUBLE_EQ(a.pepmass[0].mz, 523.28);
  EXPECT_EQ(a.pepmass[0].line, 5u);
  EXPECT_EQ(a.charge, 2);
  EXPECT_DOUBLE_EQ(*a.rtSeconds, 754.2);
  ASSERT_EQ(a.peaks.size(), 3u);
  EXPECT_EQ(a.peaks[0].charge, 1);
  // A written charge of 0 means unknown and reads the same as a missing field: no value, not the
  // number 0.
  EXPECT_FALSE(a.peaks[1].charge);
  EXPECT_DOUBLE_EQ(a.peaks[2].intensity, 12.0);

  const MgfRecord& b = records[1];
  EXPECT_EQ(b.beginLine, 11u);
  ASSERT_EQ(b.pepmass.size(), 2u);
  EXPECT_EQ(b.pepmass[0].charge, -2);
  EXPECT_FALSE(b.pepmass[1].charge);
  // Charges on PEPMASS lines stay with their own entry. Without a CHARGE line the record's charge
  // remains unset, even though the first entry has -2.
  EXPECT_FALSE(b.charge);
  EXPECT_TRUE(b.peaks.empty());
  EXPECT_TRUE(parse("").empty());
}

TEST(MgfReader, TheFirstMalformedLineFailsWithItsNumber) {
  const std::string head = "BEGIN IONS\nTITLE=x\n";  // lines 1 and 2
  struct Case {
    std::string text;
    std::size_t line;
    const char* problem;
  };
  // An unclosed record is reported at its BEGIN IONS line, but a missing final line feed at the
  // last line. Two blanks in a row make an empty field, hence the intensity "". A charge has its
  // sign last, so "+2" fails, and CHARGE=0 is refused although peak and PEPMASS lines accept 0.
  // "Cmpd 4x " does not qualify as a title continuation and so fails as a peak line.
  const Case cases[] = {
      {"PEPMASS=500.1\n", 1, "outside a record"},
      {"\nBEGIN IONS\nEND IONS\n", 1, "outside a record"},
      {head + "500.1 20\nEND IONS\nEND IONS\n", 5, "outside a record"},
      {head + "500.1 abc\nEND IONS\n", 3, "peak intensity"},
      {head + "500.1 20 2+ 7\nEND IONS\n", 3, "2 or 3 fields"},
      {head + "500.1  20\nEND IONS\n", 3, "peak intensity \"\""},
      {head + "500.1\nEND IONS\n", 3, "neither a header line nor a peak line"},
      {head + "-500.1 20\nEND IONS\n", 3, "peak m/z"},
      {head + "500.1 -3\nEND IONS\n", 3, "peak intensity"},
      {head + "500.1 20 2*\nEND IONS\n", 3, "peak charge"},
      {head + "500.1 20\nCHARGE=2+\nEND IONS\n", 4, "after the peak lines"},
      {head + "BEGIN IONS\n", 3, "inside the record begun on line 1"},
      {head + "500.1 20\n", 1, "no END IONS"},
      {head + "500.1 20\nEND IONS", 4, "line feed"},
      {head + "500.1 20\r\nEND IONS\n", 3, "carriage return"},
      {head + "PEPMASS=abc 20\nEND IONS\n", 3, "PEPMASS"},
      {head + "PEPMASS=500.1 20 2+ 1\nEND IONS\n", 3, "PEPMASS"},
      {head + "PEPMASS=500.1 20 +2\nEND IONS\n", 3, "PEPMASS charge"},
      {head + "RTINSECONDS=12.5s\nEND IONS\n", 3, "RTINSECONDS"},
      {head + "RTINSECONDS=1\nRTINSECONDS=2\nEND IONS\n", 4, "second RTINSECONDS"},
      {head + "CHARGE=0\nEND IONS\n", 3, "CHARGE"},
      {head + "Cmpd 4x \nEND IONS\n", 3, "peak m/z \"Cmpd\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse(c.text);
      // Reached only when parse returns normally, so a malformed text that is accepted fails the
      // test too.
      ADD_FAILURE() << "accepted";
    } catch (const MgfFormatError& e) {
      EXPECT_EQ(e.line(), c.line) << e.what();
      EXPECT_NE(std::string(e.what()).find("run.mgf:" + std::to_string(c.line) + ": "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
    }
  }
}

/// One precursor (feature 1: m/z 600.0, charge 2) isolated at 600.5 +- 1 in frames 2 and 3 of
/// parent frame 1, and a co-eluting feature 2 (m/z 599.8, charge 3) whose second isotope falls
/// into the window; feature 3 elutes far later at the same m/z.
synthcommon::Truth coIsolationTruth() {
  synthcommon::Truth t;
  // Gives frame times of 10.1, 10.2 and 10.3 s, on which the RT limits in the test below are
  // based.
  for (std::uint32_t id = 1; id <= 3; ++id) t.frames.push_back({.id = id, .time = 10.0 + 0.1 * id});
  auto feature = [](std::uint32_t id, double mz, int z, double rt) {
    synthcommon::FeatureTruth f;
    f.id = id;
    f.monoisotopicMz = mz;
    f.charge = z;
    f.rtApex = rt;
    f.rtSigma = 0.5;
    // Isotope peaks lie 1.00335 / z apart. For feature 2 (599.8, charge 3) they are at about
    // 599.800, 600.134 and 600.469, inside the window from 599.5 to 601.5.
    for (int k = 0; k < 3; ++k) f.isotopes.mz.push_back(mz + k * 1.0033548378 / z);
    return f;
  };
  // Feature 3 also lies inside the m/z window, so its apex at 40 s is what rules it out.
  t.features = {feature(1, 600.0, 2, 10.2), feature(2, 599.8, 3, 10.3), feature(3, 600.3, 2, 40.0)};
  synthcommon::PrecursorTruth p;
  p.id = 7;
  p.feature = 1;
  p.parentFrame = 1;
  p.frames = {2, 3};
  p.monoisotopicMz = 600.0;
  // The stored value is 20 ppm high, 600.012 instead of 600.0, so a test can tell which of the two
  // a record matched.
  p.storedMonoisotopicMz = 600.0 * (1.0 + 20e-6);
  p.charge = 2;
  p.isolationMz = 600.5;
  p.isolationWidth = 2.0;
  t.precursors.push_back(p);
  return t;
}

// The span works out to 8.6 to 11.8 s, so 8.7 and 11.7 match and 11.9 does not. The m/z 600.03 is
// 50 ppm from the true and 30 ppm from the stored value, too far from both. A charge is compared
// when the record gives one; without it, m/z and RT decide. One PEPMASS line that fits nothing
// rejects the record.
TEST(MgfCheck, RecordsMatchTheirPrecursorOrACoIsolatedFeature) {
  struct Case {
    const char* name;
    std::string header;
    bool matches;
  };
  // RT span: frames 10.1 - 10.3 s widened by 3 x 0.5 s.
  const Case cases[] = {
      {"true mono m/z", "RTINSECONDS=10.2\nPEPMASS=600.001 100\nCHARGE=2+\n", true},
      {"stored mono m/z", "RTINSECONDS=11.7\nPEPMASS=600.012\n", true},
      {"co-isolated feature", "RTINSECONDS=8.7\nPEPMASS=599.8 50\nCHARGE=3+\n", true},
      {"all PEPMASS lines", "RTINSECONDS=10.2\nPEPMASS=600.0 1 2+\nPEPMASS=599.8 1 3+\n", true},
      {"one PEPMASS line off", "RTINSECONDS=10.2\nPEPMASS=600.0 1 2+\nPEPMASS=610.0 1 2+\n", false},
      {"m/z off", "RTINSECONDS=10.2\nPEPMASS=600.03\n", false},
      {"RT outside", "RTINSECONDS=11.9\nPEPMASS=600.0\n", false},
      {"charge differs", "RTINSECONDS=10.2\nPEPMASS=600.0\nCHARGE=3+\n", false},
      {"late feature outside the window's time", "RTINSECONDS=10.2\nPEPMASS=600.3\n", false},
      {"no PEPMASS", "RTINSECONDS=10.2\n", false},
      {"no RTINSECONDS", "PEPMASS=600.0\n", false},
  };
  const synthcommon::Truth truth = coIsolationTruth();
  for (const Case& c : cases) {
    const auto check = checkMgf(parse("BEGIN IONS\n" + c.header + "END IONS\n"), truth, {});
    EXPECT_EQ(check.matchedRecords, c.matches ? 1u : 0u) << c.name;
    // A match through the co-isolated feature covers the precursor as well.
    EXPECT_EQ(check.precursorsCovered, c.matches ? 1u : 0u) << c.name;
    EXPECT_EQ(check.unmatched.size(), c.matches ? 0u : 1u) << c.name;
  }
  // With no records there is no ratio to take: the fraction is 0.0 while the truth has a precursor
  // and 1.0 when the truth is empty.
  EXPECT_DOUBLE_EQ(checkMgf({}, truth, {}).matchedFraction(), 0.0);
  EXPECT_DOUBLE_EQ(checkMgf({}, synthcommon::Truth{}, {}).matchedFraction(), 1.0);
}

}  // namespace
