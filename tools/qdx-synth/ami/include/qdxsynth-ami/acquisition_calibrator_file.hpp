#pragma once

// Calibrator files for generated acquisitions.

#include <qdxsynth-ami/calibrator_file.hpp>

#include <qdxsynth/synthesizer.hpp>

namespace qdxsynth::ami {

/// A version-2 file (organizer 1.2, lock-mass manager 1.1) for the acquisition `synthesizer`
/// plans whose lock-mass calibrators undo its planted m/z shift: entry i (spectrum position i,
/// spectrum id i + 1) holds that spectrum's calibration blob of the true axis (time of flight:
/// compensated to the spectrum's temperatures), and the file enables them. With `references`,
/// one reference calibrator of the true axis per polarity of the MS1 spectra (none for
/// Fourier-transform acquisitions, whose blobs carry no measurement mode).
CalibratorFile lockMassCalibratorFile(const Synthesizer& synthesizer, bool references = true);

}  // namespace qdxsynth::ami
