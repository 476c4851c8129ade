#pragma once

// Whether this library is built with AddressSanitizer (the asan preset): such builds track pool
// addresses and end the process on a corrupt image buffer instead of going on.
#if defined(__SANITIZE_ADDRESS__)
#define QARN_DEISOTOPING_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QARN_DEISOTOPING_SANITIZED 1
#endif
#endif
#ifndef QARN_DEISOTOPING_SANITIZED
#define QARN_DEISOTOPING_SANITIZED 0
#endif

namespace qarn::algorithm::cluster_deisotoping {

inline constexpr bool kSanitizerBuild = QARN_DEISOTOPING_SANITIZED != 0;

}  // namespace qarn::algorithm::cluster_deisotoping
