#pragma once

// Merged calibrant frames with known truth: mobilograms of reference ions placed at the scans
// where a known mobility transformation puts their predicted 1/K0, at the raw indices where a
// known m/z transformation puts their m/z.

#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <datastructures/data_frame.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <tims-calibration/transformators.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm::test {

namespace tims = calibration::tims;

/// The per-frame record the mobility calibration reads.
struct FrameRecord {
  float rt = 0.0f;
  calibration::ICalibrationTransformatorPtr mzTrafo;
  std::shared_ptr<tims::ITransformator> mobTrafo;
};

/// Collects the names of the reported events.
class RecordingCallback : public mavo::IAlgorithmCallback {
public:
  bool cancellationRequested() const override { return false; }
  void reportProgress(double) const override {}
  void reportEvent(mavo::ProcessingEvent const& event) const override {
    names.push_back(event.getName());
    infos.push_back(event.getInfo());
  }
  mutable std::vector<std::string> names;
  mutable std::vector<std::string> infos;
};

inline calibration::ICalibrationTransformatorPtr mzModel() {
  return calibration::ICalibrationTransformatorPtr(
      calibration::createTransformator(calibration::createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 0.0, 0.0, 0.0),
                                       calibration::createCalibrationConstantsPhysicalTOF(2000.0, 0.25))
          .release());
}

inline tims::LinearVoltageRamp ramp() { return tims::LinearVoltageRamp(0, 900, 240.0, 40.0); }

/// A linear voltage-ramp transformation over 900 scans with K0 = c0 + c1 / V.
inline std::shared_ptr<tims::ITransformator> mobilityModel(double c1, double c0 = 0.05) {
  return tims::makeLvrTransformatorLinear(ramp(), 0.0, c0, c1, 20.0, 300.0);
}

struct Reference {
  double mz;
  double ccs;
  int charge;
};

/// Reference ions whose predicted 1/K0 (about 0.73, 0.99, 1.19 and 1.38) lie on the ramp.
inline std::vector<Reference> references() {
  return {{322.048, 153.73, 1}, {622.0290, 202.96, 1}, {922.0098, 243.64, 1}, {1221.9906, 282.20, 1}};
}

/// One ion in the frame: apex scan, raw index and apex height.
struct Ion {
  double scan;
  int index;
  double height;
};

/// A frame of `scans` scans holding Gaussian mobilograms (sigma 6 scans) of the ions, each over
/// five raw indices, and one background point per scan.
inline DataFrame<int, int> mergedFrame(std::vector<Ion> ions, std::size_t scans = 900) {
  std::sort(ions.begin(), ions.end(), [](Ion const& a, Ion const& b) { return a.index < b.index; });
  DataFrame<int, int> frame;
  std::vector<std::pair<int, int>> points;
  for (std::size_t s = 0; s < scans; ++s) {
    points.clear();
    points.emplace_back(1000, 3);
    for (Ion const& ion : ions) {
      double const z = (static_cast<double>(s) - ion.scan) / 6.0;
      double const h = ion.height * std::exp(-0.5 * z * z);
      for (int d = -2; d <= 2; ++d) {
        int const v = static_cast<int>(h * (d == 0 ? 1.0 : (d == 1 || d == -1) ? 0.6 : 0.2));
        if (v > 0) points.emplace_back(ion.index + d, v);
      }
    }
    auto [x, y] = frame.startWriteScan(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      x[i] = points[i].first;
      y[i] = points[i].second;
    }
    frame.endWriteScan(points.size());
  }
  return frame;
}

}  // namespace qarn::algorithm::test
