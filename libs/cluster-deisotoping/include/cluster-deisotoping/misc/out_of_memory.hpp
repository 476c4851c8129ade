#pragma once

#include <exception>

namespace qarn::algorithm::cluster_deisotoping {

/// Whether `error` tells that memory ran out, by its type: std::bad_alloc (and the types derived
/// from it), an OpenCV error (cv::Exception) of code cv::Error::StsNoMem, or NoPoolBuffer (an
/// allocator gave no buffer for an image). False for null.
bool isOutOfMemory(std::exception_ptr const& error);

/// Throws the processing event "outOfMemory" with an empty text when `error` tells that memory
/// ran out (`isOutOfMemory`); otherwise throws `error` on unchanged.
[[noreturn]] void rethrowMappingOutOfMemory(std::exception_ptr const& error);

}  // namespace qarn::algorithm::cluster_deisotoping
