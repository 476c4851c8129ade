#include <zvx3d/zvx_progress_reporter.hpp>

#include <mavo/datatypes/taggable.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/progress_reporter.hpp>
#include <mavo/nodes/workflow.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <oneapi/tbb/concurrent_hash_map.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace qarn::zvx {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

constexpr double forwardInterval = 0.1;  // seconds that must pass between two forwards
constexpr double minimalRise = 0.01;     // a forward must exceed the last one by more than this

std::int64_t nanoseconds(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

}  // namespace

class ZvxProgressReporterImpl {
public:
  struct ProgressNode {
    double weight = 0.0;
    /// Item number -> last reported fraction.
    tbb::concurrent_hash_map<std::uint64_t, double> fractions;
  };

  ZvxProgressReporterImpl() : logger(qarn::logging::Logger::getLogger("qarn.zvx.ZvxProgressReporter")) {}

  void prepareForExecution() const {
    if (!msNumber) {
      QARN_THROW(std::runtime_error(
          "For averaging progress of > 1 node on ms processing path you need to setProgressNumberFunction() for that path type."));
    }
    if (!msmsNumber) {
      QARN_THROW(std::runtime_error(
          "For averaging progress on msms processing path you need to setProgressNumberFunction() for that path type."));
    }
  }

  /// Sum of fraction x weight over the MS nodes that hold a fraction for the item.
  double msShare(std::uint64_t number, bool trace) const {
    double share = 0.0;
    for (auto const& [name, node] : msNodes) {
      tbb::concurrent_hash_map<std::uint64_t, double>::const_accessor entry;
      if (!node.fractions.find(entry, number)) continue;
      share += entry->second * node.weight;
      if (trace) {
        LoggerStream(logger, Level::TRACE) << "item  " << number << ", weight: " << node.weight << ", fraction: " << entry->second;
      }
    }
    return share;
  }

  mutable qarn::logging::Logger logger;
  qarn::mavo::IProgressReportReceiver* receiver = nullptr;
  std::string name;
  ZvxProgressReporter::NumberFunction msNumber;
  ZvxProgressReporter::NumberFunction msmsNumber;
  std::unordered_map<std::string, ProgressNode> msNodes;
  std::optional<std::string> msmsNode;
  std::uint64_t numberMsmsSpectra = 0;
  ZvxProgressReporter::Clock clock = [] { return std::chrono::steady_clock::now(); };

  /// Nanoseconds since the clock's epoch of the last forward (construction at first). Read
  /// without the lock to drop most reports early; rechecked and written under it.
  std::atomic<std::int64_t> lastForwardTime{0};
  /// The decision to forward (both throttles) and the forward itself are made under this lock,
  /// so two reports cannot both pass the change throttle against the same last total and arrive
  /// at the receiver in the wrong order: what the receiver sees never falls.
  std::mutex forwardMutex;
  double lastForwardTotal = 0.0;
};

ZvxProgressReporter::ZvxProgressReporter(qarn::mavo::Node& node, std::string const& name)
    : impl_(std::make_unique<ZvxProgressReporterImpl>()) {
  impl_->name = name;
  impl_->lastForwardTime.store(nanoseconds(impl_->clock()));
  node.registerNewParentCallback(
      [this](qarn::mavo::Workflow* parent) { impl_->receiver = dynamic_cast<qarn::mavo::IProgressReportReceiver*>(parent); });
  node.registerNewNameCallback([this](std::string const& newName) { impl_->name = newName; });
  node.registerPreparationCallback([this] { impl_->prepareForExecution(); });
}

ZvxProgressReporter::~ZvxProgressReporter() = default;

void ZvxProgressReporter::setProgressNumberFunctionMs(NumberFunction numberFunction) {
  impl_->msNumber = std::move(numberFunction);
}

void ZvxProgressReporter::setProgressNumberFunctionMsms(NumberFunction numberFunction) {
  impl_->msmsNumber = std::move(numberFunction);
}

void ZvxProgressReporter::addProgressNodeMs(qarn::mavo::Node& node, double weight) {
  if (dynamic_cast<qarn::mavo::ProgressReporter*>(&node) == nullptr) {
    QARN_THROW(std::runtime_error("Trying to add node that isn't a ProgressReporter."));
  }
  if (impl_->logger.isEnabled(Level::TRACE)) {
    LoggerStream(impl_->logger, Level::TRACE)
        << "Adding '" << node.getNodeName() << "' to ZvxProgressReporter reporter MS watchlist, weight = " << weight;
  }
  auto const [entry, inserted] = impl_->msNodes.try_emplace(node.getNodeName());
  if (inserted) entry->second.weight = weight;
}

void ZvxProgressReporter::setProgressNodeMsms(qarn::mavo::Node& node) {
  if (impl_->msmsNode) {
    QARN_THROW(std::runtime_error(
        "Only ONE msms-processing node must be REGISTERED to count how many msms spectra have been processed."));
  }
  if (impl_->logger.isEnabled(Level::TRACE)) {
    LoggerStream(impl_->logger, Level::TRACE) << "Setting '" << node.getNodeName() << "' as MSMS ZvxProgressReporter node";
  }
  impl_->msmsNode = node.getNodeName();
}

void ZvxProgressReporter::setNumberMsmsSpectra(std::uint64_t count) { impl_->numberMsmsSpectra = count; }

std::uint64_t ZvxProgressReporter::getNumberMsmsSpectra() const { return impl_->numberMsmsSpectra; }

void ZvxProgressReporter::setClock(Clock clock) {
  impl_->clock = std::move(clock);
  impl_->lastForwardTime.store(nanoseconds(impl_->clock()));
}

void ZvxProgressReporter::processProgressReport(std::string const& nodeName, qarn::mavo::Taggable const& item, double fraction) {
  ZvxProgressReporterImpl& in = *impl_;
  bool const trace = in.logger.isEnabled(Level::TRACE);
  if (trace) LoggerStream(in.logger, Level::TRACE) << "Progress report for nodename='" << nodeName << "', fraction " << fraction;
  if (in.receiver == nullptr) return;

  std::uint64_t number = 0;
  double msmsShare = 0.0;
  if (in.msmsNode && nodeName == *in.msmsNode) {
    std::uint64_t const n = in.msmsNumber(item);
    msmsShare = static_cast<double>(n) / static_cast<double>(in.numberMsmsSpectra);
    if (trace) {
      LoggerStream(in.logger, Level::TRACE) << nodeName << " reported " << fraction << " for item " << n
                                            << " (msms processing, msms progress: " << msmsShare << ")";
    }
  } else {
    auto const node = in.msNodes.find(nodeName);
    if (node == in.msNodes.end()) return;
    number = in.msNumber(item);
    if (trace) LoggerStream(in.logger, Level::TRACE) << nodeName << " reported " << fraction << " for item " << number << " (ms processing)";
    tbb::concurrent_hash_map<std::uint64_t, double>::accessor entry;
    node->second.fractions.insert(entry, number);
    entry->second = fraction;
  }

  // Without MS/MS spectra the MS/MS half has nothing to wait for: it counts as done, so the MS
  // path alone brings the total to 1.
  if (in.numberMsmsSpectra == 0) msmsShare = 1.0;

  auto const elapsed = [&in](std::int64_t now) { return static_cast<double>(now - in.lastForwardTime.load()) / 1e9; };
  // The total of 1 (everything done) passes both throttles once, so the parent always learns
  // that the workflow finished, however soon after the last forward it comes.
  bool const mayBeFinal = msmsShare >= 1.0 || std::isnan(msmsShare);
  if (!mayBeFinal && !(elapsed(nanoseconds(in.clock())) > forwardInterval)) return;

  std::lock_guard<std::mutex> lock(in.forwardMutex);
  // Another thread may have forwarded since the check above; its time and total hold now.
  std::int64_t const now = nanoseconds(in.clock());
  double const msShare = in.msShare(number, trace);
  double total = std::min((msShare + msmsShare) * 0.5, 1.0);
  if (std::isnan(total)) total = 1.0;
  bool const final = total >= 1.0 && in.lastForwardTotal < 1.0;
  if (!final && !(elapsed(now) > forwardInterval)) return;
  if (!final && !(total > in.lastForwardTotal + minimalRise)) return;
  if (trace) {
    LoggerStream(in.logger, Level::TRACE) << " Sending total progress: " << total << "(ms progress: " << msShare
                                          << ", msms_progress: " << msmsShare << ")";
  }
  in.receiver->processProgressReport(in.name, item, total);
  in.lastForwardTotal = total;
  in.lastForwardTime.store(now);
}

}  // namespace qarn::zvx
