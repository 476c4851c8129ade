#pragma once

#include <denoising/denoising_window.hpp>

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

namespace qarn::algorithm {

/// The frame bookkeeping of the windowed denoiser (TIMSOnlineDenoising) for judging several frames
/// at a time: frames are added in acquisition order, and each addition, and the end of the
/// stream, hands out the frames that can be judged now, in frame order, each with the frames of
/// its window (denoisingWindow). The judging itself (filterFrameInWindow on the windows' events)
/// may then run for several frames at once; judged in order, the frames are those the online
/// denoiser emits, and a frame is ready at the submit (or the final processing) at which that
/// denoiser would emit it. Only the frames of the windows still to come are held.
///
/// `Prepared` is anything the caller keeps per frame (its events, scan count, metadata), shared
/// with the ready frames' windows. One thread at a time.
template <class Prepared>
class DenoisingWindows {
public:
  using Shared = std::shared_ptr<Prepared const>;

  /// A frame to judge: its number in the stream, itself, its window (ascending frame numbers,
  /// itself among them) and whether the end of the stream made it ready.
  struct Ready {
    std::size_t frame = 0;
    Shared own;
    std::vector<Shared> window;
    bool atEnd = false;
  };

  explicit DenoisingWindows(std::size_t frameTolerance) : k_(frameTolerance) {}

  /// Adds the next frame; appends the frames now ready to `ready`.
  void add(Shared frame, std::vector<Ready>& ready) {
    std::size_t const number = added_++;
    held_.push_back(std::move(frame));
    if (number < 2 * k_) return;
    if (k_ == 0) {
      hand(number, number, number, false, ready);
    } else if (number == 2 * k_) {
      for (std::size_t j = 0; j <= k_; ++j) hand(j, 0, 2 * k_, false, ready);
    } else {
      hand(number - k_, number - 2 * k_, number, false, ready);
    }
    // The next window starts one frame later.
    held_.pop_front();
    ++firstHeld_;
  }

  /// The end of the stream: appends the frames not handed out yet to `ready`.
  void finish(std::vector<Ready>& ready) {
    std::size_t const count = added_;
    if (k_ == 0 || count == 0) return;
    if (count <= 2 * k_) {
      for (std::size_t j = 0; j < count; ++j) hand(j, 0, count - 1, true, ready);
    } else {
      for (std::size_t j = count - k_; j < count; ++j) hand(j, count - 2 * k_, count - 1, true, ready);
    }
    held_.clear();
  }

  std::size_t added() const { return added_; }

private:
  void hand(std::size_t frame, std::size_t first, std::size_t last, bool atEnd, std::vector<Ready>& ready) const {
    Ready r;
    r.frame = frame;
    r.own = held_[frame - firstHeld_];
    r.window.assign(held_.begin() + static_cast<std::ptrdiff_t>(first - firstHeld_),
                    held_.begin() + static_cast<std::ptrdiff_t>(last - firstHeld_ + 1));
    r.atEnd = atEnd;
    ready.push_back(std::move(r));
  }

  std::size_t k_;
  std::size_t added_ = 0;
  std::size_t firstHeld_ = 0;
  std::deque<Shared> held_;
};

}  // namespace qarn::algorithm
