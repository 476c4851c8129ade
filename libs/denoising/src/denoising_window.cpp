#include <denoising/denoising_window.hpp>

#include <cstddef>
#include <utility>

namespace qarn::algorithm {

std::pair<std::size_t, std::size_t> denoisingWindow(std::size_t frame, std::size_t count, std::size_t k) {
  if (k == 0) return {frame, frame};
  if (count <= 2 * k) return {0, count - 1};
  if (frame <= k) return {0, 2 * k};
  if (frame + k >= count) return {count - 2 * k, count - 1};
  return {frame - k, frame + k};
}

}  // namespace qarn::algorithm
