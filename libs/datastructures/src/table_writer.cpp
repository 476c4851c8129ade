/*
 * Turns tag types into short column names and guards the nesting counter of the table writer.
 */
#include <datastructures/table_writer.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>
#include <qarn/sys/type_info.hpp>

#include <stdexcept>

namespace qarn::algorithm::tags::tags_detail {

std::string columnNameFromTypeName(std::string const& typeName) {
  static std::string const prefix = "qarn::algorithm::tags::";
  static std::string const structPrefix = "struct qarn::algorithm::tags::";
  std::string name = typeName;
  // Everything up to the first prefix is cut, which also drops a leading "struct ".
  if (auto pos = name.find(prefix); pos != std::string::npos) name = name.substr(pos + prefix.size());
  // A second pass removes one more prefix inside the rest: "Foo<struct
  // qarn::algorithm::tags::Bar>" ends as "Foo<Bar>". The longer form is tried first, or "struct "
  // would stay behind.
  if (auto pos = name.find(structPrefix); pos != std::string::npos) name.erase(pos, structPrefix.size());
  else if (auto pos2 = name.find(prefix); pos2 != std::string::npos) name.erase(pos2, prefix.size());
  return name;
}

std::string columnName(std::type_info const& tag) { return columnNameFromTypeName(qarn::sys::niceName(tag)); }

}  // namespace qarn::algorithm::tags::tags_detail

namespace qarn::algorithm::table_writer_detail {

NestingLevel::NestingLevel(int& level) : level_(level) {
  ++level_;
  if (level_ < 0) {
    // A constructor that throws gets no destructor call, so the increment has to be taken back
    // here.
    --level_;
    auto logger = qarn::logging::Logger::getLogger("qarn.algorithm.datastructures.TableWriter");
    qarn::logging::LoggerStream(logger, qarn::logging::Level::ERROR)
        << "Nested lvl cannot be negative. You found a programming error.";
    QARN_THROW(std::runtime_error("Internal Error. Nested lvl cannot be negative."));
  }
}

}  // namespace qarn::algorithm::table_writer_detail
