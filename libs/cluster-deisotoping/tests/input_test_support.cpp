/*
 * Turns short hand-written peak lists into the tables the deisotoping input tests work on, and
 * supplies test doubles for cancellation and logging. The builders go row by row and keep the
 * order given; those for converted tables call the flat peak-list builders for each cluster. The
 * recording logger and its sink share one vector of lines, which is how a test reads back what was
 * logged.
 */
#include "input_test_support.hpp"

#include <qarn/logging/sink.hpp>

#include <boost/make_shared.hpp>

#include <mutex>

namespace qarn::algorithm::cluster_deisotoping::test {
namespace {

// The mutex covers writes only. RecordingLogger reads the same vector without it, so read the
// lines once no thread is logging any more.
class RecordingSink : public qarn::logging::impl::ISink {
public:
  explicit RecordingSink(boost::shared_ptr<std::vector<std::string>> lines) : m_lines(std::move(lines)) {}
  void write(qarn::logging::impl::Event const& event) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines->push_back(event.text);
  }

private:
  std::mutex m_mutex;
  boost::shared_ptr<std::vector<std::string>> m_lines;
};

qarn::logging::Logger makeLogger(qarn::logging::Level::type level, boost::shared_ptr<std::vector<std::string>> lines) {
  auto impl = boost::make_shared<qarn::logging::Logger::Impl>();
  impl->name = "test.deisotoping.input";
  impl->level = level;
  impl->sinks.push_back(qarn::logging::impl::SinkInfo{boost::make_shared<RecordingSink>(std::move(lines)), level});
  return qarn::logging::Logger(qarn::logging::Logger::Init{impl});
}

}  // namespace

// The poll is counted before the check, so cancelled polls count too: starting from 2, the answers
// are false, false, true and polls() is then 3. Returning at zero also keeps the unsigned m_left
// from wrapping round.
bool CountdownCallback::cancellationRequested() const {
  ++m_polls;
  if (m_left == 0) return true;
  --m_left;
  return false;
}

std::vector<LcmsPeak> lcmsTrace(std::vector<float> const& intensities, double mz, float t0, float dt) {
  std::vector<LcmsPeak> peaks;
  for (std::size_t i = 0; i < intensities.size(); ++i) peaks.push_back({t0 + dt * float(i), mz, intensities[i]});
  return peaks;
}

LcmsInputClusterTable lcmsTable(std::vector<std::vector<LcmsPeak>> const& clusters) {
  LcmsInputClusterTable table;
  for (auto const& cluster : clusters) {
    LcmsInputPeakList peaks;
    // The m/z comes first in this row type, whereas lcmsPeakList puts the retention time first.
    for (LcmsPeak const& p : cluster) peaks.push_back(LcmsInputPeakList::row_type(p.mz, p.rt, p.intensity));
    table.push_back(LcmsInputClusterTable::row_type(500.0, 1.0f, 1.0f, std::move(peaks), characteristic_points_type{}));
  }
  return table;
}

TimsInputClusterTable timsTable(std::vector<std::vector<TimsPeak>> const& clusters) {
  TimsInputClusterTable table;
  std::int64_t id = 100;
  for (auto const& cluster : clusters) {
    TimsInputPeakList peaks;
    for (TimsPeak const& p : cluster) peaks.push_back(TimsInputPeakList::row_type(p.mz, p.mobility, p.rt, p.intensity));
    table.push_back(TimsInputClusterTable::row_type(id++, 7, 500.0, 1.0, 1.0, 1.0, std::move(peaks)));
  }
  return table;
}

StoreTable storeTable(std::vector<TimsPeak> const& peaks) {
  StoreTable table;
  for (TimsPeak const& p : peaks) table.push_back(StoreTable::row_type(p.rt, p.mobility, p.mz, p.intensity));
  return table;
}

LcmsPeakList lcmsPeakList(std::vector<LcmsPeak> const& peaks) {
  LcmsPeakList table;
  for (LcmsPeak const& p : peaks) table.push_back(LcmsPeakList::row_type(p.rt, p.mz, p.intensity));
  return table;
}

LcmsConvertedClusterTable lcmsConverted(std::vector<std::vector<LcmsPeak>> const& clusters) {
  LcmsConvertedClusterTable table;
  // An empty cluster still gets a row, so each ID equals the cluster's index in the argument.
  for (std::size_t i = 0; i < clusters.size(); ++i)
    table.push_back(LcmsConvertedClusterTable::row_type(i, lcmsPeakList(clusters[i])));
  return table;
}

TimsConvertedClusterTable timsConverted(std::vector<std::vector<TimsPeak>> const& clusters) {
  TimsConvertedClusterTable table;
  for (std::size_t i = 0; i < clusters.size(); ++i)
    table.push_back(TimsConvertedClusterTable::row_type(i, storeTable(clusters[i])));
  return table;
}

// m_lines must stay declared before logger: members are initialised in declaration order, and
// makeLogger copies the pointer.
RecordingLogger::RecordingLogger(qarn::logging::Level::type level)
    : m_lines(boost::make_shared<std::vector<std::string>>()), logger(makeLogger(level, m_lines)) {}

std::vector<std::string> RecordingLogger::linesFrom(std::initializer_list<char const*> keys) const {
  std::vector<std::string> found;
  for (std::string const& line : *m_lines) {
    // Entries from one line follow the order of the keys, not their place in the text: "a=1 b=2"
    // with keys "b=", "a=" gives "b=2", then "a=1 b=2".
    for (char const* key : keys) {
      auto const at = line.find(key);
      if (at == std::string::npos) continue;
      std::string text = line.substr(at);
      while (!text.empty() && text.back() == '\n') text.pop_back();
      found.push_back(text);
    }
  }
  return found;
}

}  // namespace qarn::algorithm::cluster_deisotoping::test
