#pragma once

#include <fft/descriptor.hpp>
#include <fft/precision.hpp>

#include <cstddef>
#include <map>
#include <memory>

namespace qarn::fft {

/// Cache of prepared transforms by length and precision. Lengths below `largeFFTSize` are kept
/// per length and precision; larger lengths share one slot that holds only the latest one.
/// A handler is used by one thread at a time.
class DescriptorHandler {
public:
  using DescriptorMap = std::map<std::size_t, std::unique_ptr<Descriptor>>;

  static constexpr std::size_t largeFFTSize = 65536;

  DescriptorHandler() = default;
  DescriptorHandler(DescriptorHandler const&) = delete;
  DescriptorHandler& operator=(DescriptorHandler const&) = delete;
  virtual ~DescriptorHandler();

  /// Returns the prepared transform of length n; valid until the cache is cleared or, for a
  /// large length, until the next large request of another length or precision.
  /// Throws std::runtime_error when n is 0 or the transform cannot be prepared.
  Descriptor& getDescriptor(std::size_t n, Precision precision);

  /// Returns when `status` is 0; otherwise throws std::runtime_error naming the failure.
  static void checkForErrors(int status);

  /// Frees every descriptor of `cache` and empties it.
  static void clearCache(DescriptorMap& cache);
  /// Frees every cached descriptor, the large one included.
  void clearDescriptors();

  /// Number of descriptors prepared by this handler so far (cache misses).
  std::size_t preparedCount() const { return prepared_; }
  /// Number of descriptors currently held, the large one included.
  std::size_t cachedCount() const;

private:
  std::unique_ptr<Descriptor> prepare(std::size_t n, Precision precision);

  DescriptorMap doubleCache_;
  DescriptorMap singleCache_;
  std::unique_ptr<Descriptor> large_;
  std::size_t prepared_ = 0;
};

}  // namespace qarn::fft
