#pragma once

// The row loop of PrecursorInfoSource, over any reader with the sequential reader's operations,
// and the events its failures become.

#include <datastructures/precursor_info.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <qdx2sql/qdx2sql_errors.hpp>
#include <sqlite/cppsqlite3_exception.hpp>

#include <exception>
#include <string>
#include <vector>

namespace qarn::zvx::detail {

/// Appends the precursor record of every remaining row of `reader` to `precursors`. The
/// older-format errors become the events of the same meaning, a database error "DataCorrupt":
/// the rows cannot all be read, and a partial list must not pass as the whole. Each event's
/// information is `path`; the cause is logged at ERROR. Other errors pass unchanged.
/// Logs the cause at ERROR and throws the event `name` with the file path as information.
[[noreturn]] inline void failRows(qarn::logging::Logger& logger, std::exception const& cause, char const* name,
                                  std::string const& path) {
  qarn::logging::LoggerStream(logger, qarn::logging::Level::ERROR)
      << "Could not read the precursors of '" << path << "': " << cause.what();
  QARN_THROW(qarn::mavo::ProcessingEvent(name, path));
}

template <class Reader>
void readPrecursorRows(Reader& reader, std::string const& path, qarn::logging::Logger& logger,
                       std::vector<qarn::algorithm::PrecursorInfo>& precursors) {
  using qarn::logging::Level;
  using qarn::logging::LoggerStream;
  try {
    while (!reader.eof()) {
      precursors.push_back(reader.getPrecursorInfo());
      LoggerStream(logger, Level::TRACE) << precursors.back().toString();
      reader.nextSpectrum();
    }
  } catch (qarn::io::Qdx2SqlFileNotFoundError const& e) {
    failRows(logger, e, "FileDoesntExist", path);
  } catch (qarn::io::Qdx2SqlCannotOpenFileError const& e) {
    failRows(logger, e, "FileCannotOpen", path);
  } catch (qarn::io::Qdx2SqlFileFormatError const& e) {
    failRows(logger, e, "DataCorrupt", path);
  } catch (qarn::io::Qdx2SqlCacheError const& e) {
    failRows(logger, e, "FileCannotWriteCache", path);
  } catch (CppSQLite3Exception const& e) {
    failRows(logger, e, "DataCorrupt", path);
  }
}

}  // namespace qarn::zvx::detail
