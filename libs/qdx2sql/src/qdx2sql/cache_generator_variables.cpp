// The variable tables of the cache: the second pass over the main file reads every segment and
// spectrum condition's settings into PerSegAcqKeyVariables and PerSpectrumVariables.

#include "qdx2sql/cache_generator.hpp"

#include <qdx2sql/cache_build_stop.hpp>

#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdx_file_walks.hpp"
#include "qdx2sql/qdxlib/segment_condition_block.hpp"
#include "qdx2sql/qdxlib/spectrum_condition_block.hpp"
#include "qdx2sql/variable_settings.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <stdexcept>

namespace qarn::io::qdx2sql {

using logging::Level;
using logging::LoggerStream;
namespace QDX = QARN::io::QDX;
namespace ResourceType = QARN::io::QDX::ResourceType;

namespace {

/// A value whose kind is not its variable's type: the name is declared twice with different
/// types, and the settings found the other declaration.
void insertValue(CppSQLite3Statement& statement, int index, const std::string& name, VariableType type,
                 const boost::any& value) {
  try {
    // This call also executes and resets the statement, so the other parameters of the row must be
    // bound before insertValue is called.
    CacheGenerator::insertAnyIntoSQLite(statement, index, type, value);
  } catch (const boost::bad_any_cast&) {
    QARN_THROW(Qdx2SqlFileFormatError("Value of variable " + name + " does not match its declared type."));
  }
}

}  // namespace

// Needs the index checks created by readIndexFile, because each condition read here is confirmed
// against them. Segment and spectrum conditions are handled in file order, and the segment read
// last is the one the following spectra must belong to.
void CacheGenerator::readVariableTables(QDXBlockedReader& main) {
  LoggerStream(logger_, Level::TRACE) << "Now reading variable tables.";
  segmentSeen_ = false;
  segmentNumber_ = 0;
  // Goes on where the first pass stopped.
  walkMainFile(main, [&](const QDX::ResourceHeader& header, QDXBlockedReader& reader) {
    CacheBuildStop::throwIfStopped();
    switch (header.type) {
      case ResourceType::kSegmentCondition:
        copySegmentVariables(reader);
        return true;
      case ResourceType::kSpectrumCondition:
        copySpectrumVariables(reader);
        return true;
      // The first data block ends the walk; other resources are passed over.
      case ResourceType::kFirstDataA:
      case ResourceType::kFirstDataB:
        return false;
      default:
        return true;
    }
  });
}

void CacheGenerator::copySegmentVariables(QDXBlockedReader& main) {
  // Taken before Read moves the reader on, as the index check compares by position.
  const std::uint64_t start = main.currentPos();
  QDX::SegmentConditionBlock block;
  block.Read(main);
  const std::uint32_t s = block.segmentNumber;
  LoggerStream(vartabLogger_, Level::TRACE) << "QDX: segment condition #" << s;
  // The first segment must be 1 and each later one the previous plus one: the sequence 1, 2, 4
  // fails at 4, where 3 is expected.
  const std::uint32_t expected = segmentSeen_ ? segmentNumber_ + 1 : 1;
  segmentSeen_ = true;
  segmentNumber_ = expected;
  // A format error, so that it is reported as damage of the main file (the walk attaches it).
  if (s != expected) QARN_THROW(Qdx2SqlFileFormatError("Expected consecutive numbering of segments starting at one."));
  // Done only once the numbering holds, so the check gets a number that agrees with the count of
  // segments so far.
  indexChecks_->confirmSegmentCondition(start, s);

  const VariableSettings settings(descriptions_, keys_, block.pool);
  settings.logAllSettings();
  for (const auto& [name, keyed] : settings.getValues()) {
    const auto& [keyId, value] = keyed;
    // A key id of -1 marks a setting that belongs to no acquisition key. This table is keyed by
    // segment and acquisition key, so such a value has no place in it and is skipped with a
    // warning.
    if (keyId == -1) {
      LoggerStream(logger_, Level::WARN) << "copySegmentVariables(): unexpected setting of " << name
                                         << " for AK = -1. Skipping.";
      continue;
    }
    // The map holds only the included variables and gives the id and declared type without copying
    // a description. A name it doesn't know costs that one value, not the whole generation.
    const auto info = variablesByName_.find(name);
    if (info == variablesByName_.end()) {
      LoggerStream(logger_, Level::WARN) << "copySegmentVariables(): no variable info for " << name << ". Skipping.";
      continue;
    }
    perSegAcqKeyInsert_.bind(1, static_cast<long long>(segmentNumber_));
    perSegAcqKeyInsert_.bind(2, static_cast<long long>(keyId));
    perSegAcqKeyInsert_.bind(3, static_cast<long long>(info->second.first));
    // Comes last because it writes the row: segment, key and variable id have to be bound by then.
    insertValue(perSegAcqKeyInsert_, 4, name, info->second.second, value);
  }
}

// The counterpart of copySegmentVariables for one spectrum: it accepts only settings without an
// acquisition key and stores them under the condition's number.
void CacheGenerator::copySpectrumVariables(QDXBlockedReader& main) {
  const std::uint64_t start = main.currentPos();
  QDX::SpectrumConditionBlock block;
  block.Read(main);
  const std::uint32_t c = block.conditionNumber;
  const std::uint32_t s = block.segmentNumber;
  LoggerStream(vartabLogger_, Level::TRACE) << "QDX: Spectrum condition #" << c << " for segment #" << s;
  // Format errors, so that they are reported as damage of the main file (the walk attaches it).
  if (!segmentSeen_) {
    QARN_THROW(Qdx2SqlFileFormatError("Error parsing QDX SPECTRUM_CONDITION #" + std::to_string(c) +
                                      ": no SEGMENT_CONDITION specified yet"));
  }
  // A spectrum condition must name the segment read last. After segment 2, one that names segment
  // 1 or 3 is an error, so a spectrum can't be assigned to an earlier or a later segment.
  if (s != segmentNumber_) {
    QARN_THROW(Qdx2SqlFileFormatError("Error parsing QDX spectrum condition #" + std::to_string(c) +
                                      ": contains segment number #" + std::to_string(s) + ", expected #" +
                                      std::to_string(segmentNumber_)));
  }
  // Passes the position, the condition number and the segment, so that the main file and the index
  // file have to agree on this spectrum.
  indexChecks_->confirmSpectrumCondition(start, c, s);

  const VariableSettings settings(descriptions_, keys_, block.pool);
  settings.logAllSettings();
  for (const auto& [name, keyed] : settings.getValues()) {
    const auto& [keyId, value] = keyed;
    // The reverse of the test for segments: a value tied to an acquisition key belongs in the
    // per-segment table, and this table has no column for the key.
    if (keyId != -1) {
      LoggerStream(logger_, Level::WARN) << "copySpectrumVariables(): unexpected setting of " << name
                                         << " for AK != -1. Skipping.";
      continue;
    }
    const auto info = variablesByName_.find(name);
    if (info == variablesByName_.end()) {
      LoggerStream(logger_, Level::WARN) << "copySpectrumVariables(): no variable info for " << name << ". Skipping.";
      continue;
    }
    perSpectrumInsert_.bind(1, static_cast<long long>(c));
    perSpectrumInsert_.bind(2, static_cast<long long>(info->second.first));
    // Executes the insert with the spectrum and variable ids bound above; a value of the wrong
    // kind ends the generation with an error that names the variable.
    insertValue(perSpectrumInsert_, 3, name, info->second.second, value);
  }
}

}  // namespace qarn::io::qdx2sql
