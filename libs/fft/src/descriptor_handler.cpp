/*
 * Finds or prepares a transform for a length and precision, so that repeated requests skip FFTW
 * planning. A request goes either to the single large slot or to the map of its precision, and a
 * miss in both cases runs through prepare, which turns failures into one kind of exception by way
 * of checkForErrors.
 */
#include <fft/descriptor_handler.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <string>

namespace qarn::fft {

namespace {

enum Status { kOk = 0, kZeroLength = 1, kPrepareFailed = 2 };

char const* statusMessage(int status) {
  switch (status) {
    case kZeroLength: return "transform length must be at least 1";
    case kPrepareFailed: return "the transform could not be prepared";
    default: return "unknown failure";
  }
}

}  // namespace

DescriptorHandler::~DescriptorHandler() { clearDescriptors(); }

void DescriptorHandler::checkForErrors(int status) {
  if (status == kOk) return;
  QARN_THROW(std::runtime_error(std::string("DescriptorHandler::getDescriptor(...): ") + statusMessage(status)));
}

// Never returns null, since checkForErrors throws for both failure codes. The counter moves only
// after success, so failed attempts are not counted.
std::unique_ptr<Descriptor> DescriptorHandler::prepare(std::size_t n, Precision precision) {
  if (n == 0) checkForErrors(kZeroLength);
  std::unique_ptr<Descriptor> d;
  try {
    d = std::make_unique<Descriptor>(n, precision);
  } catch (std::runtime_error const&) {
    checkForErrors(kPrepareFailed);
  }
  ++prepared_;
  return d;
}

Descriptor& DescriptorHandler::getDescriptor(std::size_t n, Precision precision) {
  // Length 65535 is still kept in a map; 65536 is the first to use the slot.
  if (n >= largeFFTSize) {
    if (large_ && large_->length() == n && large_->precision() == precision && large_->complexDomain()) return *large_;
    // Freeing the old transform first avoids holding two large buffers at once. If prepare then
    // throws, the slot stays empty.
    large_.reset();
    large_ = prepare(n, precision);
    return *large_;
  }
  DescriptorMap& cache = precision == Precision::Single ? singleCache_ : doubleCache_;
  auto it = cache.find(n);
  if (it != cache.end()) return *it->second;
  auto d = prepare(n, precision);
  Descriptor& ref = *d;
  cache.emplace(n, std::move(d));
  return ref;
}

void DescriptorHandler::clearCache(DescriptorMap& cache) { cache.clear(); }

void DescriptorHandler::clearDescriptors() {
  clearCache(doubleCache_);
  clearCache(singleCache_);
  large_.reset();
}

std::size_t DescriptorHandler::cachedCount() const {
  return doubleCache_.size() + singleCache_.size() + (large_ ? 1 : 0);
}

}  // namespace qarn::fft
