#pragma once

#include <qarn-boost/process/char_encoding.hpp>
#include <qarn-boost/process/child.hpp>
#include <qarn-boost/process/context.hpp>

#include <boost/filesystem/path.hpp>

#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {
namespace detail {

child launch_impl(boost::filesystem::path const& executable, std::vector<std::string> const& arguments,
                  context const& ctx);

}  // namespace detail

/// Starts `executable` (an absolute path; no search happens) with `arguments`, whose first entry
/// becomes the child's argument 0, set up as `ctx` says. Throws boost::system::system_error
/// ("pipe(2) failed", "fork(2) failed"); on failure no descriptor is left open.
template <class Arguments, class Context>
child launch(boost::filesystem::path const& executable, Arguments const& arguments, Context const& ctx,
             char_encoding /*encoding*/ = char_encoding::native) {
  std::vector<std::string> args(std::begin(arguments), std::end(arguments));
  if constexpr (std::is_same_v<Context, context>) {
    return detail::launch_impl(executable, args, ctx);
  } else {
    context c;
    c.working_directory = ctx.working_directory;
    c.environment.insert(ctx.environment.begin(), ctx.environment.end());
    c.stdin_setting = ctx.stdin_setting;
    c.stdout_setting = ctx.stdout_setting;
    c.stderr_setting = ctx.stderr_setting;
    return detail::launch_impl(executable, args, c);
  }
}

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
