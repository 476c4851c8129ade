#pragma once

namespace qarn::fft {

/// Floating-point precision of a prepared transform.
enum class Precision { Double, Single };

}  // namespace qarn::fft
