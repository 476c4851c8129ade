/*
 * Builds an OpenCV assertion error with fixed code and text, located by the caller's arguments.
 */
#include <cluster-deisotoping/image/no_pool_buffer.hpp>

namespace qarn::algorithm::cluster_deisotoping {

NoPoolBuffer::NoPoolBuffer(char const* function, char const* file, int line)
    : cv::Exception(cv::Error::StsAssert, "total() == 0 || data != NULL", function, file, line) {}

}  // namespace qarn::algorithm::cluster_deisotoping
