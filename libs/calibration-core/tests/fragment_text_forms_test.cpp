// The text forms of the fragment models: what the PSD, ZELT1 and ZELT2 writers append, the readers
// of every version the form knows (PSD 1 to 3, ZELT1 1.0 to 3.0, ZELT2), their checkpoints and
// error texts, and the bound on ZELT2's parent count.

#include "calibration_test_support.hpp"
#include "decorator_test_support.hpp"
#include "model_test_support.hpp"

#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/serialization/transformation_text.hpp>
#include <calibration-core/transformation/psd/calibration_transformator_psd.hpp>
#include <calibration-core/transformation/zelt/calibration_transformator_zelt1.hpp>
#include <calibration-core/transformation/zelt/calibration_transformator_zelt2.hpp>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using namespace qarn::calibration::Transformation;

namespace {

// The words that base() contributes to a data part. 150, 400000 and 0 are the arguments base()
// passes and the closing 3 is the calibration mode it sets, so the two have to change together.
// The trailing space is needed because the tests append the next word directly.
std::string const kBase = "V3.0CTOFCalibrationConstants 2000 0.25 150 400000 0 3 ";
// The strategy number stands at index 16, behind the 15 characters of the version word and one
// space, and text() relies on that position.
std::string const kHeader =
    "V3.0CCalibrator 1 1 0 0 -2147483648 2147483647  V1.0CHPCData  Order 0 vCoeff V1.0VectorDouble 0  c2 0 c0 0 minMass 0 "
    "maxMass 0 bUse 0 endCHPCData ";

// Builds a new object on each call, so a transformator under test and the expected one it is
// compared with do not share a base.
ICalibrationTransformatorPtr base() {
  ICalibrationTransformatorPtr t = boost::make_shared<CalibrationTransformatorTOFLinear>(tof1Linear(150.0, 4e5, 0.0, instrumentGrid()));
  t->SetCalibMode(3);
  return t;
}

/// A text of strategy `strategy` with the data part given.
std::string text(int strategy, std::string const& data) {
  std::string t = kHeader + data;
  // Replaces one digit by as many as the strategy needs: text(10, ...) starts "V3.0CCalibrator 10
  // 1" and the rest of the header moves one place to the right. If the header's first word changed
  // length, this would overwrite another character without any error.
  t.replace(16, 1, std::to_string(strategy));
  return t;
}

// The writer appends to its argument, so starting from an empty string leaves just the data part.
// The reference cast throws std::bad_cast when t lacks the serialization interface, so a wrong
// type fails the test instead of yielding an empty text.
std::string dataOf(ICalibrationTransformator const& t) {
  std::string data;
  dynamic_cast<ICalibrationSerializationTransformators const&>(t).SerializeDataToString(data);
  return data;
}

}  // namespace

// Pins the written text, reads it back, then feeds hand-written older layouts and broken texts to
// the reader. Writing the read object a second time and comparing the texts also catches
// differences that Equals might let pass.
TEST(PsdText, DataTextAndItsReaders) {
  CalibrationTransformatorPSD t(base(), createCalibrationPolynomialPSDFAST({0.5, 0.25}, {1.0, 0.0}, 2000.0, 1.0, 900.0, 1000.0, 0, 200000));
  t.SetCalibMode(5);
  // After the base come mode 2, the six numbers given to the factory (2000 to 200000), four lists
  // that each start with their length, and calibration mode 5. The third and fourth lists are the
  // factory's {0.5, 0.25} and {1, 0}; an empty list is written as length 0. The data part holds
  // this block twice in a row.
  std::string const block =
      "V3.0CPSDCalibrationConstants " + kBase +
      "2 2000 1 900 1000 0 200000 V1.0VectorDouble 2 0.450449999999999962 0.237407995337141048 V1.0VectorDouble 0 V1.0VectorDouble "
      "2 0.5 0.25 V1.0VectorDouble 2 1 0 5 ";
  EXPECT_EQ(dataOf(t), block + block);
  std::string const written = serializeToString(t);
  // rfind with start position 0 can match at index 0 and nowhere else, which makes it a test for a
  // prefix.
  EXPECT_EQ(written.rfind("V3.0CCalibrator 6 1 ", 0), 0u) << "the header names the PSD strategy";
  ICalibrationTransformatorPtr const read = deserializeFromString(written);
  EXPECT_TRUE(read->Equals(t));
  EXPECT_EQ(dynamic_cast<ICalibrationTransformatorPSD const&>(*read).GetPSDMode(), 2);
  // The calibration mode the block ends with is restored, so the form round-trips.
  EXPECT_NE(read->ToString().find("calibMode = 5"), std::string::npos) << read->ToString();
  EXPECT_EQ(serializeToString(*read), written);

  // The older layouts with their extra fields after the four lists.
  std::string const values = kBase + "2 2000 1 900 1000 0 200000 V1.0VectorDouble 0 V1.0VectorDouble 0 V1.0VectorDouble 2 0.5 0.25 "
                                     "V1.0VectorDouble 2 1 0 ";
  // Version 1.0 has three more words after the lists; with just "7 1" the reader reports a missing
  // int, as a case below shows. The first list is empty here although the writer fills it, and the
  // result still equals t, so reading does not depend on those values.
  EXPECT_TRUE(deserializeFromString(text(6, "V1.0CPSDCalibrationConstants " + values + "7 1 9"))->Equals(t));
  // The extra words of version 2.0 are 7, a list of length 1 holding 3, the doubles 4.5 and 5.5,
  // then 0 and 9.
  EXPECT_TRUE(deserializeFromString(text(6, "V2.0CPSDCalibrationConstants " + values + "7 V1.0VectorDouble 1 3 4.5 5.5 0 9"))->Equals(t));

  struct Case {
    std::string data;
    std::string message;
  };
  // The word after kBase selects the kind of polynomial: 2 is read on, 1 is refused as classic and
  // 3 as unknown. The last entry gets as far as the fourth list, where x stands in place of a
  // number, and so ends in the general text error rather than a PSD message.
  Case const cases[] = {
      {"V1.0CPSDCalibrationConstants " + values,
       "DeserializeFromStringPSD: Unexpected calibration extension block, ignoring. Was data written with newer software?"},
      {"V1.0CPSDCalibrationConstants " + values + "7 1",
       "DeserializeFromStringPSD: Invalid calibration string, ignoring. Was data written with newer software? Expected an int value "
       "here..."},
      {"V2.0CPSDCalibrationConstants " + values + "7 V1.0VectorDouble 0 4.5 5.5 0",
       "DeserializeFromStringPSD: Invalid calibration string, ignoring. Was data written with newer software? Expected an int value "
       "here..."},
      {"V3.0CPSDCalibrationConstants " + kBase + "1 2000 1 900 1000 0 200000 V1.0VectorDouble 0 V1.0VectorDouble 0 V1.0VectorDouble "
                                                 "0 V1.0VectorDouble 0",
       "DeserializeFromStringPSD: psd classic mode is no longer supported."},
      {"V3.0CPSDCalibrationConstants " + kBase + "3 2000 1 900 1000 0 200000 V1.0VectorDouble 0 V1.0VectorDouble 0 V1.0VectorDouble "
                                                 "0 V1.0VectorDouble 0",
       "DeserializeFromStringPSD: Invalid calibration serialization: Unknown psd type."},
      {"V4.0CPSDCalibrationConstants",
       "DeserializeFromStringPSD: Calibration deserialization failed: invalid calibration constants prefix string: Expected "
       "'V1.0CPSDCalibrationConstants', 'V2.0CPSDCalibrationConstants', or 'V3.0CPSDCalibrationConstants', but found "
       "V4.0CPSDCalibrationConstants' instead."},
      {"V3.0CPSDCalibrationConstants " + kBase + "2 2000 1 900 1000 0 200000 V1.0VectorDouble 0 V1.0VectorDouble 0 V1.0VectorDouble "
                                                 "1 0.5 V1.0VectorDouble 1 x",
       "qarn::calibration::Transformation::DeserializeFromString: Error in serialization string."},
  };
  for (Case const& c : cases) {
    // Asking for std::exception accepts whichever standard exception type the reader throws; this
    // loop pins the wording alone.
    std::string const message = messageOf<std::exception>([&] { deserializeFromString(text(6, c.data)); });
    EXPECT_EQ(message, c.message) << c.data;
  }
  // Without a polynomial the text carries mode 0 and no polynomial; the reader refuses it (it
  // runs out of words for the lists first).
  CalibrationTransformatorPSD const bare(base(), nullptr);
  // The -1 stands where the block above has its calibration mode; SetCalibMode is not called on
  // this object.
  std::string const bareBlock = "V3.0CPSDCalibrationConstants " + kBase + "0 -1 ";
  EXPECT_EQ(dataOf(bare), bareBlock + bareBlock);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { deserializeFromString(serializeToString(bare)); }), "vector deserialization");
}

// The ZELT1 text carries the polynomial's values in the layout its reader reads as version 3.0;
// it used to carry none and could not be read back.
TEST(Zelt1Text, WrittenAsVersionThreeAndReadInEveryVersion) {
  // The polynomial comes first and the base second, the reverse of the PSD constructor.
  CalibrationTransformatorZELT1 t(instrumentZelt1Polynomial(true), base());
  t.SetCalibMode(4);
  std::string const values = "5 12040 192040 1 5000 50000 10 10 800 600 V1.0VectorDouble 5 0 0 0 1.00000000000000008e-05 "
                             "1.19999999999999995e-06 V1.0VectorDouble 5 0 0 0 ";
  std::string const data = dataOf(t);
  // Just the start and the last six characters are pinned; the second list is spelled out to its
  // third value and the rest of it is left open. The closing 4 is the calibration mode set above.
  EXPECT_EQ(data.rfind("V3.0CZELTCalibrationConstants " + kBase + values, 0), 0u) << data;
  EXPECT_EQ(data.substr(data.size() - 6), "1 1 4 ");
  ICalibrationTransformatorPtr const read = deserializeFromString(serializeToString(t));
  EXPECT_TRUE(read->Equals(t));
  EXPECT_EQ(read->GetCalibMode(), 0) << "the calibration mode must be readable but is not restored";

  // The short forms 1e-05 and 1.2e-06 parse to the same doubles as the 18-digit forms above. The
  // placeholder touches 5000 without a space, so a flag has to bring its own: "1 " gives "192040 1
  // 5000", an empty flag gives "192040 5000".
  std::string const rows = "5 12040 192040 %FLAG%5000 50000 10 10 800 600 V1.0VectorDouble 5 0 0 0 1e-05 1.2e-06 V1.0VectorDouble 0 1 1 2 ";
  auto withFlag = [&](std::string const& flag) {
    std::string r = rows;
    r.replace(r.find("%FLAG%"), 6, flag);
    return r;
  };
  std::string const v2Extra = "7 V1.0VectorDouble 0 1.5 2.5 0 9";
  std::string const v1Extra = "V1.0VectorDouble 0 V1.0VectorDouble 0 V1.0VectorDouble 0 V1.0VectorDouble 0 5 0 9";
  struct Version {
    char const* word;
    std::string rest;
    // The flag the polynomial should have after reading. Versions 3.0 and 2.1 carry it as the
    // fourth value; 2.0 and 1.0 have no word for it and read as false.
    bool ignore;
  } const versions[] = {
      {"V3.0CZELTCalibrationConstants", withFlag("1 "), true},
      {"V2.1CZELTCalibrationConstants", withFlag("1 ") + v2Extra, true},
      {"V2.0CZELTCalibrationConstants", withFlag("") + v2Extra, false},
      {"V1.0CZELTCalibrationConstants", withFlag("") + v1Extra, false},
  };
  for (Version const& v : versions) {
    ICalibrationTransformatorPtr const r = deserializeFromString(text(7, std::string(v.word) + " " + kBase + v.rest));
    EXPECT_TRUE(r->Equals(CalibrationTransformatorZELT1(instrumentZelt1Polynomial(v.ignore), base()))) << v.word;
  }

  std::string const calibModeError =
      "qarn::calibration::DeserializeFromStringZELT: While reading calibMode: Invalid calibration string, ignoring. Was data written "
      "with newer software?";
  std::string const dummyError =
      "qarn::calibration::DeserializeFromStringZELT: While reading iDummy: Invalid calibration string, ignoring. Was data written "
      "with newer software?";
  // Cuts "2 ", the last word and its space, so the text ends where the calibration mode is due.
  std::string const truncated = withFlag("1 ").substr(0, withFlag("1 ").size() - 2);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { deserializeFromString(text(7, "V3.0CZELTCalibrationConstants " + kBase + truncated)); }),
            calibModeError);
  // Dropping " 9" leaves "5 0" at the end. The reader gets past the calibration mode and fails at
  // the final word of the version 1.0 layout, which its message calls iDummy.
  EXPECT_EQ(messageOf<std::runtime_error>(
                [&] { deserializeFromString(text(7, "V1.0CZELTCalibrationConstants " + kBase + withFlag("") + v1Extra.substr(0, v1Extra.size() - 2))); }),
            dummyError);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { deserializeFromString(text(7, "V4.0CZELTCalibrationConstants " + kBase)); }),
            "qarn::calibration::DeserializeFromStringZELT: Invalid calibration string, ignoring. Was data written with newer software? "
            "Details: Version ID was not one of 'V1.0CZELTCalibrationConstants', 'V2.0CZELTCalibrationConstants', "
            "'V2.1CZELTCalibrationConstants', 'V3.0CZELTCalibrationConstants'. ");
}

TEST(Zelt2Text, BlockLayoutReaderAndParentCount) {
  CalibrationTransformatorZELT2 t(instrumentZelt2Polynomial(true), base());
  t.SetCalibMode(2);
  std::string const data = dataOf(t);
  // The 2 after the base is the parent count, and the first parent polynomial follows it at once.
  // Its list has three values, of which the first two are pinned.
  std::string const start = "V1.0CZelt2CalibrationConstants " + kBase + "2 V1.0CCalibPolynomial V1.0VectorDouble 3 150 900 ";
  EXPECT_EQ(data.rfind(start, 0), 0u) << data;
  EXPECT_EQ(data.substr(data.size() / 2), data.substr(0, data.size() / 2)) << "the block stands twice";
  // Finds mode 2 directly in front of the next block's version word, which shows that the
  // calibration mode closes the block.
  EXPECT_NE(data.find(" 0 200000 1 1 1 2 V1.0CZelt2CalibrationConstants"), std::string::npos) << data;
  ICalibrationTransformatorPtr const read = deserializeFromString(serializeToString(t));
  // This differs from ZELT1, whose reader accepts the mode but leaves 0 in the object.
  EXPECT_EQ(read->GetCalibMode(), 2) << "the last calibration mode is applied";
  EXPECT_EQ(serializeToString(*read), serializeToString(t));

  // The parent count: none is allowed; negative, or more than the rest of the text can hold, is
  // refused before anything is reserved.
  std::string const tail = "V1.0CCalibPolynomial V1.0VectorDouble 2 0 1 1000 0 100000 V1.0VectorDouble 0 0 0 5 5 1000 "
                           "V1.0CCalibPolynomial V1.0VectorDouble 0 0 0 0 V1.0CCalibPolynomial V1.0VectorDouble 0 0 0 0 0 200000 1 1 1 7";
  // With count 0 the reader goes straight on to the polynomials in tail. The 7 that ends tail is
  // the calibration mode checked below.
  ICalibrationTransformatorPtr const none = deserializeFromString(text(10, "V1.0CZelt2CalibrationConstants " + kBase + "0 " + tail));
  auto const polynomial = boost::dynamic_pointer_cast<ICalibrationPolynomialZELT2>(
      dynamic_cast<ICalibrationTransformatorZELT const&>(*none).GetZELTPolynomial());
  EXPECT_TRUE(polynomial->GetParentPolynomials().empty());
  EXPECT_EQ(none->GetCalibMode(), 7);
  // 40 would pass a plain range check, but tail has 33 words and three polynomials, so 40 parents
  // cannot fit. The std::length_error sets a bad count apart from the std::runtime_error of a text
  // that stops too early.
  for (char const* count : {"-1 ", "2000000000 ", "40 "}) {
    EXPECT_THROW(deserializeFromString(text(10, "V1.0CZelt2CalibrationConstants " + kBase + count + tail)), std::length_error) << count;
  }

  EXPECT_EQ(messageOf<std::runtime_error>([&] { deserializeFromString(text(10, "V1.0CZelt3CalibrationConstants " + kBase)); }),
            "DeserializeFromStringZELT2: Invalid calibration string, ignoring. Was data written with newer software?");
  // Cutting " 7" removes the calibration mode; the message is the same as for a wrong version
  // word.
  EXPECT_EQ(messageOf<std::runtime_error>([&] {
              deserializeFromString(text(10, "V1.0CZelt2CalibrationConstants " + kBase + "0 " + tail.substr(0, tail.size() - 2)));
            }),
            "DeserializeFromStringZELT2: Invalid calibration string, ignoring. Was data written with newer software?");
  // Count 1 sends the reader into the parent polynomial, where x follows the one-element list in
  // place of a number. The std::invalid_argument raised there reaches the caller with its own
  // message.
  EXPECT_EQ(messageOf<std::invalid_argument>([&] {
              deserializeFromString(text(10, "V1.0CZelt2CalibrationConstants " + kBase + "1 V1.0CCalibPolynomial V1.0VectorDouble 1 2 x"));
            }),
            "DeserializePolynomialSimple: Invalid polynomial string:  was data written with a newer software?");
  // Constructing over a base that cannot be serialized succeeds; the error comes when the data is
  // written.
  CalibrationTransformatorZELT2 const unwritable(instrumentZelt2Polynomial(false), boost::make_shared<ForwardingFake>(base()));
  std::string out;
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { unwritable.SerializeDataToString(out); }),
            "CalibrationTransformatorZELT2::DumpData: the transformator is not serializable");
}
