#pragma once

#include <cluster-deisotoping/deisotoping_tables.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

// Small hand-made clustering outputs and helpers for the tests of the deisotoping input.
namespace qarn::algorithm::cluster_deisotoping::test {

/// A callback that answers the first `pollsBeforeCancel` polls with "running" and every later
/// one with "cancelled"; it counts the polls.
class CountdownCallback : public qarn::mavo::IAlgorithmCallback {
public:
  explicit CountdownCallback(std::size_t pollsBeforeCancel) : m_left(pollsBeforeCancel) {}
  bool cancellationRequested() const override;
  void reportProgress(double) const override {}
  void reportEvent(qarn::mavo::ProcessingEvent const&) const override {}
  std::size_t polls() const { return m_polls; }

private:
  mutable std::size_t m_left;
  mutable std::size_t m_polls = 0;
};

struct LcmsPeak {
  float rt;
  double mz;
  float intensity;
};

struct TimsPeak {
  float rt;
  float mobility;
  double mz;
  float intensity;
};

/// Peaks at retention times t0, t0 + dt, ... with the given intensities and one m/z.
std::vector<LcmsPeak> lcmsTrace(std::vector<float> const& intensities, double mz, float t0 = 0.0f, float dt = 1.0f);

/// The clustering's LC-MS table with one row per cluster (the other columns filled with
/// placeholders that the deisotoping input does not read).
LcmsInputClusterTable lcmsTable(std::vector<std::vector<LcmsPeak>> const& clusters);
/// The clustering's ion-mobility table with one row per cluster (identifiers from 100 on).
TimsInputClusterTable timsTable(std::vector<std::vector<TimsPeak>> const& clusters);
/// The peaks in the stores' column order.
StoreTable storeTable(std::vector<TimsPeak> const& peaks);
/// The LC-MS peaks in the converted column order.
LcmsPeakList lcmsPeakList(std::vector<LcmsPeak> const& peaks);

/// Converted tables as the string-cluster builders take them (IDs 0, 1, ...).
LcmsConvertedClusterTable lcmsConverted(std::vector<std::vector<LcmsPeak>> const& clusters);
TimsConvertedClusterTable timsConverted(std::vector<std::vector<TimsPeak>> const& clusters);

/// A logger of the given level that keeps every line it writes.
class RecordingLogger {
  boost::shared_ptr<std::vector<std::string>> m_lines;

public:
  explicit RecordingLogger(qarn::logging::Level::type level);
  std::vector<std::string> const& lines() const { return *m_lines; }
  /// For every line and every key it holds, the line's text from the key on, without its line
  /// break (a line holding two keys gives two entries), in the order written.
  std::vector<std::string> linesFrom(std::initializer_list<char const*> keys) const;

  qarn::logging::Logger logger;
};

}  // namespace qarn::algorithm::cluster_deisotoping::test
