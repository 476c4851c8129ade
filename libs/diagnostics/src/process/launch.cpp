#include <qarn-boost/process/launch.hpp>
#include <qarn-boost/process/posix_setup.hpp>
#include <qarn-boost/process/posix_start.hpp>
#include <qarn-boost/process/stream_info.hpp>

#include <memory>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {
namespace detail {
namespace {

// Creates the pipe of one piped descriptor and enters it in `map`.
stream_info& add_pipe(info_map& map, int fd) {
  stream_info info;
  info.setting = stream_setting::piped;
  info.ends.emplace();
  return map.emplace(fd, std::move(info)).first->second;
}

// Builds the parent's stream over one end before the pipe lets go of it, so that a failing
// allocation leaves the end with the pipe, which closes it.
template <class Stream>
std::shared_ptr<Stream> take_end(pipe& ends, bool write_end) {
  auto stream = std::make_shared<Stream>(write_end ? ends.write_end() : ends.read_end());
  if (write_end)
    ends.release_write();
  else
    ends.release_read();
  return stream;
}

}  // namespace

child launch_impl(boost::filesystem::path const& executable, std::vector<std::string> const& arguments,
                  context const& ctx) {
  info_map input;
  info_map output;
  std::shared_ptr<postream> in;
  std::shared_ptr<pistream> out;
  std::shared_ptr<pistream> err;
  // The parent's streams exist before the fork: once the child runs, nothing here can fail and
  // leave it unreaped.
  if (ctx.stdin_setting == stream_setting::piped) in = take_end<postream>(*add_pipe(input, 0).ends, true);
  if (ctx.stdout_setting == stream_setting::piped) out = take_end<pistream>(*add_pipe(output, 1).ends, false);
  if (ctx.stderr_setting == stream_setting::piped) err = take_end<pistream>(*add_pipe(output, 2).ends, false);

  posix_setup setup{ctx.working_directory};
  int const pid = posix_start(executable.string(), arguments, ctx.environment, input, output, setup);
  return child(pid, std::move(in), std::move(out), std::move(err));
}

}  // namespace detail
}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
