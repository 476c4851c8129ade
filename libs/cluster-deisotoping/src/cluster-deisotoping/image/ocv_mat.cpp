#include <cluster-deisotoping/image/ocv_mat.hpp>

#include <cluster-deisotoping/misc/helper.hpp>

#include "cluster-deisotoping/misc/sanitizer_build.hpp"

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <opencv2/core.hpp>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <utility>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

/// The failure path of the destructor, which cannot throw: the ERROR line, then, in sanitizer
/// builds, the end of the process rather than going on with a pool in doubt.
void reportFromDestructor(std::string const& message) noexcept {
  try {
    auto logger = qarn::logging::Logger::getLogger("qarn.algorithm.cluster_deisotoping.OcvMat");
    qarn::logging::LoggerStream(logger, qarn::logging::Level::ERROR) << message;
  } catch (...) {
    // Nothing else can be done about a logger that fails here.
  }
  if constexpr (kSanitizerBuild) {
    // Also on standard error: an asynchronous log sink would lose the line with the process.
    std::cerr << message << std::endl;
    std::abort();
  }
}

}  // namespace

bool const OcvMat::kEndsProcessOnBadPointer = kSanitizerBuild;

std::size_t OcvMat::elementSize(int type) {
  switch (type) {
    case CV_8U:
      return 1;
    case CV_16U:
      return 2;
    case CV_32S:
    case CV_32F:
      return 4;
    case CV_64F:
      return 8;
    default:
      throwLogic("numBytes: unknown image type");
  }
}

std::size_t OcvMat::numBytes(std::span<int const> sizes, int type) {
  std::size_t bytes = elementSize(type);
  for (int size : sizes) {
    if (size < 0) throwLogic("numBytes: negative image size");
    if (__builtin_mul_overflow(bytes, static_cast<std::size_t>(size), &bytes)) throwLogic("numBytes: image too large");
  }
  return bytes;
}

OcvMat::OcvMat(int rows, int cols, int type, std::shared_ptr<MemoryAllocator> allocator, std::optional<double> initial)
    : m_pool(std::move(allocator)) {
  int const sizes[] = {rows, cols};
  create(sizes, type, initial);
}

OcvMat::OcvMat(int size0, int size1, int size2, int type, std::shared_ptr<MemoryAllocator> allocator,
               std::optional<double> initial)
    : m_pool(std::move(allocator)) {
  int const sizes[] = {size0, size1, size2};
  create(sizes, type, initial);
}

void OcvMat::create(std::span<int const> sizes, int type, std::optional<double> initial) {
  std::size_t const bytes = numBytes(sizes, type);
  m_buffer = getPool()->allocAligned(bytes, kAlignment);
  // OpenCV's own check of user data, which its n-dimensional header does not make.
  if (m_buffer == nullptr && bytes != 0) throw NoPoolBuffer(CV_Func, __FILE__, __LINE__);
  try {
    mat = cv::Mat(static_cast<int>(sizes.size()), sizes.data(), type, m_buffer);
    if (initial) mat = cv::Scalar::all(*initial);
  } catch (...) {
    mat = cv::Mat();
    if (m_buffer != nullptr) m_pool->free(std::exchange(m_buffer, nullptr));
    throw;
  }
}

OcvMat::OcvMat(OcvMat&& other) noexcept
    : m_pool(other.m_pool), m_buffer(std::exchange(other.m_buffer, nullptr)), mat(std::move(other.mat)) {
  other.mat = cv::Mat();
}

OcvMat& OcvMat::operator=(OcvMat&& other) {
  if (this == &other) return *this;
  free();
  m_pool = other.m_pool;
  m_buffer = std::exchange(other.m_buffer, nullptr);
  mat = std::move(other.mat);
  other.mat = cv::Mat();
  return *this;
}

OcvMat::~OcvMat() {
  if (m_buffer == nullptr) return;
  bool const moved = mat.data != m_buffer;
  mat = cv::Mat();
  if (moved) reportFromDestructor("~OcvMat: unexpected data pointer");
  try {
    m_pool->free(m_buffer);
  } catch (std::exception const& e) {
    reportFromDestructor(std::string("~OcvMat: ") + e.what());
  }
}

void OcvMat::free() {
  void* const buffer = std::exchange(m_buffer, nullptr);
  bool const moved = buffer != nullptr && mat.data != buffer;
  mat = cv::Mat();
  if (buffer == nullptr) return;
  // The buffer goes back first, so that the matrix stays consistent after the error.
  m_pool->free(buffer);
  if (moved) throwLogic("~OcvMat: unexpected data pointer");
}

std::shared_ptr<MemoryAllocator> const& OcvMat::getPool() const {
  if (!m_pool) throwLogic("OcvMat::getPool: not set");
  return m_pool;
}

}  // namespace qarn::algorithm::cluster_deisotoping
