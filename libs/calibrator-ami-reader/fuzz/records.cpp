// Reads arbitrary bytes as one record of the calibrator file's blob: the first byte chooses the
// reader (status container, status, calibration data, quality check, reference-transformation
// record, binary calibrator form, lock-mass parameters, reference mass list), the rest is the
// record.
//
// Every input must end in a record or one of the readers' documented errors: std::runtime_error
// (the stream's failures, CACException and UnsupportedVersionError, "Untested code path.",
// "Shouldn't happen.", the text decoder's errors), std::length_error (counts beyond any vector) or
// std::invalid_argument (the text decoder and the factories). Anything else escapes and aborts
// the run. No single allocation may exceed the malloc limit set below: every count read from the
// input is checked against the bytes that remain.

#include <calibrator-ami-reader/calibration_container.hpp>
#include <calibrator-ami-reader/calibration_status.hpp>
#include <calibrator-ami-reader/calibrator_deserialization.hpp>
#include <calibrator-ami-reader/lock_mass_recalibration_params.hpp>

#include <qarn/binaryio/iheap_binary.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

using namespace qarn::io::ami_reader;

namespace {

/// Inputs are small; a record read from one never needs more than this in a single allocation.
char mallocLimit[] = "-malloc_limit_mb=64";

void require(bool condition, char const* what) {
  if (!condition) {
    std::fprintf(stderr, "records: %s\n", what);
    std::abort();
  }
}

void exercise(ICalibrationTransformatorPtr const& c) {
  if (!c) return;
  (void)c->GetStrategyID();
  try {
    (void)c->DIndexToMass(1000.5);
  } catch (std::runtime_error const&) {
  } catch (std::logic_error const&) {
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
  // Adds the allocation limit unless the command line sets one.
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-malloc_limit_mb=", 17) == 0) return 0;
  }
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  args.push_back(mallocLimit);
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
  return 0;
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
