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
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::zvx::detail {

/// Logs the cause at ERROR, naming the file and the spectrum, and throws the event `name` with the
/// file path as information.
[[noreturn]] inline void failRows(qarn::logging::Logger& logger, std::exception const& cause, char const* name,
                                  std::string const& path, long long spectrum) {
  qarn::logging::LoggerStream(logger, qarn::logging::Level::ERROR)
      << "Could not read the precursor of spectrum " << spectrum << " of '" << path << "': " << cause.what();
  QARN_THROW(qarn::mavo::ProcessingEvent(name, path));
}

/// Appends the precursor record of every remaining row of `reader` to `precursors`. The
/// older-format errors become the events of the same meaning; a database error and any other
/// runtime error (a calibration that cannot be read, say) "DataCorrupt": the rows cannot all be
/// read, and a partial list must not pass as the whole. Each event's information is `path`; the
/// cause is logged at ERROR with the spectrum. Programming errors (std::logic_error) and a lack of
/// memory pass unchanged.
template <class Reader>
void readPrecursorRows(Reader& reader, std::string const& path, qarn::logging::Logger& logger,
                       std::vector<qarn::algorithm::PrecursorInfo>& precursors) {
  using qarn::logging::Level;
  using qarn::logging::LoggerStream;
  long long spectrum = 0;
  try {
    while (!reader.eof()) {
      spectrum = static_cast<long long>(reader.getSpectrumId());
      precursors.push_back(reader.getPrecursorInfo());
      LoggerStream(logger, Level::TRACE) << precursors.back().toString();
      reader.nextSpectrum();
    }
  } catch (qarn::io::Qdx2SqlFileNotFoundError const& e) {
    failRows(logger, e, "FileDoesntExist", path, spectrum);
  } catch (qarn::io::Qdx2SqlCannotOpenFileError const& e) {
    failRows(logger, e, "FileCannotOpen", path, spectrum);
  } catch (qarn::io::Qdx2SqlFileFormatError const& e) {
    failRows(logger, e, "DataCorrupt", path, spectrum);
  } catch (qarn::io::Qdx2SqlCacheError const& e) {
    failRows(logger, e, "FileCannotWriteCache", path, spectrum);
  } catch (CppSQLite3Exception const& e) {
    failRows(logger, e, "DataCorrupt", path, spectrum);
  } catch (std::logic_error const&) {
    throw;
  } catch (std::bad_alloc const&) {
    throw;
  } catch (std::exception const& e) {
    failRows(logger, e, "DataCorrupt", path, spectrum);
  }
}

}  // namespace qarn::zvx::detail
