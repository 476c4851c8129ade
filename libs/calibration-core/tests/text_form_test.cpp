// The transformation text form: the header (offset and bounds rounded, versions 1 to 3), the HPC
// block (one and no coefficient written and read back, the empty block, inconsistent orders), the
// readers of the time-of-flight, ion-trap, FTMS and linear models, damaged texts refused instead of
// read into partly filled records, and every error text.

#include "calibration_test_support.hpp"
#include "decorator_test_support.hpp"
#include "model_test_support.hpp"

#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/serialization/transformation_text.hpp>
#include <calibration-core/transformation/calibration_polynomial_hpc.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_index_bounds_checker.hpp>
#include <calibration-core/transformation/ftms/calibration_transformator_ftms04.hpp>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <limits>
#include <stdexcept>
#include <string>
#include <typeinfo>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using Transformation::CalibrationTransformatorIndexBoundsChecker;

namespace {

// The leading blank matters: headers in these tests may end in a bare digit, and the blank keeps
// that digit and the block's word apart. Order 0 together with a count of 0 is what marks the
// block as empty.
char const* const kEmptyHpc = " V1.0CHPCData  Order 0 vCoeff V1.0VectorDouble 0  c2 0 c0 0 minMass 0 maxMass 0 bUse 0 endCHPCData ";
// Time delay 2000, time base 0.25, then c0 150, c1 400000, c2 0 and the calibration mode 3, the
// same values that tof() sets.
char const* const kTof = "V3.0CTOFCalibrationConstants 2000 0.25 150 400000 0 3 ";
// One message serves several refusals: a bad number in the header, an order that contradicts the
// coefficients, and a record that ends early.
std::string const kDamaged = "qarn::calibration::Transformation::DeserializeFromString: Error in serialization string.";

/// The model of kTof.
ModelPtr tof() {
  // A new model for each call, so an offset set on one in a test does not reach the next.
  ModelPtr t = boost::make_shared<CalibrationTransformatorTOFLinear>(tof1Linear(150.0, 4e5, 0.0, {2000.0, 0.25}));
  // The mode is not among the arguments of tof1Linear here, so it is set afterwards to match the
  // closing 3 of kTof.
  t->SetCalibMode(3);
  return t;
}

// Writes the header alone, without HPC block or records, so that rounding can be checked apart
// from the rest of the text.
std::string header(ICalibrationTransformator const& t) {
  std::ostringstream os;
  Transformation::SerializeAppendDefaultInfos(t, os);
  return os.str();
}

}  // namespace

TEST(TextForm, HeaderRoundsOffsetAndBounds) {
  struct Case {
    double offset;
    char const* written;
  };
  // The expected numbers agree with adding 0.5 and cutting toward zero: 2.5 becomes 3.0 and gives
  // 3, -2.5 becomes -2.0 and gives -2, -0.7 becomes -0.2 and gives 0, not -1. A value too large
  // for a 32-bit int is held at its maximum, and NaN is written as its minimum.
  for (Case const c : {Case{2.5, "3"}, Case{-2.5, "-2"}, Case{-0.7, "0"}, Case{1e300, "2147483647"},
                       Case{std::numeric_limits<double>::quiet_NaN(), "-2147483648"}}) {
    ModelPtr const t = tof();
    t->SetIndexOffset(c.offset);
    // With no bounds checker the flag after the offset is 0 and the bounds are the full range of a
    // 32-bit int.
    EXPECT_EQ(header(*t), std::string("V3.0CCalibrator 1 1 ") + c.written + " 0 -2147483648 2147483647 ") << c.offset;
  }
  // Bounds round like the offset: 9.5 becomes 10.0 and is written as 10, 50000.4 becomes 50000.9
  // and is cut to 50000.
  auto const bounded = boost::make_shared<CalibrationTransformatorIndexBoundsChecker>(tof(), 9.5, 50000.4);
  EXPECT_EQ(header(*bounded), "V3.0CCalibrator 1 1 0 1 10 50000 ");
  // The flag belongs to a checker outermost only.
  auto const hidden = createCalibrationTransformatorHPC(bounded, createCalibrationPolynomialHPC({1e-5}, 0, 0, 100, 2000));
  // The checker still sits inside the HPC decorator, yet its bounds 10 and 50000 do not appear, so
  // they are lost to a reader of this text.
  EXPECT_EQ(header(*hidden), "V3.0CCalibrator 1 1 0 0 -2147483648 2147483647 ");
  // Whole text of a plain model: header, empty HPC block, then the word with its six numbers twice
  // and a closing blank. The reader tests below pass a single copy, which is enough for reading.
  EXPECT_EQ(serializeToString(*tof()), std::string("V3.0CCalibrator 1 1 0 0 -2147483648 2147483647 ") + kEmptyHpc + kTof + kTof + " ");
}

TEST(TextForm, VersionsBoundsAndHpcBlock) {
  // A version 1 header ends after two numbers, the strategy and a second one that must be 1 here.
  // It carries no offset, so the model read from it must report 0.
  ICalibrationTransformatorPtr const v1 = deserializeFromString(std::string("V1.0CCalibrator 1 1 ") + kTof);
  EXPECT_EQ(typeid(*v1), typeid(CalibrationTransformatorTOFLinear));
  EXPECT_EQ(v1->GetIndexOffset(), 0.0);
  EXPECT_TRUE(v1->Equals(*tof()));
  EXPECT_EQ(v1->GetCalibMode(), 3);

  // Version 2 adds four numbers, here offset 7, flag 1 and the bounds 10 and 50000, but still no
  // HPC block. The model's word follows directly.
  ICalibrationTransformatorPtr const v2 = deserializeFromString(std::string("V2.0CCalibrator 1 1 7 1 10 50000 ") + kTof);
  auto const* checker = dynamic_cast<CalibrationTransformatorIndexBoundsChecker const*>(v2.get());
  ASSERT_NE(checker, nullptr);
  // The checker has to be the outermost object, since the cast looks at the returned pointer
  // itself and not at what it wraps.
  EXPECT_EQ(checker->GetLowerIndexBound(), 10.0);
  EXPECT_EQ(checker->GetUpperIndexBound(), 50000.0);
  EXPECT_EQ(v2->GetIndexOffset(), 7.0);
  // The bounds stay in the text even when the flag makes them unused, so the reader still has to
  // pass over them to reach the word. The temporary pointer keeps its object alive until the
  // comparison is done.
  EXPECT_EQ(dynamic_cast<CalibrationTransformatorIndexBoundsChecker const*>(
                deserializeFromString(std::string("V2.0CCalibrator 1 1 7 2 10 50000 ") + kTof).get()),
            nullptr)
      << "bounds apply for flag 1 only";

  // An empty block must not produce a decorator: the result is the bare model, which the failed
  // cast shows.
  ICalibrationTransformatorPtr const plain = deserializeFromString(std::string("V3.0CCalibrator 1 1 0 0 0 0") + kEmptyHpc + kTof);
  EXPECT_EQ(dynamic_cast<ICalibrationTransformatorHPC const*>(plain.get()), nullptr);
  // Order 2 fits the three coefficients. The block has c2 before c0, and the two values differ in
  // sign and size, so a reader that swaps them fails below. A single blank before Order is
  // accepted, although the writer puts two.
  ICalibrationTransformatorPtr const corrected = deserializeFromString(
      std::string("V3.0CCalibrator 1 1 0 0 0 0 V1.0CHPCData Order 2 vCoeff V1.0VectorDouble 3 1e-4 2e-6 -1e-9 c2 -0.25 c0 12.5 "
                  "minMass 100 maxMass 2500 bUse 0 endCHPCData ") +
      kTof);
  auto const* hpc = dynamic_cast<ICalibrationTransformatorHPC const*>(corrected.get());
  ASSERT_NE(hpc, nullptr);
  // bUse 0 only switches the correction off. The decorator and its polynomial are still built, so
  // the coefficients survive reading.
  EXPECT_FALSE(hpc->GetUseHPC());
  ICalibrationPolynomialHPCPtr const polynomial = hpc->GetHPCPolynomial();
  EXPECT_EQ(polynomial->GetPolynomialCoefficients(), (std::vector<double>{1e-4, 2e-6, -1e-9}));
  EXPECT_EQ(polynomial->GetC0(), 12.5) << "c0 read after c2";
  EXPECT_EQ(polynomial->GetC2(), -0.25);
}

// The HPC block's order is the coefficient count - 1 as an unsigned 64-bit number. Whether a
// polynomial is there follows from the coefficients: one coefficient (order 0) is a polynomial, no
// coefficients with the order 2^64 - 1 is an empty polynomial, order 0 without coefficients the
// empty block.
TEST(TextForm, HpcBlockOfOneAndOfNoCoefficient) {
  // Both sizes at the edge are run, because the order is computed as count - 1: 1 - 1 gives 0, and
  // 0 - 1 wraps round to 18446744073709551615.
  for (std::vector<double> const& coefficients : {std::vector<double>{0.002}, std::vector<double>{}}) {
    auto const t = createCalibrationTransformatorHPC(tof(), createCalibrationPolynomialHPC(coefficients, 1.0, 2.0, 100, 2000));
    std::string const text = serializeToString(*t);
    std::string const order = coefficients.empty() ? "18446744073709551615" : "0";
    // The search includes the count behind the order, since order 0 alone would also match the
    // empty block.
    EXPECT_NE(text.find(" V1.0CHPCData  Order " + order + " vCoeff V1.0VectorDouble " + std::to_string(coefficients.size())),
              std::string::npos)
        << text;
    ICalibrationTransformatorPtr const read = deserializeFromString(text);
    auto const* hpc = dynamic_cast<ICalibrationTransformatorHPC const*>(read.get());
    // For no coefficients this is the critical check: the decorator must come back even though the
    // vector is empty, unlike for the empty block.
    ASSERT_NE(hpc, nullptr) << text;
    EXPECT_EQ(hpc->GetHPCPolynomial()->GetPolynomialCoefficients(), coefficients);
    EXPECT_TRUE(read->Equals(*t));

    // The polynomial's own text reads back the same way.
    Transformation::CalibrationPolynomialHPC polynomial;
    std::string own;
    dynamic_cast<ICalibrationSerializationConstants const&>(*t->GetHPCPolynomial()).SerializeToString(own);
    // Reading stops right behind endCHPCData, so the blank that the writer puts there comes back
    // in front of "rest". The text after the line break is dropped.
    EXPECT_EQ(polynomial.DeserializeFromString(own + "rest\nnext line"), " rest") << "the rest of the line behind the block";
    EXPECT_EQ(polynomial.GetPolynomialCoefficients(), coefficients);
    // C0 was set to 1.0 and C2 to 2.0, so an exchange of the two would show here.
    EXPECT_EQ(polynomial.GetC2(), 2.0);
  }
  // An order that does not fit the coefficients is a damaged block.
  EXPECT_EQ(messageOf<std::runtime_error>([] {
              deserializeFromString(std::string("V3.0CCalibrator 1 1 0 0 0 0 V1.0CHPCData Order 5 vCoeff V1.0VectorDouble 2 1 2 c2 0 c0 "
                                                "0 minMass 0 maxMass 0 bUse 1 endCHPCData ") +
                                    kTof);
            }),
            kDamaged);
  // The single 7.0 is a marker: a reader that cleared or replaced the coefficients on the empty
  // block would lose it.
  Transformation::CalibrationPolynomialHPC untouched({7.0}, 0, 0, 0, 0);
  // What remains of the line is the one blank behind endCHPCData.
  EXPECT_EQ(untouched.DeserializeFromString(kEmptyHpc), " ");
  EXPECT_EQ(untouched.GetPolynomialCoefficients(), (std::vector<double>{7.0})) << "the empty block changes nothing";
}

TEST(TextForm, ModelReaders) {
  // Strategy 9 takes either compensation word, then a TOF word.
  auto const compensated = compensatedTOF1(150.0, 4e5, 0.0);
  // The compensated record is written by the code itself and then placed behind hand-written
  // words, so the loop varies nothing but the first word.
  std::string record;
  dynamic_cast<ICalibrationSerializationConstants const&>(*compensated).SerializeToString(record);
  for (char const* word : {"V1.0CTOFTemperatureCompensatedCalibrationConstants", "V1.0CBrennoxCalibrationConstants"}) {
    ICalibrationTransformatorPtr const t =
        deserializeFromString(std::string("V1.0CCalibrator 9 1 ") + word + " V1.0CTOFCalibrationConstants 2000 0.25 " + record);
    EXPECT_EQ(t->GetStrategyID(), 9) << word;
  }
  // FTMS: the sixth number (the physical record's calibration mode) chooses the model.
  ICalibrationTransformatorPtr const ftms =
      deserializeFromString("V1.0CCalibrator 3 1 V2.0CICRCalibrationConstants 0 -35 150000000 0 1001 4 0 100000 900000");
  // The sixth number of the text above is 4, which selects this type. Modes 2, 3, 6, 7 and -1 in
  // the same place are refused in ErrorTexts.
  EXPECT_EQ(typeid(*ftms), typeid(Transformation::CalibrationTransformatorFTMS04));
  EXPECT_EQ(ftms->GetCalibMode(), 4);
  // Only the line of the model's word is read.
  EXPECT_TRUE(deserializeFromString(std::string("V1.0CCalibrator 1 1 ") + kTof + "\ngarbage on the next line")->Equals(*tof()));
}

TEST(TextForm, ErrorTexts) {
  struct Case {
    std::string text;
    std::string message;
  };
  // The short version 1 header brings each text straight to the strategy and the model's word,
  // without offset, bounds or HPC block in between.
  std::string const v1 = "V1.0CCalibrator ";
  // The texts fail at successive stages: version word, header number, strategy, HPC block, model
  // word, FTMS mode. A word is judged by the strategy, so the TOF word that strategy 1 reads is
  // refused under strategy 12. Messages are compared character by character, including the double
  // blank after "or" in the FTMS one.
  Case const cases[] = {
      {"V4.0CCalibrator 1 1 ", "qarn::calibration::Transformation::GetStringVersionNumberOfStringPrefix: Version id not supported."},
      {"", "qarn::calibration::Transformation::GetStringVersionNumberOfStringPrefix: Version id not supported."},
      {v1 + "1 2 " + kTof, kDamaged},
      {v1 + "5 1 " + kTof, "Calibration deserialization failed: unknown calibration strategy: 5"},
      {"V3.0CCalibrator 1 1 0 0 0 0 V1.0CHPCDat Order 0",
       "qarn::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromStringHPC: Hpc Deserialization failed: wrong "
       "version number. Should be 'V1.0CHPCData', but is V1.0CHPCDat"},
      {"V3.0CCalibrator 1 1 0 0 0 0 V1.0CHPCData  Order 0 vCoeff V1.0VectorDouble 0  c2 0 c0 0 minMass 0 maxMass 0 bUse 0 end",
       "qarn::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromStringHPC: Hpc Deserialization failed: suffix "
       "ID. Expected 'endCHPCData', but read 'end'."},
      {v1 + "1 1 V4.0CTOFCalibrationConstants 1 2 3 4 5 6", "Invalid calibration constants prefix 'V4.0CTOFCalibrationConstants'."},
      {v1 + "12 1 V1.0CTOFCalibrationConstants 1 2 3 4 5 6", "Invalid calibration constants prefix 'V1.0CTOFCalibrationConstants'."},
      {v1 + "9 1 V1.0CTOFCalibrationConstants", "Invalid calibration constants prefix 'V1.0CTOFCalibrationConstants'."},
      {v1 + "13 1 V1.0CTOF2CalibrationConstants",
       "Invalid calibration constants prefix (expected 'V1.0CTOF2TemperatureCompensatedCalibrationConstants', but read "
       "V1.0CTOF2CalibrationConstants)"},
      {v1 + "2 1 V4.0CHalveryCalibrationConstants",
       "qarn::calibration::DeserializeFromStringHalvery: Calibration deserialization failed: invalid calibration constants prefix "
       "string. Expected one of 'V1.0CHalveryCalibrationConstants','V2.0CHalveryCalibrationConstants',"
       "'V3.0CHalveryCalibrationConstants', but read 'V4.0CHalveryCalibrationConstants'."},
      {v1 + "3 1 ICR",
       "DeserializeFromStringFTMS: Calibration deserialization failed: invalid calibration constants prefix string. Expected "
       "'V1.0CICRCalibrationConstants', 'V2.0CICRCalibrationConstants', or  'V3.0CICRCalibrationConstants', but found 'ICR'."},
      {v1 + "3 1 V3.0CICRCalibrationConstants 0 -35 1.5e8 0 1001 2 0 1e5 9e5", "DeserializeFromStringFTMS: mode 2 not supported."},
      {v1 + "3 1 V3.0CICRCalibrationConstants 0 -35 1.5e8 0 1001 3 0 1e5 9e5", "DeserializeFromStringFTMS: mode 3 or 6 not supported."},
      {v1 + "3 1 V3.0CICRCalibrationConstants 0 -35 1.5e8 0 1001 6 0 1e5 9e5", "DeserializeFromStringFTMS: mode 3 or 6 not supported."},
      {v1 + "3 1 V3.0CICRCalibrationConstants 0 -35 1.5e8 0 1001 7 0 1e5 9e5", "DeserializeFromStringFTMS: unknown FTMS operation mode: 7"},
      {v1 + "3 1 V3.0CICRCalibrationConstants 0 -35 1.5e8 0 1001 -1 0 1e5 9e5",
       "DeserializeFromStringFTMS: unknown FTMS operation mode: -1"},
      {v1 + "4 1 Linear",
       "qarn::calibration::DeserializeFromStringLinear: Calibration deserialization failed: invalid calibration constants prefix "
       "string: Expected one of 'V1.0CLinearCalibrationConstants', 'V2.0CLinearCalibrationConstants', "
       "'V3.0CLinearCalibrationConstants', but read 'Linear'."},
  };
  for (Case const& c : cases) {
    // Caught by hand instead of through messageOf, because the exception object is also needed for
    // the stack trace check, and the cases need not share one exception type.
    try {
      deserializeFromString(c.text);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no exception for " << c.text;
    } catch (std::exception const& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
      EXPECT_TRUE(hasStackTrace(e)) << c.text;
    }
  }
}

// A text whose records cannot be read completely is refused; it used to give a transformation
// built from the values read before the damage, with zeros for the rest.
TEST(TextForm, DamagedRecordsAreRefused) {
  std::string const v1 = "V1.0CCalibrator ";
  // The damage differs: a word in place of a number, a record cut short, or a line break after
  // 2000 that leaves the other five numbers on a line that is not read. In the version 2 text the
  // upper bound is missing, so the reader meets the TOF word where a number belongs. The last text
  // has "one" for the second header number.
  for (std::string const& text : {v1 + "1 1 V3.0CTOFCalibrationConstants 2000 0.25 150 abc 0 3",
                                  v1 + "1 1 V3.0CTOFCalibrationConstants 2000 0.25 150",
                                  v1 + "1 1 V3.0CTOFCalibrationConstants 2000\n0.25 150 400000 0 3",
                                  v1 + "12 1 V1.0CTOF2CalibrationConstants 2000 0.25 150 400000 0 0",
                                  v1 + "2 1 V3.0CHalveryCalibrationConstants 0.5 0.01",
                                  v1 + "4 1 V3.0CLinearCalibrationConstants 3",
                                  v1 + "3 1 V3.0CICRCalibrationConstants 0 -35 1.5e8 0 1001 0 0 1e5",
                                  "V2.0CCalibrator 1 1 0 1 10 " + std::string(kTof),
                                  "V2.0CCalibrator 1 one " + std::string(kTof)}) {
    EXPECT_EQ(messageOf<std::runtime_error>([&] { deserializeFromString(text); }), kDamaged) << text;
  }
}

TEST(TextForm, WriterErrors) {
  // The fake wraps a model that could be written, but does not itself offer the serialization
  // interface, and the writer looks only at the object it is given.
  ForwardingFake const fake(tof());
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { serializeToString(fake); }),
            "Cannot serialize transformator (is not of type ICalibrationSerializationTransformators).");
  // Here the outer decorator can be written and the model inside cannot, so the error arises one
  // level deeper and has its own message.
  auto const hpc = createCalibrationTransformatorHPC(boost::make_shared<ForwardingFake>(tof()),
                                                     createCalibrationPolynomialHPC({1e-5}, 0, 0, 100, 2000));
  std::string text = "kept";
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { Transformation::SerializeTransformatorTemplate(*hpc, text); }),
            "remaining transformer does not offer serialization interface");
  // A failed write leaves the caller's string as it was, with no half-written header appended.
  EXPECT_EQ(text, "kept");

  // Both failing calls below share this stream, so the single check at the end covers the two of
  // them.
  std::ostringstream os;
  // The twelve tabs are part of the message. The next message spells the same function's signature
  // differently, so the two cannot share a constant.
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { Transformation::SerializePraefixAndConstants(fake, os); }),
            "qarn::calibration::Transformation::SerializePraefixAndConstants(ICalibrationTransformatorPtr transformer, "
            "std::ostringstream &  os):\n" +
                std::string(12, '\t') + "transformator does not offer ICalibrationSerializationTransformatorsPtr");
  // The transformator passes the interface check this time, and it is the functional constants
  // inside it that cannot be written.
  CalibrationTransformatorTOFLinear const unwritable(boost::make_shared<UnwritableTOF1Constants>(150.0, 4e5, 0.0),
                                                     physical({2000.0, 0.25}));
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { Transformation::SerializePraefixAndConstants(unwritable, os); }),
            "qarn::calibration::Transformation::SerializePraefixAndConstants( qarn::calibration::ICalibrationTransformatorPtr "
            "transformer, std::ostringstream &  os ):\n" +
                std::string(12, '\t') + "transformator does not hold valid physical and functional constants");
  // Not even the model's word may be in the stream, since a prefix without its numbers would be a
  // damaged record.
  EXPECT_EQ(os.str(), "");
}
