#pragma once

#include <opencv2/core.hpp>

namespace qarn::algorithm::cluster_deisotoping {

/// OpenCV's assertion "total() == 0 || data != NULL" (code cv::Error::StsAssert), raised when an
/// allocator gives no buffer for a non-empty matrix: an OpenCV error like the one OpenCV raises
/// for missing user data, whose type also tells that memory ran out.
class NoPoolBuffer : public cv::Exception {
public:
  NoPoolBuffer(char const* function, char const* file, int line);
};

}  // namespace qarn::algorithm::cluster_deisotoping
