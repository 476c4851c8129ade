#include <mavo/nodes/averaging_progress_reporter.hpp>

#include <mavo/datatypes/taggable.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/workflow.hpp>

#include <qarn/diag/throw.hpp>

#include <oneapi/tbb/concurrent_hash_map.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace qarn::mavo {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

constexpr double forwardInterval = 0.1;  // seconds between two throttled forwards

}  // namespace

class AveragingProgressReporterImpl {
public:
  struct ProgressNode {
    double weight = 0.0;
    std::string group;
    /// Item number -> last reported fraction.
    tbb::concurrent_hash_map<std::uint64_t, double> progress;
  };

  explicit AveragingProgressReporterImpl(qarn::logging::Logger const& log) : logger(log) {}

  /// The weight of an existing group, or none for a node whose group was replaced.
  double const* groupWeight(std::string const& name) const {
    auto const it = groups.find(name);
    return it != groups.end() ? &it->second : nullptr;
  }

  /// True when every node that counts has stored a fraction of at least 1 for the item.
  bool isComplete(std::uint64_t number) const {
    for (auto const& [name, node] : nodes) {
      if (groupWeight(node.group) == nullptr) continue;
      tbb::concurrent_hash_map<std::uint64_t, double>::const_accessor entry;
      if (!node.progress.find(entry, number) || entry->second < 1.0) return false;
    }
    return true;
  }

  double weightedTotal(std::uint64_t number) const {
    bool const trace = logger.isEnabled(Level::TRACE);
    double total = 0.0;
    for (auto const& [name, node] : nodes) {
      double const* groupWeightValue = groupWeight(node.group);
      if (groupWeightValue == nullptr) continue;
      tbb::concurrent_hash_map<std::uint64_t, double>::const_accessor entry;
      if (!node.progress.find(entry, number)) continue;
      total += entry->second * node.weight * *groupWeightValue;
      if (trace) {
        LoggerStream(logger, Level::TRACE) << " progress calculation: itemId = " << number << ", node '" << name
                                           << "', w_node = " << node.weight << ", progress = " << entry->second << ", group '"
                                           << node.group << "', w_group = " << *groupWeightValue;
      }
    }
    return total;
  }

  /// Marks the item done and drops its fractions; false when another thread did so first.
  bool release(std::uint64_t number) {
    {
      std::lock_guard<std::mutex> lock(completedMutex);
      if (!completed.insert(number).second) return false;
    }
    for (auto& entry : nodes) entry.second.progress.erase(number);
    return true;
  }

  bool isCompleted(std::uint64_t number) const {
    std::lock_guard<std::mutex> lock(completedMutex);
    return completed.count(number) != 0;
  }

  mutable qarn::logging::Logger logger;
  AveragingProgressReporter::NumberFunction numberFunction;
  AveragingProgressReporter::Clock clock = [] { return std::chrono::steady_clock::now(); };
  /// Nanoseconds since the clock's epoch of the last forward; 0 = never.
  std::atomic<std::int64_t> lastForward{0};
  std::unordered_map<std::string, ProgressNode> nodes;
  std::unordered_map<std::string, double> groups{{"0", 1.0}};
  bool defaultGroupPresent = true;
  /// Numbers of the items passed on as complete in this run. A node may still report on such an
  /// item (one completion per piece, say); stored again, its fraction alone would make the
  /// item's total fall back after it was shown complete.
  mutable std::mutex completedMutex;
  std::unordered_set<std::uint64_t> completed;
};

AveragingProgressReporter::AveragingProgressReporter(Node& owner, qarn::logging::Logger const& logger, std::string const& name)
    : impl_(std::make_unique<AveragingProgressReporterImpl>(logger)) {
  setProgressReporterName(name);
  owner.registerNewParentCallback([this](Workflow* parent) { setProgressReceiver(dynamic_cast<IProgressReportReceiver*>(parent)); });
  owner.registerNewNameCallback([this](std::string const& newName) { setProgressReporterName(newName); });
  owner.registerPreparationCallback([this] {
    if (impl_->nodes.size() > 1 && !impl_->numberFunction) {
      QARN_THROW(std::runtime_error("For averaging progress of > 1 node you need to setProgressNumberFunction()."));
    }
    // Items of an earlier run that never completed (suppressed or cut short) are not continued:
    // item numbers go on growing from run to run, so their fractions would only pile up.
    for (auto& entry : impl_->nodes) entry.second.progress.clear();
    {
      std::lock_guard<std::mutex> lock(impl_->completedMutex);
      impl_->completed.clear();
    }
    impl_->lastForward.store(0);
  });
}

AveragingProgressReporter::~AveragingProgressReporter() = default;

void AveragingProgressReporter::addProgressNode(Node& node, double weight, std::string const& group) {
  if (dynamic_cast<ProgressReporter*>(&node) == nullptr) QARN_THROW(std::runtime_error("Trying to add node that isn't a ProgressReporter."));
  if (impl_->groups.count(group) == 0) {
    QARN_THROW(std::runtime_error("Trying to add a progress node for group '" + group + "', but there is no group with that name"));
  }
  auto [it, inserted] = impl_->nodes.try_emplace(node.getNodeName());
  if (inserted) {
    it->second.weight = weight;
    it->second.group = group;
  }
}

void AveragingProgressReporter::addProgressNode(Node& node, double weight) { addProgressNode(node, weight, "0"); }

void AveragingProgressReporter::addProgressGroup(std::string const& name, double weight) {
  if (impl_->groups.count(name) != 0) {
    QARN_THROW(std::runtime_error("Trying to add progress group '" + name + "', but it exists already ('0' is a reserved name)."));
  }
  if (impl_->defaultGroupPresent) {
    impl_->groups.clear();
    impl_->defaultGroupPresent = false;
  }
  impl_->groups.emplace(name, weight);
}

void AveragingProgressReporter::setProgressGroupWeight(std::string const& name, double weight) {
  auto const it = impl_->groups.find(name);
  if (it == impl_->groups.end()) {
    QARN_THROW(std::runtime_error("Trying to set weight of progress group '" + name + "', but there is no such group."));
  }
  it->second = weight;
}

void AveragingProgressReporter::setProgressNumberFunction(NumberFunction numberFunction) {
  impl_->numberFunction = std::move(numberFunction);
}

void AveragingProgressReporter::setClock(Clock clock) { impl_->clock = std::move(clock); }

void AveragingProgressReporter::processProgressReport(std::string const& sender, Taggable const& item, double fraction) {
  auto& in = *impl_;
  bool const trace = in.logger.isEnabled(Level::TRACE);
  if (trace) LoggerStream(in.logger, Level::TRACE) << "Progress report for nodename='" << sender << "', fraction " << fraction;
  IProgressReportReceiver* receiver = getProgressReceiver();
  if (receiver == nullptr) return;
  auto const node = in.nodes.find(sender);
  if (node == in.nodes.end()) return;
  if (in.nodes.size() == 1) {
    receiver->processProgressReport(getProgressReporterName(), item, fraction);
    return;
  }

  std::uint64_t const number = in.numberFunction(item);
  if (trace) LoggerStream(in.logger, Level::TRACE) << sender << " reported " << fraction << " for item " << number;
  if (in.isCompleted(number)) return;
  {
    tbb::concurrent_hash_map<std::uint64_t, double>::accessor entry;
    node->second.progress.insert(entry, number);
    entry->second = fraction;
  }

  // The last report of an item is never held back by the throttle, so its final value arrives.
  bool const complete = fraction >= 1.0 && in.isComplete(number);
  std::int64_t const now = std::chrono::duration_cast<std::chrono::nanoseconds>(in.clock().time_since_epoch()).count();
  if (!complete) {
    double const elapsed = static_cast<double>(now - in.lastForward.load()) / 1e9;
    if (!(elapsed > forwardInterval)) return;
  }
  double const total = in.weightedTotal(number);
  // Of two threads that both completed the item, one passes the completion on; a partial total
  // made while another thread completed the item is not passed on after the completion.
  if (complete ? !in.release(number) : in.isCompleted(number)) return;
  if (trace) {
    LoggerStream(in.logger, Level::TRACE) << " total_progress for itemId '" << number << "' in '" << getProgressReporterName()
                                          << "' is " << total;
  }
  receiver->processProgressReport(getProgressReporterName(), item, std::min(total, 1.0));
  in.lastForward.store(now);
}

std::size_t AveragingProgressReporter::getNumTrackedItems() const {
  std::set<std::uint64_t> numbers;
  for (auto const& entry : impl_->nodes) {
    for (auto const& fraction : entry.second.progress) numbers.insert(fraction.first);
  }
  return numbers.size();
}

}  // namespace qarn::mavo
