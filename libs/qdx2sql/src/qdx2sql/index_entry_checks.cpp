/*
 * Matches the index file's entries with each other and with the condition blocks of the main file.
 * A condition entry leaves a claim under the main-file position it points to; the confirm calls
 * compare a block already read with that claim and drop it, and confirmRemaining reads the blocks
 * of the claims still left, so it has to come last. Line and scan entries leave no claim: they are
 * compared with the condition entry seen last, which is why entries must arrive in the order of
 * the index file. The first mismatch throws.
 */
#include "qdx2sql/index_entry_checks.hpp"

#include "qdx2sql/hex_text.hpp"
#include "qdx2sql/le_bytes.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/resource_header.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

namespace qarn::io::qdx2sql {

namespace ResourceType = QARN::io::QDX::ResourceType;
using QARN::io::QDX::loadLE;

namespace {

/// Both condition blocks carry their number at block offset 16; a spectrum condition its segment
/// at offset 12.
constexpr std::uint64_t kConditionPrefixBytes = 20;

// Any type other than the three listed is called a scan spectrum, so the text fits only the four
// kinds of entry that are checked here.
const char* entryKind(std::uint16_t type) {
  switch (type) {
    case ResourceType::kSpectrumCondition: return "spectrum-condition";
    case ResourceType::kSegmentCondition: return "segment-condition";
    case ResourceType::kLineSpectrum: return "line-spectrum";
    default: return "scan-spectrum";
  }
}

const char* blockKind(std::uint16_t type) {
  return type == ResourceType::kSpectrumCondition ? "spectrum condition" : "segment condition";
}

}  // namespace

IndexEntryChecks::IndexEntryChecks(boost::filesystem::path indexFile, boost::filesystem::path mainFile)
    : indexFile_(indexFile.string()), mainFile_(mainFile.string()) {}

void IndexEntryChecks::refuse(const std::string& message) const {
  // withFilePath attaches the index file's path to the exception thrown inside it. The abort after
  // it keeps the promise of [[noreturn]] for the compiler.
  tims::withFilePath(indexFile_, [&] { QARN_THROW(Qdx2SqlFileFormatError(message)); });
  std::abort();  // not reached: withFilePath rethrows
}

std::string IndexEntryChecks::named(const Claim& c) const {
  const bool segment = c.type == ResourceType::kSegmentCondition;
  return std::string("the ") + entryKind(c.type) + " entry of " + (segment ? "segment " : "spectrum ") +
         std::to_string(c.number) + " at offset " + std::to_string(c.entry);
}

// Registers the spectrum, makes it the one that the following data entries belong to, and claims
// its block. Numbers count from 1 while EntryIndexNo counts from 0, so EntryIndexNo 6 is spectrum
// 7.
void IndexEntryChecks::spectrumCondition(const QdxIndexEntry& entry, std::optional<std::uint32_t> segment,
                                         QDXBlockedReader& main) {
  const std::uint64_t spectrum = std::uint64_t{entry.entryIndexNo} + 1;
  const auto [earlier, added] = spectra_.try_emplace(spectrum, entry.position);
  if (!added) {
    refuse("'" + indexFile_ + "' holds a duplicate entry: the spectrum-condition entry of spectrum " +
           std::to_string(spectrum) + " (EntryIndexNo " + std::to_string(entry.entryIndexNo) + ") at offset " +
           std::to_string(entry.position) + " names a spectrum the entry at offset " + std::to_string(earlier->second) +
           " named already.");
  }
  // Both data slots are emptied with the change of spectrum; a slot left filled would make the new
  // spectrum's first line or scan entry look like a duplicate.
  pending_ = true;
  pendingSpectrum_ = spectrum;
  pendingEntry_ = entry.position;
  pendingLine_.reset();
  pendingScan_.reset();
  claim(entry.offset, Claim{entry.entryType, spectrum, segment, entry.position}, main);
}

// Checks in three steps: a spectrum must be pending, the entry's number must fit it once the file
// is known to number its data entries, and the slot of the entry's kind must still be free.
void IndexEntryChecks::spectrumData(const QdxIndexEntry& entry) {
  const std::uint64_t named = std::uint64_t{entry.entryIndexNo} + 1;
  // The entry as the refusals name it: by the spectrum it names, unless the file's data entries
  // are known to hold other numbers there.
  const auto what = [&] {
    return std::string("the ") + entryKind(entry.entryType) + " entry" +
           (dataEntriesNamed_.value_or(true) ? " of spectrum " + std::to_string(named) : std::string()) +
           " (EntryIndexNo " + std::to_string(entry.entryIndexNo) + ") at offset " + std::to_string(entry.position);
  };
  // A segment entry also clears pending_, so a data entry that directly follows one is refused
  // here too.
  if (!pending_) refuse("'" + indexFile_ + "': " + what() + " comes before any spectrum-condition entry.");
  const auto misplaced = [&](std::uint64_t spectrum, std::uint64_t position) {
    refuse("'" + indexFile_ + "': the " + entryKind(entry.entryType) + " entry at offset " + std::to_string(position) +
           " names spectrum " + std::to_string(spectrum) + " but follows the spectrum-condition entry of another " +
           "spectrum: the entry is not in its place, it would give that spectrum the arrays of another.");
  };
  // Undecided so far: entries of the first spectrum with data are only collected, since their
  // numbers alone prove nothing. If spectra 1 and 2 have data entries with EntryIndexNo 0 and 1,
  // the second names 2, its own spectrum, and numbers count from then on. With 0 and 0 the second
  // names 1 instead of 2, and numbers are ignored for the rest of the file.
  if (!dataEntriesNamed_) {
    if (!firstDataSpectrum_) firstDataSpectrum_ = pendingSpectrum_;
    if (pendingSpectrum_ == *firstDataSpectrum_) {
      firstData_.emplace_back(named, entry.position);
    } else {
      // A second spectrum's entry decides: a number that is its spectrum's is no coincidence of
      // a writer that leaves the field 0 or counts its data blocks, unless it was the first's too.
      dataEntriesNamed_ = named == pendingSpectrum_;
      if (*dataEntriesNamed_) {
        // The collected entries passed unchecked while the question was open, so they are checked
        // now that the numbers are known to count.
        for (const auto& [spectrum, position] : firstData_) {
          if (spectrum != *firstDataSpectrum_) misplaced(spectrum, position);
        }
      }
      firstData_.clear();
    }
  }
  if (dataEntriesNamed_.value_or(false) && named != pendingSpectrum_) {
    refuse("'" + indexFile_ + "': " + what() + " follows the spectrum-condition entry of spectrum " + std::to_string(pendingSpectrum_) + " (at offset " +
           std::to_string(pendingEntry_) + "): the entry is not in its place, it would give spectrum " +
           std::to_string(pendingSpectrum_) + " the arrays of another.");
  }
  // A reference, so that the assignment at the end fills the slot that was tested.
  std::optional<std::uint64_t>& first = entry.entryType == ResourceType::kLineSpectrum ? pendingLine_ : pendingScan_;
  if (first) {
    refuse("'" + indexFile_ + "' holds a duplicate entry: " + what() + " is the second of its kind for the spectrum (the " +
           "first at offset " + std::to_string(*first) + ").");
  }
  first = entry.position;
}

// The claimed number is the caller's count of segments, not the entry's EntryIndexNo.
void IndexEntryChecks::segmentCondition(const QdxIndexEntry& entry, std::uint32_t segment, QDXBlockedReader& main) {
  pending_ = false;
  claim(entry.offset, Claim{entry.entryType, segment, std::nullopt, entry.position}, main);
}

void IndexEntryChecks::claim(std::uint64_t position, const Claim& c, QDXBlockedReader& main) {
  const auto [held, added] = claims_.try_emplace(position, c);
  if (added) return;
  // Two entries point to one block: the one the block does not carry is refused (this one when
  // neither matches), read now; the other is confirmed later by the pass.
  const Claim first = held->second;
  // Say the block carries spectrum 5 and entries for 5 and 7 point to it. If 7 comes second, this
  // read refuses it; if 5 comes second, it passes, takes over the claim, and the read below
  // refuses 7. The earlier claim is copied beforehand because the map's element is overwritten in
  // between.
  readAndConfirm(c, position, main);
  held->second = c;
  readAndConfirm(first, position, main);
}

void IndexEntryChecks::confirmSpectrumCondition(std::uint64_t position, std::uint32_t condition, std::uint32_t segment) {
  const auto it = claims_.find(position);
  // A block that no entry claimed is no error here. A claim that fails throws before the erase.
  if (it == claims_.end()) return;
  confirm(it->second, position, ResourceType::kSpectrumCondition, condition, segment);
  claims_.erase(it);
}

void IndexEntryChecks::confirmSegmentCondition(std::uint64_t position, std::uint32_t segment) {
  const auto it = claims_.find(position);
  if (it == claims_.end()) return;
  confirm(it->second, position, ResourceType::kSegmentCondition, segment, 0);
  claims_.erase(it);
}

void IndexEntryChecks::confirmRemaining(QDXBlockedReader& main) {
  // In the order of the index file, so that the first damaged entry is the one named.
  std::vector<std::pair<std::uint64_t, Claim>> left(claims_.begin(), claims_.end());
  // The unordered map yields its claims in no useful order, hence the copy and the sort.
  std::sort(left.begin(), left.end(), [](const auto& a, const auto& b) { return a.second.entry < b.second.entry; });
  for (const auto& [position, c] : left) readAndConfirm(c, position, main);
  claims_.clear();
}

// The type is compared first, because the number and segment fields mean what the messages say
// only in a block of the claimed type.
void IndexEntryChecks::confirm(const Claim& c, std::uint64_t position, std::uint16_t type, std::uint64_t number,
                               std::uint32_t segment) const {
  const std::string where = " points to position " + std::to_string(position) + " of '" + mainFile_ + "', where ";
  if (type != c.type) {
    refuse("'" + indexFile_ + "': " + named(c) + where + "a block of resource type 0x" + hexText(type) + " stands, no " +
           blockKind(c.type) + ".");
  }
  const bool spectrum = c.type == ResourceType::kSpectrumCondition;
  if (number != c.number) {
    refuse("'" + indexFile_ + "': " + named(c) + where + "the " + blockKind(c.type) + " of " +
           (spectrum ? "spectrum " : "segment ") + std::to_string(number) + " stands (its " +
           (spectrum ? "condition" : "segment") + " number, block offset 16).");
  }
  // A spectrum entry that came before the first segment entry has no segment to compare; its block
  // may name any.
  if (spectrum && c.segment && *c.segment != segment) {
    refuse("'" + indexFile_ + "': " + named(c) + " places the spectrum in segment " + std::to_string(*c.segment) +
           ", but its block at position " + std::to_string(position) + " of '" + mainFile_ + "' names segment " +
           std::to_string(segment) + " (block offset 12).");
  }
}

void IndexEntryChecks::readAndConfirm(const Claim& c, std::uint64_t position, QDXBlockedReader& main) const {
  // Subtracting after the first comparison avoids position + 20, which could wrap around for a
  // damaged position near the 64-bit limit. In a file of 1000 bytes position 980 still passes and
  // 981 is refused.
  if (position > main.fileSize() || main.fileSize() - position < kConditionPrefixBytes) {
    refuse("'" + indexFile_ + "': " + named(c) + " points to position " + std::to_string(position) + ", beyond the " +
           std::to_string(main.fileSize()) + " bytes of '" + mainFile_ + "'.");
  }
  std::array<std::uint8_t, kConditionPrefixBytes> bytes{};
  main.guarded([&] {
    main.SeekFromBeg(position);
    main.read(bytes.data(), bytes.size());
  });
  const QARN::io::QDX::ResourceHeader header = QARN::io::QDX::ResourceHeader::decode(bytes.data());
  // The value at offset 12 is passed for segment conditions too; confirm ignores it there.
  confirm(c, position, header.type, loadLE<std::uint32_t>(bytes.data() + 16), loadLE<std::uint32_t>(bytes.data() + 12));
}

}  // namespace qarn::io::qdx2sql
