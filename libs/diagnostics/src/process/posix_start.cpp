#include <qarn-boost/process/posix_start.hpp>

#include <boost/system/system_error.hpp>
#include <boost/throw_exception.hpp>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {
namespace detail {
namespace {

char const kRemapDup2Failed[] = "boost::process::detail::file_handle::posix_remap: dup2(2) failed";
char const kChdirFailed[] = "boost::process::detail::posix_setup: chdir(2) failed";
char const kExecveFailed[] = "boost::process::detail::posix_start: execve(2) failed";

// One descriptor of the child: the pipe end that becomes `target`.
struct Remap {
  int target;
  int source;
};

void write_all(char const* text, std::size_t length) noexcept {
  while (length > 0) {
    ssize_t const n = ::write(2, text, length);
    if (n == -1 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Closes every descriptor from `first` upwards. close_range does this in one call; the loop up to
// `limit` only runs on kernels without it.
void close_from(int first, long limit) noexcept {
  if (::close_range(static_cast<unsigned>(first), ~0U, 0) == 0) return;
  for (long fd = first; fd < limit; ++fd) ::close(static_cast<int>(fd));
}

}  // namespace

void report_and_exit_(error_flag const& error) noexcept {
  char const* message = (error.message != nullptr && error.message[0] != '\0') ? error.message : "unknown error";
  write_all(message, std::strlen(message));
  write_all("\n", 1);
  static char const prefix[] = "error code: ";
  write_all(prefix, sizeof prefix - 1);
  // Formatted on the stack: nothing may be allocated between fork and execve.
  char digits[24];
  int pos = static_cast<int>(sizeof digits);
  long long value = error.code;
  bool const negative = value < 0;
  unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  do {
    digits[--pos] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 && pos > 1);
  if (negative) digits[--pos] = '-';
  write_all(digits + pos, sizeof digits - static_cast<std::size_t>(pos));
  write_all("\n", 1);
  ::_Exit(1);
}

int posix_start(std::string const& executable, std::vector<std::string> const& arguments, environment const& env,
                info_map& input, info_map& output, posix_setup const& setup) {
  // Everything the child needs is prepared here: after fork it may not allocate.
  std::vector<std::string> env_strings;
  env_strings.reserve(env.size());
  for (auto const& [name, value] : env) env_strings.push_back(name + "=" + value);
  std::vector<char*> envp;
  envp.reserve(env_strings.size() + 1);
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> arg_strings(arguments);
  std::vector<char*> argv;
  argv.reserve(arg_strings.size() + 1);
  for (auto& s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  std::vector<Remap> remaps;
  for (auto const& [fd, info] : input)
    if (info.setting == stream_setting::piped && info.ends) remaps.push_back({fd, info.ends->read_end()});
  for (auto const& [fd, info] : output)
    if (info.setting == stream_setting::piped && info.ends) remaps.push_back({fd, info.ends->write_end()});
  int max_target = -1;
  for (auto const& r : remaps) max_target = std::max(max_target, r.target);
  std::vector<unsigned char> keep(static_cast<std::size_t>(max_target + 1), 0);
  for (auto const& r : remaps) keep[static_cast<std::size_t>(r.target)] = 1;
  std::vector<int> moved(remaps.size(), -1);

  long limit = ::sysconf(_SC_OPEN_MAX);
  if (limit == -1) limit = 1024;
  char const* const path = executable.c_str();
  char const* const directory = setup.working_directory.empty() ? nullptr : setup.working_directory.c_str();

  pid_t const pid = ::fork();
  if (pid == -1)
    BOOST_THROW_EXCEPTION(boost::system::system_error(errno, boost::system::system_category(), "fork(2) failed"));

  if (pid == 0) {
    // Child: async-signal-safe calls only, every failure ends in report_and_exit_.
    // First lift every pipe end above the target numbers, so that placing one end cannot overwrite
    // another that happens to have a target's number (the parent may run with 0, 1 or 2 closed).
    for (std::size_t i = 0; i < remaps.size(); ++i) {
      moved[i] = ::fcntl(remaps[i].source, F_DUPFD, max_target + 1);
      if (moved[i] == -1) report_and_exit_({errno, kRemapDup2Failed});
    }
    for (std::size_t i = 0; i < remaps.size(); ++i) {
      if (::dup2(moved[i], remaps[i].target) == -1) report_and_exit_({errno, kRemapDup2Failed});
    }
    for (int fd = 0; fd <= max_target; ++fd)
      if (keep[static_cast<std::size_t>(fd)] == 0) ::close(fd);
    close_from(max_target + 1, limit);

    // The program starts with default signal handling whatever the forking thread had blocked or
    // ignored; a child that ignores SIGTERM could never be stopped.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGTERM, &dfl, nullptr);
    ::sigaction(SIGPIPE, &dfl, nullptr);

    if (directory != nullptr && ::chdir(directory) == -1) report_and_exit_({errno, kChdirFailed});
    ::execve(path, argv.data(), envp.data());
    report_and_exit_({errno, kExecveFailed});
  }

  // Parent: the child's ends now belong to the child.
  for (auto& [fd, info] : input)
    if (info.ends) info.ends->close_read();
  for (auto& [fd, info] : output)
    if (info.ends) info.ends->close_write();
  return pid;
}

}  // namespace detail
}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
