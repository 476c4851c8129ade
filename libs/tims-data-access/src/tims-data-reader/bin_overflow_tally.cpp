/*
 * Lets the users of one database path share a tally of dropped peaks and logs its total when the
 * last owner lets go. The registry holds weak pointers, so it finds a living tally without
 * prolonging its life, and one mutex guards lookup and removal.
 */
#include <tims-data-reader/bin_overflow_tally.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <map>
#include <mutex>
#include <utility>

namespace qarn::io::tims {

namespace {

std::mutex registryMutex;
/// The tallies alive, by database path; expired entries are replaced when asked for again.
std::map<std::string, std::weak_ptr<BinOverflowTally>>& registry() {
  static std::map<std::string, std::weak_ptr<BinOverflowTally>> tallies;
  return tallies;
}

}  // namespace

std::shared_ptr<BinOverflowTally> BinOverflowTally::of(const std::string& databasePath, const std::string& binaryPath,
                                                       std::uint32_t bins) {
  const std::lock_guard<std::mutex> lock(registryMutex);
  std::weak_ptr<BinOverflowTally>& entry = registry()[databasePath];
  std::shared_ptr<BinOverflowTally> tally = entry.lock();
  // A tally with another bin count is not reused, because its log line names the bins. The entry
  // moves to the new tally while the old one lives on with its owners.
  if (!tally || tally->bins_ != bins) {
    tally = std::make_shared<BinOverflowTally>(databasePath, binaryPath, bins);
    entry = tally;
  }
  return tally;
}

BinOverflowTally::BinOverflowTally(std::string databasePath, std::string binaryPath, std::uint32_t bins)
    : databasePath_(std::move(databasePath)), binaryPath_(std::move(binaryPath)), bins_(bins) {}

BinOverflowTally::~BinOverflowTally() {
  const std::uint64_t count = dropped();
  try {
    {
      const std::lock_guard<std::mutex> lock(registryMutex);
      const auto found = registry().find(databasePath_);
      // By now a newer tally may hold this path; its entry has not expired and must stay.
      if (found != registry().end() && found->second.expired()) registry().erase(found);
    }
    if (count == 0) return;
    static logging::Logger logger = logging::Logger::getLogger("qarn.io.tims.TdfReader");
    logging::LoggerStream(logger, logging::Level::WARN)
        << count << (count == 1 ? " peak" : " peaks") << " of " << binaryPath_ << " with a TOF index beyond the "
        << bins_ << " index bins (PeakListIndexScaleFactor x DigitizerNumSamples of " << databasePath_
        << ") dropped.";
  } catch (...) {
    // A tally that goes away must not throw for its log line.
  }
}

}  // namespace qarn::io::tims
