/*
 * Sorts exceptions from qdx2sql by their dynamic type into event names and a matching text. Other
 * exceptions give null, which ReadMsData::process turns into its general ReaderException event.
 */
#include <ioutils/older_format_failure_event.hpp>

#include <qdx2sql/qdx2sql_errors.hpp>

namespace qarn::io::mavo {

char const* olderFormatFailureEvent(std::exception const& e) {
  if (dynamic_cast<Qdx2SqlFileNotFoundError const*>(&e)) return "FileDoesntExist";
  if (dynamic_cast<Qdx2SqlCannotOpenFileError const*>(&e)) return "FileCannotOpen";
  if (dynamic_cast<Qdx2SqlFileFormatError const*>(&e)) return "DataCorrupt";
  if (dynamic_cast<Qdx2SqlCacheError const*>(&e)) return "FileCannotWriteCache";
  return nullptr;
}

std::string olderFormatFailureText(std::exception const& e, std::string const& file) {
  // A spectrum format error carries its own location, giving for example "a.qdx, spectrum 12".
  if (auto const* stored = dynamic_cast<Qdx2SqlSpectrumFormatError const*>(&e))
    return stored->file() + ", spectrum " + std::to_string(stored->spectrum());
  return file;
}

}  // namespace qarn::io::mavo
