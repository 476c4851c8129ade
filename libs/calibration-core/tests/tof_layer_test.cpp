// What the five time-of-flight models share: names, prefixes, degrees, strategy ids and legacy block
// types, the readable description and the data part of the text form, and the forms this library
// cannot write yet.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"

#include <calibration-core/factories/measurement_mode_info_factory.hpp>
#include <calibration-core/interfaces/constants/serialization.hpp>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using namespace qarn::calibration::Transformation;

namespace {

/// Builds one model class from plain or temperature-compensated constants with c0 150, c1 4e5,
/// c2 1e-3, c3 1e-7, dm 2 (each class takes what it uses) on the grid 2000 + 0.25 i.
struct ModelClass {
  // Expected as the first word of ToString, directly before the prefix.
  char const* name;
  char const* prefix;
  std::uint64_t degree;
  // Selects the expected block type, strategy id, compensation word and block size; the degree
  // plays no part in any of them.
  bool secondGeneration;
  // Each call builds a new model, so a measurement mode set on one cannot leak into the next case.
  std::function<std::shared_ptr<ICalibrationTransformator>(bool compensated)> make;
};

// The make functions outlive this call, so they capture the local factories by value; a capture by
// reference would dangle as soon as the table is returned.
std::vector<ModelClass> modelClasses() {
  auto tof1 = [](bool compensated) {
    return compensated ? compensatedTOF1(150.0, 4e5, 1e-3) : createCalibrationConstantsFunctionalTOF1(150.0, 4e5, 1e-3);
  };
  // The second generation takes two more constants, c3 and dm, also in the linear and quadratic
  // models.
  auto tof2 = [](bool compensated) {
    return compensated ? compensatedTOF2(150.0, 4e5, 1e-3, 1e-7, 2.0) : createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 1e-3, 1e-7, 2.0);
  };
  auto grid = [] { return createCalibrationConstantsPhysicalTOF(2000.0, 0.25); };
  return {
      {"CalibrationTransformatorTOFLinear", "V3.0CTOFCalibrationConstants", 1, false,
       [=](bool c) { return std::make_shared<CalibrationTransformatorTOFLinear>(tof1(c), grid()); }},
      {"CalibrationTransformatorTOFQuadratic", "V3.0CTOFCalibrationConstants", 2, false,
       [=](bool c) { return std::make_shared<CalibrationTransformatorTOFQuadratic>(tof1(c), grid()); }},
      {"CalibrationTransformatorTOF2Linear", "V1.0CTOF2CalibrationConstants", 1, true,
       [=](bool c) { return std::make_shared<CalibrationTransformatorTOF2Linear>(tof2(c), grid()); }},
      {"CalibrationTransformatorTOF2Quadratic", "V1.0CTOF2CalibrationConstants", 2, true,
       [=](bool c) { return std::make_shared<CalibrationTransformatorTOF2Quadratic>(tof2(c), grid()); }},
      {"CalibrationTransformatorTOF2Cubic", "V1.0CTOF2CalibrationConstants", 3, true,
       [=](bool c) { return std::make_shared<CalibrationTransformatorTOF2Cubic>(tof2(c), grid()); }},
  };
}

// The reference points into the model that t owns, so t must stay alive while it is used. A model
// without the serialization interface makes the cast throw std::bad_cast.
ICalibrationSerializationTransformators const& writer(std::shared_ptr<ICalibrationTransformator> const& t) {
  return dynamic_cast<ICalibrationSerializationTransformators const&>(*t);
}

// The record must implement the constants' serialization interface, because the cast result is
// used directly.
std::string textOf(ICalibrationConstantsFunctionalPtr const& record) {
  std::string text;
  boost::dynamic_pointer_cast<ICalibrationSerializationConstants>(record)->SerializeToString(text);
  return text;
}

}  // namespace

TEST(TofLayer, NamesPrefixesDegreesStrategiesAndBlockTypes) {
  // Legacy block type by (compensated, reference calibration).
  struct Expected {
    bool compensated;
    // Stands for a measurement mode being set on the model, not for anything in its constants.
    bool reference;
    int firstGeneration;
    int secondGeneration;
  };
  // The second generation is not the first plus a fixed offset: 1, 2, 3 and 4 correspond to 9, 12,
  // 10 and 11. Both columns therefore have to be listed for every combination.
  std::vector<Expected> const types{{false, false, 1, 9}, {true, true, 2, 12}, {true, false, 3, 10}, {false, true, 4, 11}};
  for (ModelClass const& c : modelClasses()) {
    for (Expected const& e : types) {
      auto t = c.make(e.compensated);
      if (e.reference) t->SetMeasurementModeInfo(createMeasurementModeInfo(2, 1, 3, 2));
      auto const& tof = dynamic_cast<TransformatorFunctionalDegree const&>(*t);
      EXPECT_EQ(tof.GetFunctionalDegree(), c.degree) << c.name;
      EXPECT_EQ(writer(t).GetTransformatorSerializePraefix(), c.prefix) << c.name;
      EXPECT_EQ(writer(t).GetTransformatorSerializeType(), c.secondGeneration ? e.secondGeneration : e.firstGeneration)
          << c.name << " compensated " << e.compensated << " reference " << e.reference;
      // The strategy depends on generation and compensation only; setting a measurement mode
      // changes the block type but not this id.
      int const strategy = c.secondGeneration ? (e.compensated ? 13 : 12) : (e.compensated ? 9 : 1);
      EXPECT_EQ(t->GetStrategyID(), strategy) << c.name;
      // Searching backwards from position 0 can match only at the start, which makes this a test
      // for the leading text.
      EXPECT_EQ(t->ToString().rfind(std::string(c.name) + "[ " + c.prefix + "\n", 0), 0u) << t->ToString();
    }
  }
  // The block type follows the measurement mode as it is set and cleared.
  auto t = modelClasses()[0].make(true);
  EXPECT_EQ(writer(t).GetTransformatorSerializeType(), 3);
  t->SetMeasurementModeInfo(createMeasurementModeInfo(2, 1, 3, 2));
  EXPECT_EQ(writer(t).GetTransformatorSerializeType(), 2);
  // A null pointer clears the mode, and the type returns from 2 to the compensated value 3, so it
  // is worked out from the current state on each call.
  t->SetMeasurementModeInfo(nullptr);
  EXPECT_EQ(writer(t).GetTransformatorSerializeType(), 3);
}

// The a1 in the text is derived from c1 and not stored beside it: 1e12 / 400000 = 2.5e+06.
TEST(TofLayer, ReadableDescription) {
  CalibrationTransformatorTOFLinear t = tof1Linear(150.0, 4e5, 0.0, {2000.0, 0.25});
  EXPECT_EQ(t.ToString(),
            "CalibrationTransformatorTOFLinear[ V3.0CTOFCalibrationConstants\n"
            "\tCalibrationConstantsFunctionalTOF1[ c0 = 150, c1 = 400000, c2 = 0, calibMode = -1 (corresponding to a1 = 2.5e+06)] \n"
            "\tCalibrationConstantsPhysicalTOF[ time delay = 2000, time base = 0.25] \n"
            "\tIndex offset[0] \n"
            "\t]\n");
  // The mode adds one line between the physical constants and the index offset; without a mode, as
  // above, the line is left out altogether.
  t.SetMeasurementModeInfo(createMeasurementModeInfo(2, 1, 3, 2));
  t.SetIndexOffset(12.5);
  EXPECT_EQ(t.ToString(),
            "CalibrationTransformatorTOFLinear[ V3.0CTOFCalibrationConstants\n"
            "\tCalibrationConstantsFunctionalTOF1[ c0 = 150, c1 = 400000, c2 = 0, calibMode = -1 (corresponding to a1 = 2.5e+06)] \n"
            "\tCalibrationConstantsPhysicalTOF[ time delay = 2000, time base = 0.25] \n"
            "\tMeasurementModeInfo[ Polarity = -, AcquisitionMode = TOF reflector, ScanMode = MSMS-HiRes, MSMSLevel = 2] \n"
            "\tIndex offset[12.5] \n"
            "\t]\n");
  // Numbers appear with six significant digits: 400000 still fits, while a million needs seven and
  // switches to exponent form.
  t.SetIndexOffset(1e6);
  EXPECT_NE(t.ToString().find("\tIndex offset[1e+06] \n"), std::string::npos);

  CalibrationTransformatorTOF2Cubic const cubic(compensatedTOF2(150.0, 4e5, 1e-3, 1e-7, 2.0), createCalibrationConstantsPhysicalTOF(2000.0, 0.25));
  // The constants' own descriptions are reused here, so this checks the frame around them and
  // their order, functional before physical.
  EXPECT_EQ(cubic.ToString(), "CalibrationTransformatorTOF2Cubic[ V1.0CTOF2CalibrationConstants\n" +
                                  cubic.GetFunctionalConstants()->ToString() + cubic.GetPhysicalConstants()->ToString() +
                                  "\tIndex offset[0] \n\t]\n");
}

// Starting from text that is not empty shows that the data part appends. Each group already ends
// in a space and one more follows the second, so the result ends in two spaces. A change to this
// spacing changes the stored form.
TEST(TofLayer, DataPartWritesTheConstantsGroupTwiceAndAppends) {
  std::string text = "head ";
  tof1Linear(150.0, 4e5, 1e-3, {2000.0, 0.25}).SerializeDataToString(text);
  // The grid comes before c0, c1 and c2. The constants carry 18 significant digits, more than the
  // 17 that bring a double back unchanged, which is why 1e-3 shows its binary rounding.
  std::string const tof1Group = "V3.0CTOFCalibrationConstants 2000 0.25 150 400000 0.00100000000000000002 -1 ";
  EXPECT_EQ(text, "head " + tof1Group + tof1Group + " ") << "c2 of a linear model is written though it converts nothing";

  text = "x";
  tof2Cubic(150.0, 4e5, 1e-3, 1e-7, 2.0, {2000.0, 0.25}).SerializeDataToString(text);
  std::string const tof2Group = "V1.0CTOF2CalibrationConstants 2000 0.25 150 400000 0.00100000000000000002 9.99999999999999955e-08 2 -1 ";
  EXPECT_EQ(text, "x" + tof2Group + tof2Group + " ");

  // Temperature-compensated constants add their word before the prefix of every group.
  for (ModelClass const& c : modelClasses()) {
    auto t = c.make(true);
    std::string const word = c.secondGeneration ? "V1.0CTOF2TemperatureCompensatedCalibrationConstants "
                                                : "V1.0CTOFTemperatureCompensatedCalibrationConstants ";
    // The compensation word goes before the prefix inside the group, so it is repeated with it.
    // The grid is spelled out because each model here uses 2000 and 0.25, while the rest is taken
    // from the constants record itself.
    std::string const group = word + c.prefix + " 2000 0.25 " + textOf(t->GetFunctionalConstants());
    std::string data;
    writer(t).SerializeDataToString(data);
    EXPECT_EQ(data, group + group + " ") << c.name;
  }
}

// A failed write must not leave half a group in the caller's text, so both kinds of constants have
// to be checked before the first append. If neither can be written, the functional ones are
// reported.
TEST(TofLayer, ConstantsWithoutATextFormAreRefusedBeforeAnythingIsAppended) {
  struct Case {
    char const* name;
    std::function<std::shared_ptr<ICalibrationTransformator>()> make;
    char const* message;
  };
  std::vector<Case> const cases{
      {"functional",
       [] {
         return std::make_shared<CalibrationTransformatorTOFLinear>(boost::make_shared<UnwritableTOF1Constants>(0.0, 1e12, 0.0),
                                                                    createCalibrationConstantsPhysicalTOF());
       },
       "Functional constants not serializable."},
      {"physical",
       [] {
         return std::make_shared<CalibrationTransformatorTOFQuadratic>(createCalibrationConstantsFunctionalTOF1(),
                                                                       boost::make_shared<UnwritablePhysicalConstants>());
       },
       "Physical constants not serializable."},
      {"both: functional first",
       [] {
         return std::make_shared<CalibrationTransformatorTOFLinear>(boost::make_shared<UnwritableTOF1Constants>(0.0, 1e12, 0.0),
                                                                    boost::make_shared<UnwritablePhysicalConstants>());
       },
       "Functional constants not serializable."},
  };
  for (Case const& c : cases) {
    auto t = c.make();
    // In the rows with c0 = 0 and c1 = 1e12 the slope sqrt(1e12 / c1) is 1, so mass 4 gives
    // sqrt(4) = 2. Lacking a text form affects writing only.
    EXPECT_EQ(t->MassToRaw(4.0), 2.0) << c.name << ": the model converts all the same";
    // Seeded so that both an append and a clearing of the text would show in the last check.
    std::string text = "kept";
    EXPECT_EQ(messageOf<std::runtime_error>([&] { writer(t).SerializeDataToString(text); }), c.message) << c.name;
    EXPECT_EQ(text, "kept") << c.name;
  }
}

// The two forms treat the caller's buffer differently: the complete text discards what was there,
// while the block is added behind it. Code that reuses a string or a blob depends on this.
TEST(TofLayer, CompleteTextReplacesAndLegacyBlockAppends) {
  for (ModelClass const& c : modelClasses()) {
    auto t = c.make(false);
    std::string text = "kept";
    writer(t).SerializeToString(text);
    std::string data;
    // Written into an empty string, this gives the exact tail that the complete text must end
    // with, after the header and an HPC section of order 0.
    writer(t).SerializeDataToString(data);
    std::string const strategy = c.secondGeneration ? "12" : "1";
    EXPECT_EQ(text, "V3.0CCalibrator " + strategy +
                        " 1 0 0 -2147483648 2147483647  V1.0CHPCData  Order 0 vCoeff V1.0VectorDouble 0  c2 0 c0 0 minMass 0 "
                        "maxMass 0 bUse 0 endCHPCData " +
                        data)
        << c.name;
    std::vector<unsigned char> blob{1, 2, 3};
    writer(t).SerializeToBlob(blob);
    // The three seeded bytes stay in front of a block of 40 bytes, or 56 for the second
    // generation. The size is asserted first, so the bytes are read only from a blob of known
    // length.
    ASSERT_EQ(blob.size(), 3u + (c.secondGeneration ? 56u : 40u)) << c.name;
    EXPECT_EQ(blob[0], 1);
    EXPECT_EQ(blob[2], 3);
  }
}
