#pragma once

// Helpers of the LC-MS clustering tests: hand-made maps, parameter sets for the body (with the
// declared constraints, or answering chosen keys with any value), and a scripted callback.

#include <lcms-clustering/clustering_with_splitting.hpp>

#include <datastructures/lcms_map.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <parameters/parameter.hpp>
#include <parameters/parameter_set.hpp>

#include <boost/any.hpp>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lcms_test {

using Map = qarn::algorithm::LCMSMap;
using Body = qarn::algorithm::ClusteringWithSplitting<Map>;
using Result = Body::ClusteringResultType;
using Peak = Body::OutputPeak;
using Cluster = Body::output_peaklist_type;

/// The peaks of one spectrum: (m/z, intensity), in ascending m/z.
using SpectrumPeaks = std::vector<std::pair<double, float>>;

/// Spectrum s gets RT 10 + 2 s (s), IndexRT s, SpectrumId s + 1 and the given peaks.
inline Map makeMap(std::vector<SpectrumPeaks> const& spectra) {
  std::size_t const n = spectra.size();
  std::vector<float> rt(n);
  std::vector<unsigned long> indexRt(n);
  std::vector<unsigned long> id(n);
  std::vector<qarn::algorithm::Peaklist> lists(n);
  for (std::size_t s = 0; s < n; ++s) {
    rt[s] = 10.0f + 2.0f * static_cast<float>(s);
    indexRt[s] = s;
    id[s] = s + 1;
    std::vector<double> mz;
    std::vector<double> index;
    std::vector<float> intensity;
    for (auto const& [m, i] : spectra[s]) {
      mz.push_back(m);
      index.push_back(static_cast<double>(mz.size()));
      intensity.push_back(i);
    }
    lists[s] = qarn::algorithm::Peaklist(std::move(mz), std::move(index), std::move(intensity));
  }
  return Map(std::move(rt), std::move(indexRt), std::move(id), std::move(lists),
             std::vector<qarn::algorithm::TrafoPtr>(n));
}

/// A map of `n` spectra without peaks (for rows built from hand-made clusters).
inline Map emptySpectra(std::size_t n) { return makeMap(std::vector<SpectrumPeaks>(n)); }

/// A trace: one peak at `mz` in each of `count` spectra from `first`, intensities from `profile`
/// (repeated when shorter).
inline void addTrace(std::vector<SpectrumPeaks>& spectra, std::size_t first, double mz,
                     std::vector<float> const& profile, std::size_t count) {
  if (spectra.size() < first + count) spectra.resize(first + count);
  for (std::size_t k = 0; k < count; ++k) {
    auto& peaks = spectra[first + k];
    peaks.emplace_back(mz, profile[k % profile.size()]);
    std::sort(peaks.begin(), peaks.end());
  }
}

/// The body's definition as a parameter set (constraints apply to every value set).
inline std::unique_ptr<qarn::mavo::ParameterSet> definition() {
  auto set = std::make_unique<qarn::mavo::ParameterSet>("Clustering");
  Body::getParameterDefinition(*set);
  return set;
}

/// A parameter set holding the declared defaults, with chosen keys answered by any value
/// (constraints not applied), as a caller other than the parameter tree may hand it over.
class ValueSet : public qarn::mavo::IParameterSet {
public:
  ValueSet() {
    auto const d = definition();
    for (std::string const& key : d->getKeys()) values_[key] = d->getParameterObject(key)->getValue();
  }
  ValueSet& with(std::string const& key, boost::any value) {
    values_[key] = std::move(value);
    return *this;
  }
  void addParameter(std::string const&, std::string const&, boost::any, bool,
                    std::shared_ptr<qarn::mavo::IConstraint const>) override {}
  boost::any const& getParameterValueAny(std::string const& key) const override { return values_.at(key); }
  boost::any const& getParameterValueAny(std::string const& key) override { return values_.at(key); }
  std::string toString() const override { return "ValueSet"; }

private:
  std::map<std::string, boost::any> values_;
};

/// A body configured from `set`.
inline std::unique_ptr<Body> configured(ValueSet const& set = ValueSet()) {
  auto body = std::make_unique<Body>();
  body->setParameters(set);
  return body;
}

/// Asks to cancel from its `after`-th poll on (0: at once); counts the polls.
class ScriptedCallback : public qarn::mavo::IAlgorithmCallback {
public:
  explicit ScriptedCallback(std::size_t after) : after_(after) {}
  bool cancellationRequested() const override { return polls_++ >= after_; }
  void reportProgress(double) const override {}
  void reportEvent(qarn::mavo::ProcessingEvent const&) const override {}
  std::size_t polls() const { return polls_; }

private:
  std::size_t after_;
  mutable std::size_t polls_ = 0;
};

/// The peaks of row `r` as (RT, m/z, intensity).
struct RowPeak {
  float rt;
  double mz;
  float intensity;
  bool operator==(RowPeak const&) const = default;
};
inline std::vector<RowPeak> rowPeaks(Result const& result, std::size_t r) {
  auto const& table = result.getColumn<qarn::algorithm::tags::Peaklist>()[r];
  std::vector<RowPeak> peaks;
  for (std::size_t k = 0; k < table.size(); ++k)
    peaks.push_back({table.getColumn<qarn::algorithm::tags::RT>()[k], table.getColumn<qarn::algorithm::tags::MZ>()[k],
                     table.getColumn<qarn::algorithm::tags::Intensity>()[k]});
  return peaks;
}

/// Row sizes of a result, in row order.
inline std::vector<std::size_t> rowSizes(Result const& result) {
  std::vector<std::size_t> sizes;
  for (auto const& t : result.getColumn<qarn::algorithm::tags::Peaklist>()) sizes.push_back(t.size());
  return sizes;
}

}  // namespace lcms_test
