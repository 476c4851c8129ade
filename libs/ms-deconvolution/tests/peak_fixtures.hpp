#pragma once

#include <ms-deconvolution/ms_deconvolution_peak.hpp>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::test {

/// One peak of a hand-built spectrum.
struct PeakSpec {
  double mz;
  float intensity;
  double fwhm = 0.01;
};

/// Offset between a peak's row in the table and its `tags::Index`, so that a confusion of the
/// two shows.
inline constexpr std::uint64_t indexOffset = 100;

/// A peak table with one row per entry, in the given order; `tags::Index` = row + indexOffset,
/// predicted m/z and neutral mass NaN.
inline boost::shared_ptr<MsDeconvolutionPeakTable> makePeakTable(std::vector<PeakSpec> const& specs) {
  auto table = boost::make_shared<MsDeconvolutionPeakTable>();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t i = 0; i < specs.size(); ++i)
    table->push_back({specs[i].mz, i + indexOffset, specs[i].intensity, specs[i].fwhm, nan, nan});
  return table;
}

/// One handle per row of `table`, in row order.
inline MsDeconvolutionPeakList handlesOf(boost::shared_ptr<MsDeconvolutionPeakTable> const& table) {
  MsDeconvolutionPeakList handles;
  for (std::size_t i = 0; i < table->size(); ++i) handles.push_back(MsDeconvolutionPeak(table, i));
  return handles;
}

/// The `tags::Index` values of the handles, in order.
inline std::vector<std::uint64_t> indicesOf(MsDeconvolutionPeakList const& peaks) {
  std::vector<std::uint64_t> out;
  for (auto const& p : peaks) out.push_back(p.get<tags::Index>());
  return out;
}

/// The m/z values of the handles, in order.
inline std::vector<double> mzsOf(MsDeconvolutionPeakList const& peaks) {
  std::vector<double> out;
  for (auto const& p : peaks) out.push_back(p.get<tags::MZ>());
  return out;
}

/// The message of the E that `call` throws, or "<no exception>".
template <class E = std::exception>
std::string messageOf(std::function<void()> const& call) {
  try {
    call();
  } catch (E const& e) {
    return e.what();
  }
  return "<no exception>";
}

}  // namespace qarn::algorithm::test
