/*
 * Formats the logger's own status messages and hands them to output_message. All variants end in
 * do_report, which adds the severity, the file name without folders and the line number. Text is
 * built in fixed stack buffers, and longer text is cut off.
 */
#include <qarn/logging/status.hpp>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/exception.hpp>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace qarn::logging::impl {

namespace {

constexpr std::size_t kBufferSize = 4096;  // every status text holds at most 4095 characters
constexpr char const* status_msg_fmt = ">>>>>>>>|- %s in [qarn-logconf:%s:%ld] - %s";

// Scans back from the end to the last separator of either kind: "src/a.cpp" gives "a.cpp". A name
// without a separator is returned whole, a null one as empty text.
char const* baseName(char const* file) {
  if (!file) return "";
  char const* end = file + std::strlen(file);
  for (char const* p = end; p != file; --p) {
    if (p[-1] == '/' || p[-1] == '\\') return p;
  }
  return file;
}

char const* statusWord(Status::type status) {
  switch (static_cast<int>(status)) {
    case Status::INFO: return "INFO";
    case Status::WARN: return "WARN";
    case Status::ERROR: return "ERROR";
    default: return "???";
  }
}

}  // namespace

void do_report(Status::type status, char const* message, char const* file, long line, char const*) noexcept {
  char buffer[kBufferSize];
  // snprintf always terminates the buffer. The header shares its space with the message, so a very
  // long message loses its end.
  std::snprintf(buffer, sizeof buffer, status_msg_fmt, statusWord(status), baseName(file), line, message ? message : "");
  output_message(status, buffer);
}

void do_report_fmt(Status::type status, char const* file, long line, char const* function, char const* format,
                   ...) noexcept {
  char message[kBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  do_report(status, message, file, line, function);
}

void do_report_active_exception(char const* message, char const* file, long line, char const* function) noexcept {
  try {
    std::string text = message ? message : "";
    try {
      // Rethrows the exception being handled to find its type. Call this only from within a catch
      // handler: with no active exception, the rethrow ends the process.
      throw;
    } catch (boost::exception const& e) {
      text += ":\n" + boost::diagnostic_information(e, true) + "\n";
    } catch (std::exception const& e) {
      text += ":\n" + boost::diagnostic_information(e, true) + "\n";
    } catch (...) {
      text += ":\n unknown exception.\n";
    }
    do_report(Status::ERROR, text.c_str(), file, line, function);
  } catch (...) {
    // Reached when building the text throws, for example for lack of memory. The plain message
    // needs no allocation here, and nothing escapes the noexcept function.
    do_report(Status::ERROR, message, file, line, function);
  }
}

void do_report_active_exception_fmt(char const* file, long line, char const* function, char const* format,
                                    ...) noexcept {
  char message[kBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  do_report_active_exception(message, file, line, function);
}

}  // namespace qarn::logging::impl
