// Image matrices over pool buffers: byte counts and refused types, initial values, moves that
// give buffers back to the right allocator, and the check that OpenCV never replaced a pool
// buffer with its own.
#include <cluster-deisotoping/image/ocv_mat.hpp>
#include <cluster-deisotoping/memory/custom_pool.hpp>
#include <cluster-deisotoping/memory/memory_pool.hpp>

#include "parameter_test_support.hpp"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::capturedLog;
using test::messageOf;

/// A CustomPool that records every request and every buffer given back.
class RecordingAllocator : public MemoryAllocator {
public:
  void* alloc(std::size_t size) override {
    // Noted before the pool is asked, so a request that the pool cannot serve is on record too.
    requests.push_back(size);
    return m_pool.alloc(size);
  }
  void* allocAligned(std::size_t size, std::size_t alignment) override {
    alignments.push_back(alignment);
    // The base class turns the aligned request into a call of alloc above, which is why one matrix
    // is expected to leave one entry in both lists.
    return MemoryAllocator::allocAligned(size, alignment);
  }
  // Null pointers are recorded like others, so an empty freed list shows that no call came at all.
  void free(void* p) override {
    freed.push_back(p);
    m_pool.free(p);
  }
  // Chunks given back stay in the pool's list, marked available, so only the others count as held.
  // Together with the freed list it shows that the pool took the pointer back.
  std::size_t held() const {
    std::size_t n = 0;
    for (auto const& chunk : m_pool.chunks()) n += chunk.available ? 0 : 1;
    return n;
  }

  std::vector<std::size_t> requests;
  std::vector<std::size_t> alignments;
  std::vector<void*> freed;

private:
  CustomPool m_pool;
};

/// Gives nothing, whatever the request.
class EmptyAllocator : public MemoryAllocator {
public:
  void* alloc(std::size_t) override { return nullptr; }
  void free(void*) override {}
};

TEST(OcvMat, TakesRowsTimesColumnsTimesElementSizeAlignedFromItsAllocator) {
  struct Case {
    std::vector<int> sizes;
    int type;
    // Written out by hand as rows * columns (* third size) * element size, e.g. 4 * 1 * 5 elements
    // of 2 bytes make 40.
    std::size_t bytes;
  };
  std::vector<Case> const cases{{{3, 4}, CV_8UC1, 12},  {{3, 4}, CV_16U, 24}, {{3, 4}, CV_32S, 48},
                                {{3, 4}, CV_32F, 48},   {{3, 4}, CV_64F, 96}, {{2, 2, 2}, CV_64F, 64},
                                {{4, 1, 5}, CV_16U, 40}};
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.sizes.size() << " dimensions");
    // A new allocator for each case, so that its lists hold the calls of one matrix only.
    auto allocator = std::make_shared<RecordingAllocator>();
    {
      OcvMat const m = c.sizes.size() == 2 ? OcvMat(c.sizes[0], c.sizes[1], c.type, allocator)
                                           : OcvMat(c.sizes[0], c.sizes[1], c.sizes[2], c.type, allocator);
      EXPECT_EQ(allocator->requests, std::vector<std::size_t>{c.bytes});
      EXPECT_EQ(allocator->alignments, std::vector<std::size_t>{OcvMat::kAlignment});
      EXPECT_EQ(m.mat.data, m.buffer());
      EXPECT_EQ(m.mat.type(), c.type);
      EXPECT_EQ(m.mat.dims, static_cast<int>(c.sizes.size()));
      // Without gaps between the rows, the element count times the element size is the whole
      // buffer, which the next check relies on.
      EXPECT_TRUE(m.mat.isContinuous());
      EXPECT_EQ(m.mat.total() * m.mat.elemSize(), c.bytes);
      EXPECT_EQ(m.getPool(), allocator);
    }
    // The matrix went out of scope just above; its destructor is the only one that could have
    // given the buffer back.
    EXPECT_EQ(allocator->freed.size(), 1u);
    EXPECT_EQ(allocator->held(), 0u);
  }
}

TEST(OcvMat, RefusesOtherTypesNegativeSizesAndByteCountsBeyondTheAddressSpace) {
  auto allocator = std::make_shared<RecordingAllocator>();
  // The last three have an element depth that is accepted with one channel, so the check has to
  // look at the whole type and not at the depth alone.
  for (int type : {CV_8S, CV_16S, CV_16F, CV_32FC2, CV_8UC3, CV_64FC4}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(messageOf<std::logic_error>([&] { OcvMat(3, 4, type, allocator); }), "numBytes: unknown image type");
  }
  EXPECT_EQ(messageOf<std::logic_error>([&] { OcvMat(-1, 4, CV_32F, allocator); }), "numBytes: negative image size");
  // 2^31 - 1 cubed doubles: far beyond 64 bits; in 32-bit arithmetic such products wrap into
  // small, undersized buffers.
  int const big = std::numeric_limits<int>::max();
  EXPECT_EQ(messageOf<std::logic_error>([&] { OcvMat(big, big, big, CV_64F, allocator); }), "numBytes: image too large");
  // 2^32 elements of 8 bytes are large but valid. The element count alone would wrap to 0 in 32
  // bits. Only the count is computed here, no memory is asked for.
  EXPECT_EQ(OcvMat::numBytes(std::vector<int>{65536, 65536}, CV_64F), std::size_t{1} << 35);
  // Sizes and types are checked before the allocator is asked, so a refused matrix leaves nothing
  // to give back.
  EXPECT_TRUE(allocator->requests.empty());
}

TEST(OcvMat, WithoutAllocatorOrMemoryNoMatrixIsMade) {
  EXPECT_EQ(messageOf<std::logic_error>([] { OcvMat(2, 2, CV_32F, nullptr); }), "OcvMat::getPool: not set");
  EXPECT_EQ(messageOf<std::logic_error>([] { OcvMat().getPool(); }), "OcvMat::getPool: not set");
  // Four elements over a null pointer break OpenCV's own assertion in the Mat constructor. Only
  // the condition is looked for, as the full message also carries source location and version.
  std::string const refused = messageOf<cv::Exception>([] { OcvMat(2, 2, CV_32F, std::make_shared<EmptyAllocator>()); });
  EXPECT_NE(refused.find("total() == 0 || data != NULL"), std::string::npos) << refused;
}

TEST(OcvMat, AnInitialValueFillsEveryElementOtherwiseARecycledBufferKeepsItsContent) {
  auto allocator = std::make_shared<RecordingAllocator>();
  void* buffer = nullptr;
  {
    OcvMat m(2, 3, 4, CV_64F, allocator, 7.5);
    for (std::size_t i = 0; i < m.mat.total(); ++i) EXPECT_EQ(m.mat.ptr<double>()[i], 7.5);
    buffer = m.buffer();
  }
  OcvMat again(2, 3, 4, CV_64F, allocator);
  // 2 * 3 * 4 doubles are 192 bytes both times, so the pool hands out the same chunk again. Code
  // that gives no initial value must write the elements before it reads them.
  EXPECT_EQ(again.buffer(), buffer);
  EXPECT_EQ(again.mat.at<double>(1, 2, 3), 7.5);
  OcvMat zero(2, 3, 4, CV_64F, allocator, 0.0);
  // The 24 values are seen as one row through a second header over the same memory; that header
  // neither copies nor owns them.
  EXPECT_EQ(cv::countNonZero(cv::Mat(1, static_cast<int>(zero.mat.total()), CV_64F, zero.mat.data)), 0);
}

TEST(OcvMat, AnEmptyMatrixAsksForZeroBytesAndIsValid) {
  auto recording = std::make_shared<RecordingAllocator>();
  {
    OcvMat m(0, 5, CV_32F, recording, 1.0);
    // 0 * 5 elements: the allocator is still asked, once, and whatever it returns is given back
    // like another buffer.
    EXPECT_EQ(recording->requests, std::vector<std::size_t>{0});
    EXPECT_TRUE(m.mat.empty());
    EXPECT_EQ(m.mat.data, m.buffer());
  }
  EXPECT_EQ(recording->held(), 0u);
  // The block pool has nothing for 0 bytes: no buffer, nothing given back.
  auto pool = std::make_shared<MemoryPool>(true);
  OcvMat m(4, 0, CV_64F, pool, 0.0);
  // A null buffer passes OpenCV's assertion here because the matrix has no elements, unlike the 2
  // x 2 one over an allocator without memory.
  EXPECT_EQ(m.buffer(), nullptr);
  EXPECT_TRUE(m.mat.empty());
  m.free();
  EXPECT_TRUE(pool->blocks().empty());
}

TEST(OcvMat, BuffersFromThePackedPoolAreAligned) {
  auto pool = std::make_shared<MemoryPool>(true);
  // Three bytes at the front leave the next free position unaligned, so the matrix is aligned only
  // if the pool skips ahead.
  pool->alloc(3);
  OcvMat m(5, 7, CV_64F, pool, 1.0);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m.buffer()) % OcvMat::kAlignment, 0u);
  EXPECT_EQ(cv::sum(m.mat)[0], 35.0);
  m.free();
  // The three bytes are still out, so one live allocation remains after the matrix has gone back.
  EXPECT_EQ(pool->blocks().at(0).liveCount, 1u);
}

TEST(OcvMat, MovingHandsTheBufferOverAndTheSourceGivesNothingBack) {
  auto allocator = std::make_shared<RecordingAllocator>();
  OcvMat source(3, 3, CV_32F, allocator, 2.0);
  void* buffer = source.buffer();
  {
    OcvMat target(std::move(source));
    EXPECT_EQ(target.buffer(), buffer);
    EXPECT_EQ(target.mat.data, buffer);
    EXPECT_EQ(target.mat.at<float>(2, 2), 2.0f);
    EXPECT_EQ(source.buffer(), nullptr);
    EXPECT_TRUE(source.mat.empty());
    EXPECT_EQ(source.getPool(), allocator);  // the source keeps its allocator
    // With no buffer left, this must not reach the allocator; a second return would free memory
    // that the target still uses.
    source.free();
    EXPECT_TRUE(allocator->freed.empty());
  }
  // The source is still alive here, so the one entry comes from the target's destructor.
  EXPECT_EQ(allocator->freed, std::vector<void*>{buffer});
}

TEST(OcvMat, MoveAssignmentGivesTheOldBufferBackToItsOwnAllocatorFirst) {
  auto first = std::make_shared<RecordingAllocator>();
  auto second = std::make_shared<RecordingAllocator>();
  OcvMat target(2, 2, CV_16U, first, 1.0);
  void* old = target.buffer();
  OcvMat source(4, 4, CV_32S, second, 3.0);
  void* fresh = source.buffer();

  target = std::move(source);
  // Two allocators make a mix-up visible: the old buffer has to go to the first, and the second
  // must get nothing while the target holds its buffer.
  EXPECT_EQ(first->freed, std::vector<void*>{old});
  EXPECT_TRUE(second->freed.empty());
  EXPECT_EQ(target.getPool(), second);
  EXPECT_EQ(target.mat.data, fresh);
  EXPECT_EQ(target.mat.at<int>(3, 3), 3);

  // Assigning an empty matrix also takes over its missing allocator, whereas free() keeps the
  // allocator in place.
  target = OcvMat();
  EXPECT_EQ(second->freed, std::vector<void*>{fresh});
  EXPECT_EQ(messageOf<std::logic_error>([&] { target.getPool(); }), "OcvMat::getPool: not set");
}

TEST(OcvMat, FreeingTwiceGivesTheBufferBackOnce) {
  auto allocator = std::make_shared<RecordingAllocator>();
  OcvMat m(2, 2, CV_8U, allocator);
  m.free();
  m.free();
  EXPECT_EQ(allocator->freed.size(), 1u);
  EXPECT_TRUE(m.mat.empty());
  EXPECT_EQ(m.getPool(), allocator);
}

TEST(OcvMat, OpenCVWritesIntoAPoolMatrixOfTheRightSizeAndType) {
  auto allocator = std::make_shared<RecordingAllocator>();
  OcvMat in(4, 5, CV_32F, allocator, 0.0);
  in.mat.at<float>(2, 2) = 9.0f;
  OcvMat out(4, 5, CV_32F, allocator);
  // Depth -1 keeps the input's type, so the output already fits and OpenCV writes in place.
  // Unnormalised sums: the 3 x 3 window at (1, 1) reaches the 9 at (2, 2), the one at (0, 0) does
  // not.
  cv::boxFilter(in.mat, out.mat, -1, cv::Size(3, 3), cv::Point(-1, -1), false, cv::BORDER_CONSTANT);
  EXPECT_EQ(out.mat.data, out.buffer());
  EXPECT_EQ(out.mat.at<float>(1, 1), 9.0f);
  EXPECT_EQ(out.mat.at<float>(0, 0), 0.0f);
  EXPECT_NO_THROW(out.free());
}

TEST(OcvMat, AReallocationByOpenCVIsReportedWhenTheBufferGoesBack) {
  auto allocator = std::make_shared<RecordingAllocator>();
  OcvMat m(2, 2, CV_32F, allocator, 0.0);
  void* buffer = m.buffer();
  // An output of another size: OpenCV drops the header's data and allocates its own.
  cv::Mat(3, 3, CV_32F, cv::Scalar(1.0)).copyTo(m.mat);
  // The rest means something only if OpenCV did switch to memory of its own, hence the assertion
  // that stops the test.
  ASSERT_NE(m.mat.data, buffer);
  EXPECT_EQ(messageOf<std::logic_error>([&] { m.free(); }), "~OcvMat: unexpected data pointer");
  // The pool buffer went back all the same, and the matrix is consistent and empty.
  EXPECT_EQ(allocator->freed, std::vector<void*>{buffer});
  EXPECT_EQ(allocator->held(), 0u);
  EXPECT_EQ(m.buffer(), nullptr);
  EXPECT_TRUE(m.mat.empty());
}

/// A matrix over a pool buffer whose header OpenCV reallocated, destroyed at the end of scope.
void destroyReallocatedMatrix(std::shared_ptr<MemoryAllocator> const& allocator) {
  OcvMat m(2, 2, CV_32F, allocator, 0.0);
  // 5 x 5 does not fit the 2 x 2 header, so create() allocates, and the mismatch is met by the
  // destructor instead of an explicit free().
  m.mat.create(5, 5, CV_32F);
}

TEST(OcvMatDeathTest, AReallocatedMatrixIsLoggedAtErrorAndEndsTheProcessInSanitizerBuilds) {
  auto allocator = std::make_shared<RecordingAllocator>();
  if (OcvMat::kEndsProcessOnBadPointer) {
    // The child process then runs the test binary anew instead of continuing from a fork, which
    // matters when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(destroyReallocatedMatrix(allocator), "~OcvMat: unexpected data pointer");
  } else {
    std::string const log = capturedLog([&] { destroyReallocatedMatrix(allocator); });
    EXPECT_NE(log.find("[ERROR] qarn.algorithm.cluster_deisotoping.OcvMat: ~OcvMat: unexpected data pointer"),
              std::string::npos)
        << log;
    // Checked in this branch only: a death test runs in a child process, whose changes to the
    // allocator are not seen here.
    EXPECT_EQ(allocator->freed.size(), 1u);
    EXPECT_EQ(allocator->held(), 0u);
  }
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
