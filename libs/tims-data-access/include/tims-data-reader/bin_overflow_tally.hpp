#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace qarn::io::tims {

/// The peaks that the readers of one store dropped for a TOF index beyond the store's index bins.
/// Every reader of the store's database path shares one tally while any of them lives; when the
/// last one goes, the tally gives one WARN with the count (none when it is 0). That line stands for
/// the decoders' WARN at the first dropped index, which decoderWarningFlag() keeps off.
class BinOverflowTally {
 public:
  /// The tally of the readers of `databasePath` that live now, or a new one.
  static std::shared_ptr<BinOverflowTally> of(const std::string& databasePath, const std::string& binaryPath,
                                              std::uint32_t bins);

  BinOverflowTally(std::string databasePath, std::string binaryPath, std::uint32_t bins);
  BinOverflowTally(const BinOverflowTally&) = delete;
  BinOverflowTally& operator=(const BinOverflowTally&) = delete;
  ~BinOverflowTally();

  void add(std::uint64_t dropped) { dropped_.fetch_add(dropped, std::memory_order_relaxed); }
  std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }
  /// A flag that is set: the decoders that get it give no WARN of their own.
  std::atomic<bool>* decoderWarningFlag() { return &decoderWarned_; }

 private:
  std::string databasePath_;
  std::string binaryPath_;
  std::uint32_t bins_;
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<bool> decoderWarned_{true};
};

}  // namespace qarn::io::tims
