// The temperature-compensated time-of-flight records of both generations and their common
// interface: compensation modes, conversion constructors, one-sided equality and the text forms.

#include "calibration_test_support.hpp"

#include "constants/tof/calibration_constants_functional_tof1.hpp"
#include "constants/tof/calibration_constants_functional_tof1_temperature_compensation.hpp"
#include "constants/tof2/calibration_constants_functional_tof2.hpp"
#include "constants/tof2/calibration_constants_functional_tof2_temperature_compensation.hpp"

#include <calibration-core/interfaces/clone.hpp>

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

using namespace qarn::calibration;
using namespace qarn::calibration::Constants;
using qarn::calibration::test::messageOf;
using TC = ICalibrationConstantsFunctionalTemperatureCompensation;
using V = std::vector<double>;

namespace {

using TCPtr = boost::shared_ptr<TC>;

// Both helpers return the common interface, so a test has to cast to reach the generation's own
// coefficients or the text functions.
TCPtr tof1tc(double c0, double c1, double c2, V t, V f, int mode) {
  return boost::make_shared<CalibrationConstantsFunctionalTOF1TemperatureCompensation>(c0, c1, c2, t, f, mode);
}
TCPtr tof2tc(double c0, double c1, double c2, double c3, double dm, V t, V f, int mode) {
  return boost::make_shared<CalibrationConstantsFunctionalTOF2TemperatureCompensation>(c0, c1, c2, c3, dm, t, f, mode);
}

/// A temperature-compensation record of neither time-of-flight generation.
class ForeignCompensation : public virtual TC {
public:
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<ForeignCompensation>(*this); }
  int GetCalibMode() const override { return 0; }
  void SetCalibMode(int const&) override {}
  bool Equals(ICalibrationConstantsFunctionalPtr const&) const override { return false; }
  // The value differs from 9 and 13, the strategies of the two real records.
  int GetStrategyID() const override { return 4; }
  void AssimilateIndexOffset(double) override {}
  std::string ToString() const override { return {}; }
  V GetTemperatures() const override { return {}; }
  void SetTemperatures(V const&) override {}
  V GetCorrectionFactors() const override { return {}; }
  void SetCorrectionFactors(V const&) override {}
  bool IsTemperatureCompensated() const override { return false; }
  int GetCompensationMode() const override { return 2; }
  void SetCompensationMode(int) override {}
};

// The tests that hold for both generations loop over this description. It carries a function
// instead of a finished record, so one test's changes to a record cannot reach another.
struct Family {
  char const* name;
  int strategy;
  std::function<TCPtr()> makeDefault;
};

// The order matters to the text test, which picks entry 0 for strategy 9 and entry 1 otherwise.
std::vector<Family> families() {
  return {{"TOF1", 9, [] { return boost::make_shared<CalibrationConstantsFunctionalTOF1TemperatureCompensation>(); }},
          {"TOF2", 13, [] { return boost::make_shared<CalibrationConstantsFunctionalTOF2TemperatureCompensation>(); }}};
}

// The record is cast to its serialization interface and written to a string that starts empty, so
// the result holds this record's text alone.
std::string text(TCPtr const& r) {
  std::string s;
  boost::dynamic_pointer_cast<ICalibrationSerializationConstants>(r)->SerializeToString(s);
  return s;
}

}  // namespace

TEST(CompensationMode, FromIntAcceptsZeroToThree) {
  // The accepted int comes back unchanged. The list below takes the neighbours of the range, -1
  // and 4, and both ends of int.
  for (int mode : {0, 1, 2, 3}) EXPECT_EQ(TC::compensationModeFromInt(mode), mode);
  for (int mode : {-1, 4, 7, INT_MIN, INT_MAX}) {
    EXPECT_EQ(messageOf<std::runtime_error>([&] { TC::compensationModeFromInt(mode); }),
              "ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt: No such compensation mode: " +
                  std::to_string(mode));
  }
}

TEST(CompensationMode, CompensatedExactlyForOneAndThree) {
  for (Family const& family : families()) {
    SCOPED_TRACE(family.name);
    TCPtr r = family.makeDefault();
    // Odd values such as -3, -1, 5, 7 and 11 are included because a test of the lowest bit alone
    // would agree for 0 to 3 and wrongly accept these.
    for (int mode : {INT_MIN, -3, -1, 0, 1, 2, 3, 4, 5, 7, 11, INT_MAX}) {
      // The setter does not check the range as compensationModeFromInt does. An unknown mode is
      // kept and counts as not compensated.
      r->SetCompensationMode(mode);
      EXPECT_EQ(r->GetCompensationMode(), mode) << "any int is stored";
      EXPECT_EQ(r->IsTemperatureCompensated(), mode == 1 || mode == 3) << mode;
      std::string const written = text(r);
      // The text ends in the flag and a space, so its last two characters are the flag's field. It
      // is derived from the mode when writing and so must agree with IsTemperatureCompensated.
      EXPECT_EQ(written.substr(written.size() - 2), mode == 1 || mode == 3 ? "1 " : "0 ") << "the text's last field";
    }
  }
}

TEST(TemperatureCompensatedConstants, DefaultsAndSetters) {
  for (Family const& family : families()) {
    SCOPED_TRACE(family.name);
    TCPtr r = family.makeDefault();
    EXPECT_EQ(r->GetStrategyID(), family.strategy);
    // A default record is in reference mode although it has no temperatures yet.
    EXPECT_EQ(r->GetCompensationMode(), 2);
    EXPECT_FALSE(r->IsTemperatureCompensated());
    EXPECT_TRUE(r->GetTemperatures().empty());
    EXPECT_TRUE(r->GetCorrectionFactors().empty());
    EXPECT_EQ(r->GetCalibMode(), -1);
    // The calibration mode -1 corresponds to a linear coefficient a1 of 1.
    EXPECT_EQ(boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalComputationLinear>(r)->GetA1(), 1.0);

    // The order of the calls is the point here: the mode is set first, then the factors, which
    // leave it alone, then the temperatures, which reset it to 2. Code that wants a compensated
    // record must therefore set the mode last.
    for (int compensated : {1, 3}) {
      r->SetCompensationMode(compensated);
      r->SetCorrectionFactors({4.0});
      EXPECT_EQ(r->GetCompensationMode(), compensated) << "factors leave the mode";
      r->SetTemperatures({20.0, 21.0});
      EXPECT_EQ(r->GetCompensationMode(), 2) << "new temperatures are reference temperatures";
      EXPECT_FALSE(r->IsTemperatureCompensated());
    }
    r->SetCompensationMode(1);
    // The values do not change, yet the mode does. The reset follows from the call itself and not
    // from a comparison of old and new temperatures.
    r->SetTemperatures(r->GetTemperatures());
    EXPECT_EQ(r->GetCompensationMode(), 2) << "also when the vector is the record's own";

    // Getters hand out copies.
    r->GetTemperatures().push_back(99.0);
    EXPECT_EQ(r->GetTemperatures(), (V{20.0, 21.0}));
    r->AssimilateIndexOffset(5.0);
    // The clone is taken after the offset was assimilated, so the two are compared in the same
    // state.
    EXPECT_TRUE(r->Equals(TCPtr(clone(r).release())));
  }
}

TEST(TemperatureCompensatedConstants, ConversionConstructors) {
  TCPtr const source1 = tof1tc(1.5, 5e11, 3e-6, {30.0, 31.0}, {2.0, -1.0}, 3);
  // The calibration mode is not a constructor argument, so it is set afterwards. A value other
  // than the default -1 shows that the conversion carries it over.
  boost::dynamic_pointer_cast<ICalibrationConstantsFunctional>(source1)->SetCalibMode(7);

  // From first-generation constants: c0, c1, c2 unconverted, c3 and dm 0.
  CalibrationConstantsFunctionalTOF2TemperatureCompensation const from1(source1);
  EXPECT_EQ(from1.GetC0(), 1.5);
  EXPECT_EQ(from1.GetC1(), 5e11);
  EXPECT_EQ(from1.GetC2(), 3e-6);
  EXPECT_EQ(from1.GetC3(), 0.0);
  EXPECT_EQ(from1.GetDM(), 0.0);
  EXPECT_EQ(from1.GetCalibMode(), 7);
  EXPECT_EQ(from1.GetTemperatures(), (V{30.0, 31.0}));
  EXPECT_EQ(from1.GetCorrectionFactors(), (V{2.0, -1.0}));
  EXPECT_EQ(from1.GetCompensationMode(), 3);
  EXPECT_EQ(from1.GetStrategyID(), 13);

  TCPtr const source2 = tof2tc(1, 2, 3, 4, 5, {25.0}, {1.0}, 0);
  CalibrationConstantsFunctionalTOF2TemperatureCompensation const from2(source2);
  // Second-generation equality covers the factors too, so this one check spans coefficients,
  // temperatures, factors and mode.
  EXPECT_TRUE(from2.Equals(source2));

  // The first-generation record takes a record of its own class as plain TOF1 values: its text
  // holds the TOF1 values and the compensation data once.
  CalibrationConstantsFunctionalTOF1TemperatureCompensation const copy1(source1);
  EXPECT_TRUE(copy1.Equals(source1));
  std::string copyText;
  copy1.SerializeToString(copyText);
  // First-generation equality ignores the factors, so the Equals check alone would miss a lost
  // factor. The comparison of the texts closes that gap.
  EXPECT_EQ(copyText, text(source1));
  EXPECT_EQ(copy1.ToString(), boost::dynamic_pointer_cast<ICalibrationConstantsFunctional>(source1)->ToString());

  std::string const tof2Message =
      "CalibrationConstantsFunctionalTOF2TemperatureCompensation::CalibrationConstantsFunctionalTOF2TemperatureCompensation(("
      "ICalibrationConstantsFunctionalTemperatureCompensationPtr tempCompConsts): tempCompConsts is not of type "
      "ICalibrationConstantsFunctionalTOF2 or ICalibrationConstantsFunctionalTOF1.";
  std::string const tof1Message =
      "qarn::calibration::Transformation::CalibrationConstantsFunctionalTOF1TemperatureCompensation::"
      "CalibrationConstantsFunctionalTOF1TemperatureCompensation: tempCompConsts is not of type "
      "ICalibrationConstantsFunctionalTOF1";
  TCPtr const foreign = boost::make_shared<ForeignCompensation>();
  // An empty pointer and a record of another kind fail in the same way: the cast to a coefficient
  // interface gives null for both, so they share one message.
  for (TCPtr const& bad : {TCPtr(), foreign}) {
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { CalibrationConstantsFunctionalTOF2TemperatureCompensation r(bad); }),
              tof2Message);
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { CalibrationConstantsFunctionalTOF1TemperatureCompensation r(bad); }),
              tof1Message);
  }
  // The reverse direction is refused. A first-generation record has no place for c3 and dm, so a
  // second-generation source is rejected instead of being cut short.
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { CalibrationConstantsFunctionalTOF1TemperatureCompensation r(source2); }),
            tof1Message);
}

TEST(TemperatureCompensatedConstants, FirstGenerationEquality) {
  V const t{25.5, 26.0};
  TCPtr const self = tof1tc(1, 5e11, 2, t, {2.0, 3.0}, 1);
  struct Case {
    char const* name;
    ICalibrationConstantsFunctionalPtr other;
    bool equal;
  };
  // The first two rows fix what this equality tolerates. Factors are not compared, neither their
  // values nor their number. c1 may differ by rounding: near 5e11 one ulp is 2^-14, about 6e-5.
  // Temperatures, their count, the mode and c2 do count, and so does the type, since a plain or
  // second-generation record with the same values is unequal.
  std::vector<Case> const cases{
      {"differs only in factors", tof1tc(1, 5e11, 2, t, {9.0}, 1), true},
      {"c1 one ulp off", tof1tc(1, std::nextafter(5e11, 0.0), 2, t, {}, 1), true},
      {"one temperature differs", tof1tc(1, 5e11, 2, {25.5, 26.5}, {2.0, 3.0}, 1), false},
      {"one temperature fewer", tof1tc(1, 5e11, 2, {25.5}, {2.0, 3.0}, 1), false},
      {"mode differs", tof1tc(1, 5e11, 2, t, {2.0, 3.0}, 3), false},
      {"c2 differs", tof1tc(1, 5e11, 2.5, t, {2.0, 3.0}, 1), false},
      {"plain TOF1 with the same values", boost::make_shared<CalibrationConstantsFunctionalTOF1>(1, 5e11, 2), false},
      {"second generation, same values", tof2tc(1, 5e11, 2, 0, 0, t, {2.0, 3.0}, 1), false},
      {"empty", nullptr, false},
  };
  for (Case const& c : cases) EXPECT_EQ(self->Equals(c.other), c.equal) << c.name;

  // The record is compared with itself, so an early return for identical pointers would break this
  // expectation.
  TCPtr const withNaN = tof1tc(1, 5e11, 2, {std::numeric_limits<double>::quiet_NaN()}, {}, 1);
  EXPECT_FALSE(withNaN->Equals(withNaN)) << "a NaN temperature equals nothing";
}

TEST(TemperatureCompensatedConstants, SecondGenerationEquality) {
  V const t{30.5, 31.25};
  V const f{2.0, -1.5};
  TCPtr const self = tof2tc(1, 5e11, 2, 3, 4, t, f, 3);
  struct Case {
    char const* name;
    ICalibrationConstantsFunctionalPtr other;
    bool equal;
  };
  // In contrast to the first generation, the factors count here: -1.0 instead of -1.5 makes the
  // records unequal. The coefficients are still compared with a tolerance, since one ulp at dm =
  // 4, about 9e-16, is accepted and a difference of 0.5 is not.
  std::vector<Case> const cases{
      {"copy", tof2tc(1, 5e11, 2, 3, 4, t, f, 3), true},
      {"dm one ulp off", tof2tc(1, 5e11, 2, 3, std::nextafter(4.0, 5.0), t, f, 3), true},
      {"one temperature differs", tof2tc(1, 5e11, 2, 3, 4, {30.5, 31.0}, f, 3), false},
      {"one factor differs", tof2tc(1, 5e11, 2, 3, 4, t, {2.0, -1.0}, 3), false},
      {"mode differs", tof2tc(1, 5e11, 2, 3, 4, t, f, 1), false},
      {"dm differs", tof2tc(1, 5e11, 2, 3, 4.5, t, f, 3), false},
      {"plain TOF2 with the same values", boost::make_shared<CalibrationConstantsFunctionalTOF2>(1, 5e11, 2, 3, 4), false},
      {"first generation", tof1tc(1, 5e11, 2, t, f, 3), false},
      {"empty", nullptr, false},
  };
  for (Case const& c : cases) EXPECT_EQ(self->Equals(c.other), c.equal) << c.name;
}

TEST(TemperatureCompensatedConstants, TextForms) {
  struct Case {
    char const* name;
    TCPtr record;
    char const* text;
    char const* rest;  // what the reader leaves of the text followed by "more words" and a second line
  };
  // A text holds the coefficients, calibration mode, compensation mode, three vectors and four
  // closing fields. The first vector has one zero per temperature; the temperatures and factors
  // follow. In these records the closing fields are c0, 1e12 / c1, c2 and the compensated flag.
  // For c1 = 5e11 that gives 0, 2, 0.1 and 1. The value 0.1 is written with 18 significant digits,
  // enough to read the same double back.
  std::vector<Case> const cases{
      {"TOF1 compensated with one temperature", tof1tc(0, 1e12, 0, {25.5}, {2.0}, 1),
       "0 1000000000000 0 -1 1 V1.0VectorDouble 1 0 V1.0VectorDouble 1 25.5 V1.0VectorDouble 1 2 0 1 0 1 ",
       " 0 1 0 1 more words"},
      {"TOF2 compensated with two temperatures", tof2tc(0, 5e11, 0.1, 0, 0, {30.5, 31.25}, {2.0, -1.5}, 3),
       "0 500000000000 0.100000000000000006 0 0 -1 3 V1.0VectorDouble 2 0 0 V1.0VectorDouble 2 30.5 31.25 "
       "V1.0VectorDouble 2 2 -1.5 0 2 0.100000000000000006 1 ",
       " 0 2 0.100000000000000006 1 more words"},
      {"TOF2 reference record without temperatures", tof2tc(1, 1e12, 0, 0, 0, {}, {}, 2),
       "1 1000000000000 0 0 0 -1 2 V1.0VectorDouble 0 V1.0VectorDouble 0 V1.0VectorDouble 0 1 1 0 0 ",
       " 1 1 0 0 more words"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(c.record), c.text);

    // Reading starts from a default record of the same generation, so the values compared below
    // must come from the text.
    TCPtr const back = c.record->GetStrategyID() == 9 ? families()[0].makeDefault() : families()[1].makeDefault();
    auto reader = boost::dynamic_pointer_cast<ICalibrationDeserializationConstants>(back);
    ConstantsReadResult const r = reader->DeserializeFromStringChecked(std::string(c.text) + "more words\nnext line");
    EXPECT_TRUE(r.complete);
    // The reader stops after the factor vector. The four closing fields are not consumed but stay
    // at the front of the rest, with their leading space. The rest ends at the line break, so the
    // second line is not part of it.
    EXPECT_EQ(r.rest, c.rest);
    EXPECT_TRUE(back->Equals(c.record));
    // Writing the record again also checks the first generation's factors, which Equals does not
    // compare.
    EXPECT_EQ(text(back), c.text);
  }
}

TEST(TemperatureCompensatedConstants, ReaderRestAndDiscardedFirstVector) {
  CalibrationConstantsFunctionalTOF2TemperatureCompensation r;
  // The numbers are c0 to c3 as 1 to 4, dm as 5, the calibration mode 6 and the compensation mode
  // 3.
  std::string const head = "1 2 3 4 5 6 3 ";
  std::string const vectors = "V1.0VectorDouble 2 30 31 V1.0VectorDouble 2 2 -1.5";
  // The first vector holds 5 and 6 instead of the zeros a writer puts there, so it would be
  // noticed if it ended up as temperatures or factors.
  ConstantsReadResult res = r.DeserializeFromStringChecked(head + "V1.0VectorDouble 2 5 6 " + vectors + " 1 2 3 1 tail\nnext");
  EXPECT_TRUE(res.complete);
  EXPECT_EQ(res.rest, " 1 2 3 1 tail");
  EXPECT_EQ(r.GetTemperatures(), (V{30, 31}));
  EXPECT_EQ(r.GetCorrectionFactors(), (V{2, -1.5}));
  // The mode 3 from the text survives although the temperatures are read after it. Reading must
  // not leave the record in the reference mode that SetTemperatures sets.
  EXPECT_EQ(r.GetCompensationMode(), 3);
  EXPECT_EQ(r.GetCalibMode(), 6);

  CalibrationConstantsFunctionalTOF2TemperatureCompensation zeros;
  zeros.DeserializeFromString(head + "V1.0VectorDouble 2 0 0 " + vectors);
  EXPECT_TRUE(zeros.Equals(boost::make_shared<CalibrationConstantsFunctionalTOF2TemperatureCompensation>(r)))
      << "the values of the first vector do not matter";

  CalibrationConstantsFunctionalTOF1TemperatureCompensation first;
  // The closing fields are absent here. Since they are not needed to restore the record, the read
  // is still complete and the rest is empty. The calibration mode is 4 and the compensation mode
  // 1.
  res = first.DeserializeFromStringChecked("1 2 3 4 1 V1.0VectorDouble 1 0 V1.0VectorDouble 1 25.5 V1.0VectorDouble 1 2");
  EXPECT_TRUE(res.complete);
  EXPECT_EQ(res.rest, "");
  EXPECT_EQ(first.GetTemperatures(), V{25.5});
  EXPECT_TRUE(first.IsTemperatureCompensated());
}

TEST(TemperatureCompensatedConstants, DamagedTextIsReportedOrRefused) {
  for (Family const& family : families()) {
    SCOPED_TRACE(family.name);
    // The first generation has four numbers before the compensation mode, the second has six,
    // because c3 and dm come in between.
    std::string const values = family.strategy == 9 ? "1 2 3 4 " : "1 2 3 4 5 6 ";
    // A new record is made per call, so what a failed read leaves behind cannot influence the next
    // case.
    auto reader = [&] { return boost::dynamic_pointer_cast<ICalibrationDeserializationConstants>(family.makeDefault()); };

    // The three vectors missing: no word where a vector should begin.
    EXPECT_EQ(messageOf<std::runtime_error>([&] { reader()->DeserializeFromString(values + "3 "); }),
              "vector deserialization");
    // A damaged vector either reports the read incomplete or, when the damage leaves the stream
    // unable to give the next vector's first word, refuses the text.
    struct Case {
      char const* name;
      std::string tail;
      bool throws;
    };
    // The place of the damage decides the outcome. In the first two rows it lies in the last
    // vector, after which no further vector is needed, so the read ends as incomplete. In the
    // other two a number fails earlier, at x25 or at the mode x. The failed stream then yields no
    // first word for the following vector, and the reader throws.
    std::vector<Case> const damaged{
        {"last factor missing", "1 V1.0VectorDouble 1 0 V1.0VectorDouble 1 25 V1.0VectorDouble 2 2 .", false},
        {"factor is no number", "1 V1.0VectorDouble 1 0 V1.0VectorDouble 1 25 x2", false},
        {"temperature is no number", "1 V1.0VectorDouble 1 0 V1.0VectorDouble 1 x25 V1.0VectorDouble 1 2", true},
        {"mode is no number", "x 0 25 2", true},
    };
    for (Case const& c : damaged) {
      ConstantsReadResult r;
      // The flag starts as true, so a row that does not throw passes only when the reader itself
      // reports false. In a row that throws, the assignment does not happen and the flag is not
      // judged.
      r.complete = true;
      std::string const message = messageOf<std::exception>([&] { r = reader()->DeserializeFromStringChecked(values + c.tail); });
      EXPECT_EQ(message, c.throws ? "vector deserialization" : "<no exception>") << c.name;
      EXPECT_FALSE(!c.throws && r.complete) << c.name;
    }
    // A damaged constants part is reported even when what follows reads.
    ConstantsReadResult const r = reader()->DeserializeFromStringChecked(
        "1 x 3 4 5 6 7 1 V1.0VectorDouble 1 0 V1.0VectorDouble 1 25 V1.0VectorDouble 1 2");
    EXPECT_FALSE(r.complete);
  }
}

TEST(TemperatureCompensatedConstants, DebugTexts) {
  // The two generations format differently, and the full comparison holds them to it. The first
  // writes c1 as 1e+12 and puts a comma after the compensation mode. The second writes
  // 1000000000000, has no comma there and labels the shift c4.
  EXPECT_EQ(boost::dynamic_pointer_cast<ICalibrationConstantsFunctional>(tof1tc(0, 1e12, 0, {25.5, 26}, {2}, 1))->ToString(),
            "\tCalibrationConstantsFunctionalTOF1[ c0 = 0, c1 = 1e+12, c2 = 0, calibMode = -1 (corresponding to a1 = 1)] \n"
            "\tCalibrationConstantsFunctionalTOF1TemperatureCompensation[ compensation mode = 1, temperatures: (25.5, 26), "
            "correction factors: (2)] \n");
  // The factor 1/3 appears as 0.333333, with six digits, so this form is for reading by people and
  // cannot restore a record as the serialized text can. Empty temperatures are written as ().
  EXPECT_EQ(boost::dynamic_pointer_cast<ICalibrationConstantsFunctional>(tof2tc(0, 1e12, 0, 0, 0, {}, {1.0 / 3}, 2))->ToString(),
            "\tCalibrationConstantsFunctionalTOF2[ c0 = 0, c1 = 1000000000000, c2 = 0, c3 = 0, c4 = 0, calibMode = -1] \n"
            "\tCalibrationConstantsFunctionalTOF2TemperatureCompensation[ compensation mode = 2 temperatures: (), "
            "correction factors: (0.333333)] \n");
}
