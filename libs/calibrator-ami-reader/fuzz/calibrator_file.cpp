// Reads arbitrary bytes as a whole calibrator file. The first byte chooses the way in: even, the
// rest is the version-2 blob and goes to the organizer's ExtractFromBlob from memory; odd, the
// rest is a whole file, written to a temporary file and opened through CalibratorAmiReader. An
// open organizer or reader is then asked for the calibrators of a few spectra of both polarities
// and for the reference calibrators.
//
// Every input must end in one of the documented errors: std::runtime_error (the stream's
// failures, CACException and UnsupportedVersionError, "Untested code path.", "Shouldn't happen.",
// the problematic-information refusal, the data file's length checks, the legacy decoder's
// errors), std::length_error, std::invalid_argument (factories, adaptation) or std::out_of_range
// ("Spectrum number out of range."). Anything else escapes and aborts the run. No single
// allocation may exceed the malloc limit (fuzz_support.hpp): every count and length read from
// the input is checked against the bytes that remain.

#include <calibrator-ami-reader/calibrator_ami_reader.hpp>
#include <calibrator-ami-reader/data_file_calibration_organizer.hpp>

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/factories/transformator_factories.hpp>

#include <qarn/binaryio/iheap_binary.hpp>

#include "fuzz_support.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

using namespace qarn::io::ami_reader;
using calibrator_fuzz::exercise;
using qarn::calibration::ICalibrationTransformatorPtr;

namespace {

/// The spectrum's own calibrator that the questions pass in: first-generation time of flight.
ICalibrationTransformatorPtr spectrumCalibrator() {
  static ICalibrationTransformatorPtr const calibrator(
      qarn::calibration::createTransformator(qarn::calibration::createCalibrationConstantsFunctionalTOF1(150.25, 4.0e5, 1e-3),
                                             qarn::calibration::createCalibrationConstantsPhysicalTOF(2000.0, 0.025))
          .release());
  return calibrator;
}

template <class Ask>
void askSpectra(Ask const& ask) {
  for (std::size_t spectrum : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
    for (int polarity : {0, 1}) {
      try {
        ask(spectrum, polarity);
      } catch (std::out_of_range const&) {
      } catch (std::invalid_argument const&) {
      } catch (std::runtime_error const&) {
      }
    }
  }
}

void viaOrganizer(std::uint8_t const* data, std::size_t size, ICalibrationTransformatorPtr const& own) {
  CDataFileCalibrationOrganizer organizer;
  qarn::binaryio::IHeapBinary in(data, size);
  organizer.ExtractFromBlob(in);
  askSpectra([&](std::size_t spectrum, int polarity) {
    ICalibrationTransformatorPtr c = own;
    (void)organizer.GetCalibrator(static_cast<int>(spectrum), static_cast<EPolarity>(polarity), CMSMSInfo::eMSMSTypeDefault, c);
    exercise(c);
  });
  for (int polarity : {0, 1, 2}) {
    ICalibrationTransformatorPtr* found = nullptr;
    if (organizer.RetrieveReferenceCalibrator(static_cast<EPolarity>(polarity), CMSMSInfo::eMSMSTypeDefault, &found) && found) {
      exercise(*found);
    }
  }
}

/// The temporary file of this process, removed when the process ends.
struct TemporaryFile {
  std::string path = "/tmp/fuzz-calibrator-file-" + std::to_string(::getpid()) + ".ami";
  ~TemporaryFile() { std::remove(path.c_str()); }
};

void viaFile(std::uint8_t const* data, std::size_t size, ICalibrationTransformatorPtr const& own) {
  static TemporaryFile const file;
  std::string const& path = file.path;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
  }
  qarn::io::CalibratorAmiReader reader;
  bool const opened = reader.open(path);
  if (opened != reader.isOpen()) {
    std::fprintf(stderr, "calibrator_file: open's result and isOpen differ\n");
    std::abort();
  }
  if (!opened) return;
  askSpectra([&](std::size_t spectrum, int polarity) {
    ICalibrationTransformatorPtr c = own;
    (void)reader.getCalibrator(spectrum, static_cast<qarn::io::CalibratorAmiReader::EPolarity>(polarity), c);
    exercise(c);
  });
  exercise(reader.getReferenceTransformator(qarn::io::CalibratorAmiReader::ePositive));
  exercise(reader.getReferenceTransformator(qarn::io::CalibratorAmiReader::eNegative));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return calibrator_fuzz::addMallocLimit(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  ICalibrationTransformatorPtr const own = spectrumCalibrator();
  try {
    if (data[0] % 2 == 0) {
      viaOrganizer(data + 1, size - 1, own);
    } else {
      viaFile(data + 1, size - 1, own);
    }
  } catch (std::runtime_error const&) {
  } catch (std::length_error const&) {
  } catch (std::invalid_argument const&) {
  } catch (std::out_of_range const&) {
  }
  return 0;
}
