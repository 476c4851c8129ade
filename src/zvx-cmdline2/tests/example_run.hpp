#pragma once

#include "temp_dir.hpp"

#include <qdxsynth/options.hpp>
#include <tdfsynth/generator.hpp>

#include <cstdint>
#include <set>
#include <string>

namespace zvx_test {

/// A generated acquisition "<name>.d" in `dir` with its truth beside it: 60 frames, 40 regular
/// features plus the hard kinds, QUELF MS/MS.
tdfsynth::GenerationResult generateRun(TempDir const& dir, std::string const& name);

/// A store of `frames` frames and 40 features whose calibration segment recalibrates with the
/// example's keys: calibrants in its first 6 MS1 frames, the stored calibration reading m/z 20 ppm
/// high, no temperature drift (seed 7).
tdfsynth::Options recalibratingStore(std::uint32_t frames);

/// The older-format counterpart: `spectra` spectra whose calibration segment of 6 spectra
/// recalibrates with the 3D example's keys, the stored calibrations reading m/z 20 ppm high
/// (seed 7, one thread).
qdxsynth::Options recalibratingAcquisition(std::uint32_t spectra);

/// The bundled example configuration with the analysis directory replaced and `extraLines`
/// appended, written into `dir` as "run.config"; returns its path.
std::string writeConfig(TempDir const& dir, std::string const& analysisDirectory, std::string const& extraLines = {});

/// The same from the example configuration `example` (for instance the 3D one).
std::string writeConfigFrom(std::string const& example, TempDir const& dir, std::string const& analysisDirectory,
                            std::string const& extraLines = {});

/// The names of the entries of `directory`.
std::set<std::string> filesIn(std::string const& directory);

}  // namespace zvx_test
