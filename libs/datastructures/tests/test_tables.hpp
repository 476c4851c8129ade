/*
 * Builds small peak lists and distinct transformation pointers for the table tests.
 */
#pragma once

#include <datastructures/lcms_map.hpp>

#include <boost/make_shared.hpp>

#include <vector>

namespace qarn::algorithm::test {

/// A stand-in transformation pointer: never dereferenced, only compared and shared.
inline TrafoPtr fakeTrafo() {
  auto owner = boost::make_shared<int>(0);
  // The aliasing constructor shares ownership of the int, so pointers from separate calls differ
  // while both live, and copies compare equal.
  return TrafoPtr(owner, reinterpret_cast<qarn::calibration::ICalibrationTransformator*>(owner.get()));
}

inline Peaklist peaks(std::vector<double> mz, std::vector<float> intensity) {
  std::vector<double> index(mz.size());
  // Numbers start at 100, so index values differ from row positions.
  for (std::size_t i = 0; i < index.size(); ++i) index[i] = 100.0 + static_cast<double>(i);
  return Peaklist(std::move(mz), std::move(index), std::move(intensity));
}

}  // namespace qarn::algorithm::test
