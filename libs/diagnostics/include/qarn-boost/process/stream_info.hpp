#pragma once

#include <qarn-boost/process/context.hpp>
#include <qarn-boost/process/pipe.hpp>

#include <map>
#include <optional>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

/// How one descriptor of the child is set up; for a piped stream it holds the pipe whose one end
/// becomes the child's descriptor. Destroying it closes the pipe ends it still holds.
struct stream_info {
  stream_setting setting = stream_setting::closed;
  std::optional<v1_posix_mfd1024::pipe> ends;
};

/// Child descriptor number -> set-up of that descriptor.
using info_map = std::map<int, stream_info>;

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
