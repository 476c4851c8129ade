/*
 * Turns a synthesizer's run into a calibrator file, with one lock-mass entry per spectrum built
 * from the m/z axis and, on request, one reference calibrator per polarity.
 */
#include <qdxsynth-ami/acquisition_calibrator_file.hpp>

#include <set>

namespace qdxsynth::ami {

CalibratorFile lockMassCalibratorFile(const Synthesizer& synthesizer, bool references) {
  const MzAxis& axis = synthesizer.trueAxis();
  CalibratorFile file;
  file.organizer.version = {1, 2};
  file.organizer.useLockMass = true;
  LockMassManager& manager = file.organizer.lockMass;
  manager.version = {1, 1};
  manager.params = LockMassRecalibrationParams{};
  std::set<std::uint8_t> polarities;
  // Ids start at 1 and entries are appended in id order, so spectrum 1 lands at index 0.
  for (std::uint32_t id = 1; id <= synthesizer.spectrumCount(); ++id) {
    const SpectrumDescription s = synthesizer.spectrum(id);
    // The set keeps each polarity once and in ascending order, which also fixes the order of the
    // reference entries.
    if (s.msLevel == 0) polarities.insert(s.polarity);
    LockMassEntry entry;
    entry.version = {1, 3};
    entry.calibrator.blob = axis.spectrumBlob(s.t1, s.t2);
    manager.entries.push_back(entry);
  }
  // A Fourier-transform axis gets no reference record even when the caller asks for one.
  if (references && !axis.isFourierTransform()) {
    ReferenceCalibrators set;
    for (std::uint8_t polarity : polarities) {
      ReferenceCalibratorEntry e;
      e.polarity = polarity;
      e.reference.calibrator.blob = axis.referenceBlob({polarity, 1, 0, 0});
      set.entries.push_back(e);
    }
    file.organizer.references = set;
  }
  return file;
}

}  // namespace qdxsynth::ami
