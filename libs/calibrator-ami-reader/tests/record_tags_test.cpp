// Every record reader checks its tag first: a record of another kind fails as a magic number
// before any field is read, and the error names the tag expected.

#include "ami_test_support.hpp"

#include <calibrator-ami-reader/calibration_container.hpp>
#include <calibrator-ami-reader/calibrator_deserialization.hpp>
#include <calibrator-ami-reader/lock_mass_recalibration_params.hpp>

#include <qarn/binaryio/stream_error.hpp>

#include <gtest/gtest.h>

namespace {

using namespace ami_test;
using namespace qarn::io::ami_reader;
using Reader = std::function<void(qarn::binaryio::IHeapBinary&)>;

struct Case {
  char const* name;
  Bytes bytes;
  Reader read;
};

std::vector<Case> cases() {
  ami::QualityCheck q;
  q.calibrator.blob = tofBlob();
  ami::ReferenceTransformation r;
  r.calibrator.blob = tofBlob();
  return {
      {"CCalibrationStati", ami::encode(ami::CalibrationStati{}), [](auto& in) { CCalibrationContainer().ExtractFromBlob(in); }},
      {"CCalibrationStatus", ami::encode(fullStatus()), [](auto& in) { CCalibrationStatus().ExtractFromBlob(in); }},
      {"CalibrationData", ami::encode(ami::CalibrationData{}),
       [](auto& in) {
         CCalibrationStatus::CalibrationData d;
         in >> d;
       }},
      {"CalibrationQualityCheck", ami::encode(q),
       [](auto& in) {
         CalibrationQualityCheck c;
         in >> c;
       }},
      {"ReferenceCalibrator", ami::encode(r),
       [](auto& in) {
         ICalibrationTransformatorPtr p;
         DeserializeReferenceCalibrator(in, p);
       }},
      {"CDAMethodMSLockMassRecalibrationParams", ami::encode(ami::LockMassRecalibrationParams{}),
       [](auto& in) { CDAMethodMSLockMassRecalibrationParams().ExtractFromBlob(in); }},
      {"CReferenceMassList", ami::encode(ami::ReferenceMassList{}), [](auto& in) { CReferenceMassList().ExtractFromBlob(in); }},
  };
}

TEST(RecordTags, EveryReaderReadsItsOwnRecordAndRefusesAnyOther) {
  std::vector<Case> const all = cases();
  for (Case const& reader : all) {
    for (Case const& record : all) {
      SCOPED_TRACE(std::string(reader.name) + " reading " + record.name);
      if (&reader == &record) {
        EXPECT_EQ(readFrom(record.bytes, reader.read), 0u);
        continue;
      }
      try {
        readFrom(record.bytes, reader.read);
        ADD_FAILURE() << "read";
      } catch (qarn::binaryio::BinaryFailure const& e) {
        EXPECT_EQ(e.code().value(), qarn::binaryio::errc::unexpected_magic_number);
        EXPECT_NE(std::string(e.what()).find(std::string("(") + reader.name + ")"), std::string::npos) << e.what();
      }
    }
  }
}

}  // namespace
