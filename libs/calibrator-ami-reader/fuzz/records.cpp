// Reads arbitrary bytes as one record of the calibrator file's blob: the first byte chooses the
// reader (status container, status, calibration data, quality check, reference-transformation
// record, binary calibrator form, lock-mass parameters, reference mass list), the rest is the
// record.
//
// Every input must end in a record or one of the readers' documented errors: std::runtime_error
// (the stream's failures, CACException and UnsupportedVersionError, "Untested code path.",
// "Shouldn't happen.", the text decoder's errors), std::length_error (counts beyond any vector) or
// std::invalid_argument (the text decoder and the factories). Anything else escapes and aborts
// the run. No single allocation may exceed the malloc limit (fuzz_support.hpp): every count read from the
// input is checked against the bytes that remain.

#include <calibrator-ami-reader/calibration_container.hpp>
#include <calibrator-ami-reader/calibration_status.hpp>
#include <calibrator-ami-reader/calibrator_deserialization.hpp>
#include <calibrator-ami-reader/lock_mass_recalibration_params.hpp>

#include <qarn/binaryio/iheap_binary.hpp>

#include "fuzz_support.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

using namespace qarn::io::ami_reader;

namespace {

using calibrator_fuzz::exercise;

void require(bool condition, char const* what) {
  if (!condition) {
    std::fprintf(stderr, "records: %s\n", what);
    std::abort();
  }
}

void exercise(CCalibrationStatus const& s) {
  (void)s.GetDeviation();
  (void)s.GetCoverage();
  (void)s.GetCalibrationModeString();
  exercise(s.firstCalibrator);
  exercise(s.secondCalibrator);
  // Adaptation of a read calibrator to another one read: documented errors only.
  if (s.firstCalibrator && s.firstReferenceCalibrator) {
    ICalibrationTransformatorPtr c = s.firstCalibrator;
    try {
      AdaptCalibratorToReference(c, *s.firstReferenceCalibrator);
      exercise(c);
    } catch (std::runtime_error const&) {
    } catch (std::invalid_argument const&) {
    }
    ICalibrationTransformatorPtr converted;
    if (ConvertTOF2Calibrator2TOF1Calibrator(s.firstCalibrator, converted)) exercise(converted);
  }
}

void readRecord(unsigned selector, qarn::binaryio::IHeapBinary& in) {
  switch (selector % 8) {
    case 0: {
      CCalibrationContainer c;
      c.ExtractFromBlob(in);
      for (auto const& s : c.GetStati()) exercise(s);
      CCalibrationStatus found;
      (void)c.GetCalibrationStatus(ePolarityNegative, CMSMSInfo::eMSMSTypeDefault, found);
      break;
    }
    case 1: {
      CCalibrationStatus s;
      s.ExtractFromBlob(in);
      exercise(s);
      break;
    }
    case 2: {
      CCalibrationStatus::CalibrationData d;
      in >> d;
      (void)d.GetCoverage();
      break;
    }
    case 3: {
      CalibrationQualityCheck q;
      in >> q;
      exercise(q.calibrator);
      break;
    }
    case 4: {
      ICalibrationTransformatorPtr c;
      require(DeserializeReferenceCalibrator(in, c) == static_cast<bool>(c), "the result says whether a calibrator was read");
      exercise(c);
      break;
    }
    case 5: {
      ICalibrationTransformatorPtr c;
      in >> c;
      exercise(c);
      break;
    }
    case 6: {
      CDAMethodMSLockMassRecalibrationParams p;
      p.ExtractFromBlob(in);
      require(p.activeReferenceMassList.isSet &&
                  p.activeReferenceMassList.referenceMasses.size() == p.fileReferenceMassList.referenceMasses.size(),
              "the active list is the list read");
      (void)p.IsMassInLockMassRange(500.0);
      break;
    }
    default: {
      CReferenceMassList l;
      l.ExtractFromBlob(in);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return calibrator_fuzz::addMallocLimit(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  qarn::binaryio::IHeapBinary in(data + 1, size - 1);
  try {
    readRecord(data[0], in);
  } catch (std::runtime_error const&) {
  } catch (std::length_error const&) {
  } catch (std::invalid_argument const&) {
  }
  return 0;
}
