// The measurement-mode record: its constructor's argument order, validity, equality across classes
// and the text of known, unknown and other field values.

#include "calibration_test_support.hpp"

#include "transformation/measurement_mode_info.hpp"

#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/factories/measurement_mode_info_factory.hpp>

#include <gtest/gtest.h>

using namespace qarn::calibration;
using Transformation::MeasurementModeInfo;

namespace {

/// Another implementation of the interface, to show equality looks at the values only.
class PlainModeInfo : public virtual IMeasurementModeInfo {
public:
  PlainModeInfo(std::uint8_t p, std::uint8_t a, std::uint8_t s, std::uint8_t l) : p_(p), a_(a), s_(s), l_(l) {}
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<PlainModeInfo>(*this); }
  std::uint8_t GetPolarity() const override { return p_; }
  void SetPolarity(std::uint8_t const& v) override { p_ = v; }
  std::uint8_t GetAcquisitionMode() const override { return a_; }
  void SetAcquisitionMode(std::uint8_t const& v) override { a_ = v; }
  std::uint8_t GetScanMode() const override { return s_; }
  void SetScanMode(std::uint8_t const& v) override { s_ = v; }
  std::uint8_t GetMSMSLevel() const override { return l_; }
  void SetMSMSLevel(std::uint8_t const& v) override { l_ = v; }
  bool GetIsValid() const override { return true; }
  bool Equals(IMeasurementModeInfo const&) const override { return false; }
  std::string ToString() const override { return {}; }

private:
  std::uint8_t p_, a_, s_, l_;
};

}  // namespace

TEST(MeasurementModeInfo, ConstructorTakesTheAcquisitionModeFirst) {
  MeasurementModeInfo const m(2, 1, 3, 2);
  EXPECT_EQ(m.GetAcquisitionMode(), 2);
  EXPECT_EQ(m.GetPolarity(), 1);
  EXPECT_EQ(m.GetScanMode(), 3);
  EXPECT_EQ(m.GetMSMSLevel(), 2);

  IMeasurementModeInfoPtr const made = createMeasurementModeInfo(2, 1, 3, 2);
  EXPECT_TRUE(made->Equals(m));
  EXPECT_TRUE(m.Equals(PlainModeInfo(1, 2, 3, 2))) << "equal fields are equal whatever the class";
  EXPECT_FALSE(m.Equals(PlainModeInfo(2, 1, 3, 2)));

  std::unique_ptr<IMeasurementModeInfo> copy = clone<IMeasurementModeInfo>(m);
  EXPECT_TRUE(copy->Equals(m));
  copy->SetMSMSLevel(255);
  EXPECT_EQ(m.GetMSMSLevel(), 2) << "a clone is independent";
}

TEST(MeasurementModeInfo, TextAndValidity) {
  struct Case {
    MeasurementModeInfo info;  // acquisition mode, polarity, scan mode, MS/MS level
    bool valid;
    char const* text;
  };
  std::vector<Case> const cases{
      {MeasurementModeInfo(), true,
       "\tMeasurementModeInfo[ Polarity = +, AcquisitionMode = ? (0), ScanMode = MS, MSMSLevel = 0] \n"},
      {MeasurementModeInfo(2, 1, 3, 2), true,
       "\tMeasurementModeInfo[ Polarity = -, AcquisitionMode = TOF reflector, ScanMode = MSMS-HiRes, MSMSLevel = 2] \n"},
      {MeasurementModeInfo(1, 0, 1, 1), true,
       "\tMeasurementModeInfo[ Polarity = +, AcquisitionMode = TOF linear, ScanMode = MS-HiRes, MSMSLevel = 1] \n"},
      {MeasurementModeInfo(3, 7, 2, 0), true,
       "\tMeasurementModeInfo[ Polarity = ? (7), AcquisitionMode = ? (3), ScanMode = MSMS, MSMSLevel = 0] \n"},
      {MeasurementModeInfo(255, 1, 4, 0), false,
       "\tMeasurementModeInfo[ Polarity = -, AcquisitionMode = ?, ScanMode = ? (4), MSMSLevel = 0] \n"},
      {MeasurementModeInfo(2, 255, 255, 0), false,
       "\tMeasurementModeInfo[ Polarity = ?, AcquisitionMode = TOF reflector, ScanMode = ?, MSMSLevel = 0] \n"},
      {MeasurementModeInfo(2, 0, 0, 255), false,
       "\tMeasurementModeInfo[ Polarity = +, AcquisitionMode = TOF reflector, ScanMode = MS, MSMSLevel = 255] \n"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(c.info.ToString(), c.text);
    EXPECT_EQ(c.info.GetIsValid(), c.valid) << c.text;
    EXPECT_EQ(c.info.IsValid(), c.valid) << c.text;
  }

  MeasurementModeInfo m;
  m.SetPolarity(255);
  EXPECT_FALSE(m.GetIsValid());
  m.SetPolarity(1);
  m.SetAcquisitionMode(255);
  EXPECT_FALSE(m.GetIsValid());
}
