// Writes the seeds of the calibrator_file fuzz target into the folder given as the only argument:
// whole files from the calibrator file writer (qdxsynth-ami) of both format versions, every
// organizer, manager and entry version, with and without reference calibrators and lock-mass
// entries, each once as a blob for the organizer (leading byte 0) and once as a file (byte 1).

#include <qdxsynth-ami/calibrator_file.hpp>
#include <qdxsynth/calibration_blob.hpp>

#include "seed_support.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ami = qdxsynth::ami;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Only generation 1 gets a nonzero c2, and temperature data is attached only on request. c1 is a
// parameter so that a caller can make two otherwise equal blobs differ, as base() does with
// 4.01e5.
Bytes tofBlob(int generation, bool temperature, double c1 = 4.0e5) {
  qdxsynth::TofBlobConstants k;
  k.generation = generation;
  k.timeDelay = 2000.0;
  k.timeBase = 0.025;
  k.c0 = 150.25;
  k.c1 = c1;
  k.c2 = generation == 1 ? 1e-3 : 0.0;
  if (temperature) k.temperature = qdxsynth::TemperatureCompensation{{25.5, 26.0}, {0.75, -0.5}, 3};
  return qdxsynth::tofBlob(k);
}

// The polarity goes into the blob itself, apart from the one reference() stores beside it. The
// temperatures count has no effect unless temperature is true.
Bytes referenceBlob(int generation, bool temperature, std::uint8_t polarity, std::size_t temperatures = 2) {
  qdxsynth::TofBlobConstants k;
  k.generation = generation;
  k.timeDelay = 2000.0;
  k.timeBase = 0.025;
  k.c0 = 150.0;
  k.c1 = 4.1e5;
  if (temperature) {
    // Both lists take their length from the same count, so they stay equally long: a count of 1
    // gives {25.0} and {20.0}.
    k.temperature = qdxsynth::TemperatureCompensation{std::vector<double>(temperatures, 25.0), std::vector<double>(temperatures, 20.0), 3};
  }
  return qdxsynth::tofReferenceBlob(k, {polarity, 1, 0, 0});
}

// The entry's polarity and the one inside the blob are independent. base() uses this for its third
// entry, which has polarity 2 around a blob made with 0.
ami::ReferenceCalibratorEntry reference(std::int32_t polarity, Bytes const& blob) {
  ami::ReferenceCalibratorEntry e;
  e.polarity = polarity;
  e.reference.calibrator.blob = blob;
  return e;
}

// An empty blob marks the calibrator as absent, while the text and the status fields are still
// filled in. The status flag is set separately from the presence flag.
ami::LockMassEntry entry(ami::Version v, Bytes const& blob, std::uint32_t status = 0) {
  ami::LockMassEntry e;
  e.version = v;
  e.present = blob.empty() ? 0 : 1;
  e.calibrator.blob = blob;
  e.calibrator.text = "V3.0CCalibrator";
  e.statusPresent = status;
  e.status.first.blob = blob;
  e.status.firstReference.calibrator.blob = referenceBlob(1, false, 0);
  return e;
}

// The common starting point: main changes one aspect of it per variant. Its lock-mass entries
// cover versions 1.1 to 1.3, one with the status flag set and a last one without a calibrator.
ami::CalibratorFile base(ami::Version organizer) {
  ami::CalibratorFile f;
  f.organizer.version = organizer;
  ami::ReferenceCalibrators r;
  r.entries = {reference(0, referenceBlob(1, false, 0)), reference(1, referenceBlob(2, true, 1)), reference(2, referenceBlob(1, false, 0))};
  f.organizer.references = r;
  f.organizer.lockMass.params = ami::LockMassRecalibrationParams{};
  // The params assignment above must come first, since this line writes through the optional.
  f.organizer.lockMass.params->list.masses = {{"a", 622.0290, 1, "b"}};
  f.organizer.lockMass.entries = {entry({1, 3}, tofBlob(1, false, 4.01e5)), entry({1, 2}, tofBlob(2, true), 1),
                                  entry({1, 1}, tofBlob(1, true), 0), entry({1, 3}, {})};
  f.organizer.useLockMass = true;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  std::vector<ami::CalibratorFile> files;
  for (ami::Version v : {ami::Version{1, 0}, ami::Version{1, 1}, ami::Version{1, 2}}) files.push_back(base(v));
  ami::CalibratorFile withSingle = base({1, 1});
  // One list of three numbers here; the multi variant below splits the same numbers into two
  // lists.
  withSingle.organizer.manager = ami::CalibratorManager{0, {1, 0}, {{1, 2, 3}}};
  files.push_back(withSingle);
  ami::CalibratorFile withMulti = base({1, 0});
  withMulti.organizer.manager = ami::CalibratorManager{1, {1, 1}, {{1}, {2, 3}}};
  files.push_back(withMulti);
  ami::CalibratorFile noReferences = base({1, 2});
  noReferences.organizer.references.reset();
  noReferences.organizer.useLockMass = false;
  files.push_back(noReferences);
  ami::CalibratorFile noLockMass = base({1, 2});
  // Replaces everything base() put there, both params and entries, so the version has to be set
  // afterwards.
  noLockMass.organizer.lockMass = ami::LockMassManager{};
  noLockMass.organizer.lockMass.version = {1, 0};
  files.push_back(noLockMass);
  for (ami::Version v : {ami::Version{0, 1}, ami::Version{0, 2}}) {
    ami::CalibratorFile older = base({1, 2});
    older.organizer.references->version = v;
    // A second entry for polarity 0, which base() already has, this time with a single temperature
    // point.
    older.organizer.references->entries.push_back(reference(0, referenceBlob(2, true, 0, 1)));
    files.push_back(older);
  }
  ami::CalibratorFile textEntry = base({1, 2});
  // The only lock-mass entry of version 1.0.
  textEntry.organizer.lockMass.entries.push_back(entry({1, 0}, tofBlob(1, false)));
  files.push_back(textEntry);
  ami::CalibratorFile version1;
  version1.formatVersion = 1;
  version1.records = {{1, 2, "calibrator", std::nullopt}};
  files.push_back(version1);

  std::size_t written = 0;
  // The counter runs across both kinds of seed, so names never collide within a run. The fuzz
  // target skips inputs above 65536 bytes, selector included, so a larger seed would exercise
  // nothing.
  auto save = [&](std::uint8_t selector, Bytes const& bytes) {
    std::string const path = std::string(argv[1]) + "/calibrator-file-" + std::to_string(written++) + ".bin";
    return calibrator_fuzz::writeSeed(path, selector, bytes);
  };
  for (ami::CalibratorFile const& f : files) {
    // The organizer route takes only the version-2 blob, so a version-1 file is saved in file form
    // alone. The first failed write ends the run with status 1.
    if (f.formatVersion == 2 && !save(0, ami::encodeBlob(f))) return 1;
    if (!save(1, ami::encodeFile(f))) return 1;
  }
  std::printf("%zu seeds\n", written);
  return 0;
}
