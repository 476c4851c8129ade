// Writes the seeds of the records fuzz target into the folder given as the only argument: records
// of every version from the calibrator file's record writer (qdxsynth-ami), each behind the byte
// that selects its reader, with calibrators from the older-format generator's blob encoder.

#include <qdxsynth-ami/lock_mass_records.hpp>
#include <qdxsynth-ami/status_records.hpp>
#include <qdxsynth/calibration_blob.hpp>

#include "seed_support.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ami = qdxsynth::ami;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The same constants serve both generations; only c3 depends on the generation, and the
// temperature block is left unset unless asked for, so callers get plain and compensated
// calibrators from one set of numbers.
Bytes tofBlob(int generation, bool temperature) {
  qdxsynth::TofBlobConstants k;
  k.generation = generation;
  k.timeDelay = 2000.0;
  k.timeBase = 0.025;
  k.c0 = 150.25;
  k.c1 = 4.0e5;
  k.c2 = 1e-3;
  k.c3 = generation == 2 ? 1e-7 : 0.0;
  if (temperature) k.temperature = qdxsynth::TemperatureCompensation{{25.5, 26.0}, {0.75, -0.5}, 3};
  return qdxsynth::tofBlob(k);
}

// Second generation and temperature-compensated like tofBlob(2, true), but with other coefficients
// (c1 is 4.1e5 against 4.0e5) and other temperatures, so adapting one to the other has real
// differences to work on.
Bytes tofReferenceBlob() {
  qdxsynth::TofBlobConstants k;
  k.generation = 2;
  k.timeDelay = 2000.0;
  k.timeBase = 0.025;
  k.c0 = 150.0;
  k.c1 = 4.1e5;
  k.temperature = qdxsynth::TemperatureCompensation{{25.0, 30.0}, {20.0, -6.0}, 3};
  return qdxsynth::tofReferenceBlob(k, {1, 1, 0, 0});
}

// Fills the same fields whatever the version; the version is only stamped on the record, and its
// encoder receives the whole status.
ami::CalibrationStatus status(ami::Version v) {
  ami::CalibrationStatus s;
  s.version = v;
  s.descriptionId = 6;
  s.description = "lock mass";
  s.spectrumDescription = "1-20";
  s.numbers = {1, 20};
  // The target adapts and converts a calibrator only when the first calibrator and the first
  // reference are both present, so this blob and the one in firstReference belong together.
  s.first.blob = tofBlob(2, true);
  s.second.blob = tofBlob(1, false);
  s.calibrationMode = 100;
  s.calibrationText = "text";
  ami::CalibrationData d;
  d.input1 = {100.0, 200.0};
  // output1 stays empty, so the reader's coverage rule computes a value instead of returning -1:
  // 100 x 0.5 x 0.8 / 2 input values = 20.
  d.input4 = {0.5};
  d.coverage1 = 0.5;
  d.coverage2 = 0.8;
  s.data = {d};
  // Negative polarity, the key that the target looks up in a container.
  s.polarity = 1;
  s.quality.calibrator.blob = tofBlob(1, true);
  s.quality.list1 = {1.0};
  s.firstReference.calibrator.blob = tofReferenceBlob();
  // A reference record of version 0.0 is read as an empty pointer, so this status has no second
  // reference calibrator.
  s.secondReference.version = {0, 0};
  s.spectrumId = "7";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  // The first member must match the case number in the target's readRecord.
  std::vector<std::pair<std::uint8_t, Bytes>> seeds;
  ami::CalibrationStati stati;
  stati.stati = {status({1, 3}), status({1, 1})};
  seeds.emplace_back(0, ami::encode(stati));
  // 1.0 is a version the status reader refuses; the other three are readable.
  for (ami::Version v : {ami::Version{1, 1}, ami::Version{1, 2}, ami::Version{1, 3}, ami::Version{1, 0}}) {
    seeds.emplace_back(1, ami::encode(status(v)));
  }
  for (ami::Version v : {ami::Version{0, 1}, ami::Version{0, 2}, ami::Version{0, 3}, ami::Version{1, 0}}) {
    ami::CalibrationData d;
    d.version = v;
    d.input1 = {1.0};
    d.output1 = {2.0};
    d.input4 = {1.5, 2.25};
    seeds.emplace_back(2, ami::encode(d));
  }
  // Version 0.1 stores its calibrator as text and 0.2 as a blob, so both are filled in.
  for (ami::Version v : {ami::Version{0, 1}, ami::Version{0, 2}}) {
    ami::QualityCheck q;
    q.version = v;
    q.calibrator.blob = tofBlob(1, false);
    q.calibrator.text = "V3.0CCalibrator";
    q.list6 = {6.0};
    seeds.emplace_back(3, ami::encode(q));
  }
  // Only 1.0 can yield a calibrator: 0.0 and 0.1 empty the pointer, the text of 0.2 is refused,
  // and 1.1 is above the accepted range.
  for (ami::Version v : {ami::Version{0, 0}, ami::Version{0, 1}, ami::Version{0, 2}, ami::Version{1, 0}, ami::Version{1, 1}}) {
    ami::ReferenceTransformation r;
    r.version = v;
    r.calibrator.blob = tofReferenceBlob();
    r.calibrator.text = "V3.0CCalibrator 1 1 0 0 -2147483648 2147483647";
    seeds.emplace_back(4, ami::encode(r));
  }
  // This form has no version of its own, so the byte array is written directly; the last, empty
  // blob covers a zero-length array.
  for (Bytes const& blob : {tofBlob(1, false), tofBlob(2, true), tofReferenceBlob(), Bytes{}}) {
    Bytes form;
    ami::TaggedWriter w(form);
    w.byteArray(blob);
    seeds.emplace_back(5, form);
  }
  for (ami::Version v : {ami::Version{0, 1}, ami::Version{0, 2}, ami::Version{0, 3}, ami::Version{1, 0}}) {
    ami::LockMassRecalibrationParams p;
    p.version = v;
    // The masses lie on either side of the 500.0 that the target asks about.
    p.list.masses = {{"a", 322.048121, 1, "b"}, {"c", 922.009798, 2, "d"}};
    seeds.emplace_back(6, ami::encode(p));
  }
  for (ami::Version v : {ami::Version{0, 1}, ami::Version{1, 0}}) {
    ami::ReferenceMassList l;
    l.version = v;
    l.masses = {{"a", 322.048121, 1, "b"}};
    seeds.emplace_back(7, ami::encode(l));
  }
  // Names follow insertion order, record-0 to record-25, so a seed added in the middle renames all
  // later ones. The first failed write ends the run and leaves the earlier files in place.
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    std::string const path = std::string(argv[1]) + "/record-" + std::to_string(i) + ".bin";
    if (!calibrator_fuzz::writeSeed(path, seeds[i].first, seeds[i].second)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  std::printf("%zu seeds\n", seeds.size());
  return 0;
}
