#pragma once

#include "qdx2sql/qdx_file_walks.hpp"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qarn::io {
class QDXBlockedReader;
}

namespace qarn::io::qdx2sql {

/// The checks of the index file's entries against each other and against the main file, made
/// while the cache generator walks the files (no pass of their own):
/// - a spectrum-condition entry names a spectrum no earlier entry named (a duplicated container
///   would give a second Spectra row of the spectrum);
/// - a line or scan entry belongs to the spectrum-condition entry before it: that spectrum has no
///   other entry of its kind, and in a file whose data entries carry their spectrum's number it
///   names the same spectrum (moved or swapped containers would give a spectrum another
///   spectrum's arrays); a file whose data entries hold other numbers there is not refused for it;
/// - the block at a condition entry's position is the condition the entry claims: the spectrum
///   condition with that number and the segment the index places it in, or the segment condition
///   of that number. The generator's pass over the conditions confirms each claim with the block
///   it reads there; a claim that pass does not meet is read at its position at the end.
/// Every refusal is a Qdx2SqlFileFormatError that names the index file and the entry (its
/// position in the index file and the spectrum it claims), with the index file attached.
class IndexEntryChecks {
 public:
  IndexEntryChecks(boost::filesystem::path indexFile, boost::filesystem::path mainFile);

  /// A spectrum-condition entry; `segment` is the segment the index places it in (none before the
  /// first segment entry). `main` is read only when another entry claimed the same block.
  void spectrumCondition(const QdxIndexEntry& entry, std::optional<std::uint32_t> segment, QDXBlockedReader& main);
  /// A line (0x1002) or scan (0x1001) entry, checked against the spectrum-condition entry before it.
  void spectrumData(const QdxIndexEntry& entry);
  /// A segment-condition entry that the index counts as segment `segment`.
  void segmentCondition(const QdxIndexEntry& entry, std::uint32_t segment, QDXBlockedReader& main);

  /// The spectrum condition read at `position` of the main file, numbered `condition`, of segment
  /// `segment`: confirms the claim on that position, if any.
  void confirmSpectrumCondition(std::uint64_t position, std::uint32_t condition, std::uint32_t segment);
  /// The segment condition read at `position`, numbered `segment`.
  void confirmSegmentCondition(std::uint64_t position, std::uint32_t segment);
  /// Reads the block of every claim not confirmed yet at its position in `main` and checks it.
  void confirmRemaining(QDXBlockedReader& main);

 private:
  struct Claim {
    std::uint16_t type = 0;
    /// The spectrum (EntryIndexNo + 1) or the segment the entry claims.
    std::uint64_t number = 0;
    std::optional<std::uint32_t> segment;
    /// Position of the entry's container in the index file.
    std::uint64_t entry = 0;
  };

  void claim(std::uint64_t position, const Claim& c, QDXBlockedReader& main);
  /// Checks the block at `position` that the pass read, of `type`, numbered `number`, of segment
  /// `segment` (spectrum conditions), against `c`.
  void confirm(const Claim& c, std::uint64_t position, std::uint16_t type, std::uint64_t number,
               std::uint32_t segment) const;
  /// Reads the block at `position` of `main` and confirms `c` with it.
  void readAndConfirm(const Claim& c, std::uint64_t position, QDXBlockedReader& main) const;
  /// "the spectrum-condition entry of spectrum 7 at offset 1234" (of the index file).
  std::string named(const Claim& c) const;
  [[noreturn]] void refuse(const std::string& message) const;

  std::string indexFile_;
  std::string mainFile_;
  /// Unconfirmed claims by the main-file position they point to.
  std::unordered_map<std::uint64_t, Claim> claims_;
  /// Entry position of every spectrum's condition entry, by spectrum.
  std::unordered_map<std::uint64_t, std::uint64_t> spectra_;
  /// The spectrum-condition entry the data entries that follow belong to.
  bool pending_ = false;
  std::uint64_t pendingSpectrum_ = 0;
  std::uint64_t pendingEntry_ = 0;
  std::optional<std::uint64_t> pendingLine_;
  std::optional<std::uint64_t> pendingScan_;
  /// Whether this file's data entries carry their spectrum's EntryIndexNo (the number is defined
  /// for condition entries; a writer may leave it 0 or use it otherwise in data entries). Decided
  /// by the first data entry of the second spectrum that has data; until then unknown.
  std::optional<bool> dataEntriesNamed_;
  /// The first spectrum with data, and its data entries (EntryIndexNo + 1, entry position), kept
  /// until the decision.
  std::optional<std::uint64_t> firstDataSpectrum_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> firstData_;
};

}  // namespace qarn::io::qdx2sql
