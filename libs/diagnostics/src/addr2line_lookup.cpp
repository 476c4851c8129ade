#include "addr2line_lookup.hpp"

#include "trace_notice.hpp"

#include <qarn-boost/process/context.hpp>
#include <qarn-boost/process/launch.hpp>
#include <qarn-boost/process/pistream.hpp>

#include <boost/filesystem/operations.hpp>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qarn::diag::details {
namespace {

namespace bp = qarn_boost::process;

// addr2line reads lowercase hexadecimal addresses without prefix, one per line.
void send_address(std::ostream& in, std::uint64_t address) {
  char text[20];
  auto const result = std::to_chars(text, text + sizeof text - 1, address, 16);
  *result.ptr = '\n';
  in.write(text, result.ptr - text + 1);
  in.flush();
}

// Waits until the child's output has something to read (or has ended), at most until the
// cache's deadline. Past it, reports once and marks the walk's time as spent.
bool answer_ready(bp::pistream& out, char const* module, addr2line_cache& cache) {
  if (!cache.deadline || out.rdbuf()->in_avail() > 0) return true;
  pollfd ready{out.handle(), POLLIN, 0};
  for (;;) {
    auto const left = std::chrono::ceil<std::chrono::milliseconds>(*cache.deadline - std::chrono::steady_clock::now());
    int const n = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left.count(), INT_MAX))) : 0;
    if (n > 0) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return true;  // let the read find out what is wrong
    cache.expired = true;
    trace_notice("addr2line: no answer within the time limit for module %s; the frames left are not symbolised",
                 module);
    return false;
  }
}

// Reads the function line and the location line answering one address; reports the line that
// could not be read ("Reading " + which + "source function failed ...") and returns false then.
bool read_answer(bp::pistream& out, char const* which, char const* module, std::string& function,
                 std::string& location, addr2line_cache& cache) {
  if (!answer_ready(out, module, cache)) return false;
  if (!std::getline(out, function)) {
    trace_notice("addr2line: Reading %ssource function failed for module %s", which, module);
    return false;
  }
  if (!answer_ready(out, module, cache)) return false;
  if (!std::getline(out, location)) {
    trace_notice("addr2line: Reading %ssource file information failed for module %s", which, module);
    return false;
  }
  return true;
}

// Starts addr2line for `module` with piped input and output, no standard error and an empty
// environment. Returns nullptr (after reporting) when that fails.
processable* start_child(char const* module, addr2line_cache& cache) {
  try {
    bp::context ctx;
    ctx.working_directory = boost::filesystem::current_path().string();
    ctx.stdin_setting = bp::stream_setting::piped;
    ctx.stdout_setting = bp::stream_setting::piped;
    ctx.stderr_setting = bp::stream_setting::closed;
    std::vector<std::string> const args{cache.program, "-Cfe", module};
    processable started(bp::launch(cache.program, args, ctx));
    return &cache.children.emplace(module, std::move(started)).first->second;
  } catch (...) {
    trace_notice("Process %s could not be started", cache.program.c_str());
    trace_notice("addr2line: Process could not be started for module %s", module);
    return nullptr;
  }
}

}  // namespace

bool addr2line_lookup(char const* module, addr_offsets offsets, std::string& function, std::string& file,
                      std::uint32_t& line, addr2line_cache& cache) {
  if (cache.program.empty() || cache.expired) return false;

  processable* entry = nullptr;
  if (auto found = cache.children.find(module); found != cache.children.end())
    entry = &found->second;
  else
    entry = start_child(module, cache);
  if (entry == nullptr || entry->get() == nullptr) return false;
  bp::child& child = *entry->get();

  bool const two = offsets.second != offsets.first;
  std::ostream& in = child.get_stdin();
  send_address(in, offsets.first);
  if (two) send_address(in, offsets.second);
  if (!in) {
    trace_notice("addr2line: Writing address value failed for module %s", module);
    return false;
  }

  bp::pistream& out = child.get_stdout();
  std::string function_answer;
  std::string location_answer;
  if (!read_answer(out, "", module, function_answer, location_answer, cache)) return false;
  if (two) {
    std::string second_function;
    std::string second_location;
    if (!read_answer(out, "second ", module, second_function, second_location, cache)) return false;
    // One of the two addresses is meaningless for the module; its answer is the shorter "??" form.
    if (second_function.size() >= function_answer.size()) function_answer = std::move(second_function);
    if (second_location.size() >= location_answer.size()) location_answer = std::move(second_location);
  }

  function = std::move(function_answer);
  file = std::move(location_answer);

  auto const colon = file.rfind(':');
  if (colon == std::string::npos) {
    trace_notice("addr2line: Output separator ':' not found for source information %s", file.c_str());
    return true;
  }
  // strtol semantics: leading digits count, a trailing remark such as " (discriminator 2)" does not.
  long const value = std::strtol(file.c_str() + colon + 1, nullptr, 10);
  if (value > 0 && static_cast<unsigned long>(value) <= UINT32_MAX) line = static_cast<std::uint32_t>(value);
  file.erase(colon);
  return true;
}

}  // namespace qarn::diag::details
