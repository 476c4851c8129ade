// What the linear, ion-trap and FTMS models share: clones that convert bit for bit like their
// source, equality only within one class, vector and range forms identical to the scalar forms on
// several threads, the mass ranges they do not offer, and the complete text form they cannot write
// yet.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"
#include "trap_ftms_model_test_support.hpp"

#include <calibration-core/interfaces/clone.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;

namespace {

struct Model {
  std::string name;
  std::shared_ptr<ICalibrationTransformator> model;
  std::string prefix;
  double lowMass;  // a mass range the model converts without error
  double highMass;
};

template <class M>
Model model(std::string name, M m, std::string prefix, double low, double high) {
  auto shared = std::make_shared<M>(std::move(m));
  shared->SetIndexOffset(0.25);
  return {std::move(name), shared, std::move(prefix), low, high};
}

std::vector<Model> models() {
  return {
      model("linear", linearModel(100, 0.5, 2, 0.25), "V3.0CLinearCalibrationConstants", 50, 5000),
      model("ion trap linear", trapLinear(1, 2, 5, 10, 4), "V3.0CHalveryCalibrationConstants", -50, 5000),
      model("ion trap quadratic", trapQuadratic(1, 2, 1e-3, 10, 4), "V3.0CHalveryCalibrationConstants", 1, 5000),
      model("FTMS04", ftms04(2.5, 1e8), "V3.0CICRCalibrationConstants", 100, 1000),
      model("FTMS15", ftms15(1e7, 3.0, 1e8, 5), "V3.0CICRCalibrationConstants", 100, 1000),
  };
}

}  // namespace

TEST(TrapLinearFTMSModels, ClonesConvertLikeTheirSourceAndEqualityStaysWithinOneClass) {
  std::vector<Model> const all = models();
  for (Model const& m : all) {
    SCOPED_TRACE(m.name);
    auto copy = clone<ICalibrationTransformator>(*m.model);
    EXPECT_EQ(dynamicType(*copy), dynamicType(*m.model));
    EXPECT_TRUE(copy->Equals(*m.model));
    EXPECT_EQ(copy->GetIndexOffset(), 0.25);
    std::vector<double> a;
    std::vector<double> b;
    copy->IndexToMass(0, 900, a);
    m.model->IndexToMass(0, 900, b);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(bitsOf(a[i]), bitsOf(b[i])) << i;
    for (Model const& other : all) {
      if (other.name != m.name) {
        EXPECT_FALSE(m.model->Equals(*other.model)) << "against " << other.name;
      }
    }
  }
}

TEST(TrapLinearFTMSModels, VectorFormsGiveTheScalarBitsOnSeveralThreads) {
  ScopedOmpThreads threads(4);
  for (Model const& m : models()) {
    SCOPED_TRACE(m.name);
    std::vector<double> masses;
    for (int i = 0; i < 1000; ++i) masses.push_back(m.lowMass + (m.highMass - m.lowMass) * i / 999.0);
    std::vector<double> raws;
    m.model->MassToRaw(masses, raws);
    std::vector<double> back;
    m.model->RawToMass(raws, back);
    std::vector<int> indices;
    m.model->MassToIndex(masses, indices);
    std::vector<double> inPlace = raws;
    m.model->RawToDIndex(inPlace);
    for (std::size_t i = 0; i < masses.size(); ++i) {
      ASSERT_EQ(bitsOf(raws[i]), bitsOf(m.model->MassToRaw(masses[i]))) << i;
      ASSERT_EQ(bitsOf(back[i]), bitsOf(m.model->RawToMass(raws[i]))) << i;
      ASSERT_EQ(indices[i], m.model->MassToIndex(masses[i])) << i;
      ASSERT_EQ(bitsOf(inPlace[i]), bitsOf(m.model->RawToDIndex(raws[i]))) << i;
    }
  }
}

TEST(TrapLinearFTMSModels, NoMassRangesAndTheCompleteTextForm) {
  for (Model const& m : models()) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { m.model->monotonicMassRange(500); }),
              "monotonicMassRange() not yet implemented for this particular transformator.");
    EXPECT_EQ(messageOf<std::runtime_error>([&] { m.model->usableMassRange(500, 1e-3); }),
              "usableMassRange() not yet implemented for this particular transformator.");
    auto const& forms = dynamic_cast<ICalibrationSerializationTransformators const&>(*m.model);
    EXPECT_EQ(forms.GetTransformatorSerializePraefix(), m.prefix);
    std::string text = "kept";
    forms.SerializeToString(text);
    EXPECT_EQ(text.rfind("V3.0CCalibrator " + std::to_string(m.model->GetStrategyID()) + " 1 ", 0), 0u) << text;
    // The data part begins with the prefix and holds its constants group twice: the second group
    // starts right after the middle of the text.
    std::string data;
    forms.SerializeDataToString(data);
    EXPECT_EQ(data.rfind(m.prefix + " ", 0), 0u);
    EXPECT_EQ(data.substr(data.size() / 2 - 1).find(m.prefix), 1u) << data;
  }
}
