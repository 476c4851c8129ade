#pragma once

// Shared by the record tests: records written by the independent writer (qdxsynth-ami) and read
// from memory, transformations built with the calibration library's factories, and checks of
// exception types and texts.

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/serialization/legacy_blob.hpp>

#include <qarn/binaryio/binary_failure.hpp>
#include <qarn/binaryio/iheap_binary.hpp>

#include <qdxsynth-ami/lock_mass_records.hpp>
#include <qdxsynth-ami/status_records.hpp>
#include <qdxsynth/calibration_blob.hpp>

#include <gtest/gtest.h>

#include <boost/pointer_cast.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ami_test {

using Bytes = std::vector<std::uint8_t>;
namespace ami = qdxsynth::ami;
namespace cal = qarn::calibration;

/// Runs `read` on a stream over `bytes`; returns the bytes it left unread.
inline std::uint64_t readFrom(Bytes const& bytes, std::function<void(qarn::binaryio::IHeapBinary&)> const& read) {
  qarn::binaryio::IHeapBinary in(bytes.data(), bytes.size());
  read(in);
  return in.remaining();
}

/// The text of the exception of type E that `f` throws ("" and a test failure when it throws
/// nothing or something else).
template <class E>
std::string thrownText(std::function<void()> const& f) {
  try {
    f();
  } catch (E const& e) {
    return e.what();
  } catch (std::exception const& e) {
    ADD_FAILURE() << "other exception: " << e.what();
    return "";
  }
  ADD_FAILURE() << "nothing thrown";
  return "";
}

/// The error code value of the BinaryFailure `f` throws (-1 for none).
inline int binaryFailureCode(std::function<void()> const& f) {
  try {
    f();
  } catch (qarn::binaryio::BinaryFailure const& e) {
    return e.code().value();
  } catch (std::exception const& e) {
    ADD_FAILURE() << "other exception: " << e.what();
    return -2;
  }
  return -1;
}

/// Time-of-flight constants of a spectrum calibrator blob; `c1Shift` changes the c1 coefficient.
inline qdxsynth::TofBlobConstants tofConstants(double c1Shift = 0.0) {
  qdxsynth::TofBlobConstants k;
  k.timeDelay = 2000.0;
  k.timeBase = 0.025;
  k.c0 = 150.25;
  k.c1 = 4.0e5 + c1Shift;
  k.c2 = 1e-3;
  return k;
}

/// A first-generation time-of-flight blob.
inline Bytes tofBlob(double c1Shift = 0.0) { return qdxsynth::tofBlob(tofConstants(c1Shift)); }

/// A blob of a type the decoder does not know (it gives no transformation).
inline Bytes unknownTypeBlob() { return {0x77, 0x00, 0x00, 0x00}; }

/// A first-generation blob cut after its header: the decoder throws.
inline Bytes truncatedBlob() { return {0x01, 0x00, 0x00, 0x00, 0x10, 0x20}; }

/// The c1 coefficient of a first-generation calibrator (NaN for another kind).
inline double tof1C1(cal::ICalibrationTransformatorPtr const& t) {
  auto const k = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTOF1>(t->GetFunctionalConstants());
  return k ? k->GetC1() : std::numeric_limits<double>::quiet_NaN();
}

/// A status record of version 1.3 with every field set.
inline ami::CalibrationStatus fullStatus() {
  ami::CalibrationStatus s;
  s.version = {1, 3};
  s.descriptionId = 6;
  s.description = "lock mass";
  s.spectrumDescription = "spectra 1-20";
  s.numbers = {1, 5, 20};
  s.first.blob = tofBlob(1.0);
  s.second.blob = tofBlob(2.0);
  s.calibrationMode = 100;
  s.calibrationText = "calibrated";
  ami::CalibrationData d;
  d.input1 = {100.0, 200.0, 300.0, 400.0};
  d.output1 = {};
  d.input4 = {0.5};
  d.deviation = 1.25;
  d.coverage1 = 0.5;
  d.coverage2 = 0.8;
  s.data = {ami::CalibrationData{}, d};
  s.polarity = 1;
  s.msmsType = 2;
  s.quality.calibrator.blob = tofBlob(3.0);
  s.quality.list1 = {1.0};
  s.quality.list2 = {2.0};
  s.quality.value1 = 7.5;
  s.quality.list3 = {3.0};
  s.quality.list4 = {4.0};
  s.quality.list5 = {5.0};
  s.quality.list6 = {6.0};
  s.firstReference.version = {1, 0};
  s.firstReference.calibrator.blob = tofBlob(4.0);
  s.secondReference.version = {1, 0};
  s.secondReference.calibrator.blob = tofBlob(5.0);
  s.spectrumId = "spectrum-7";
  s.chromatogramId = "tic";
  return s;
}

}  // namespace ami_test
