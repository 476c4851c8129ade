/*
 * Serializes a calibrator file in memory and then stores it on disk. The write overloads choose
 * fields by record version and call one another for nested records, so a single call for the
 * organizer yields the whole version-2 blob, depth first. encodeFile puts the header and framing
 * around that blob, or around the plain version-1 records. Values are not validated: unknown
 * versions and overridden counts go out as given.
 */
#include <qdxsynth-ami/calibrator_file.hpp>

#include <qdxsynth-ami/record_tags.hpp>

#include <fstream>
#include <stdexcept>

namespace qdxsynth::ami {
namespace {

bool is(Version v, std::uint16_t major, std::uint16_t minor) { return v.major == major && v.minor == minor; }

// The major number decides first: against a limit of 1.2, both 0.9 and 1.2 pass and 1.3 does not.
bool atMost(Version v, std::uint16_t major, std::uint16_t minor) {
  return v.major < major || (v.major == major && v.minor <= minor);
}

}  // namespace

void write(TaggedWriter& w, const ReferenceCalibratorEntry& e) {
  w.head(tags::kReferenceCalibrator, e.version);
  w.s32(e.polarity);
  w.s32(e.msmsType);
  if (is(e.version, 0, 1)) {
    w.text(e.text);
  } else if (is(e.version, 0, 2)) {
    w.byteArray(e.bytes);
  } else if (is(e.version, 0, 3)) {
    write(w, e.reference);
  }
}

void write(TaggedWriter& w, const ReferenceCalibrators& r) {
  w.head(tags::kReferenceCalibrators, r.version);
  // An override changes the stored number alone; the loop still writes the real entries, so two
  // entries under a count of 5 leave a reader three short.
  w.arrayHead(r.countOverride.value_or(static_cast<std::uint32_t>(r.entries.size())));
  for (const ReferenceCalibratorEntry& e : r.entries) write(w, e);
  if (is(r.version, 0, 2) || is(r.version, 0, 3)) write(w, r.stati);
}

void write(TaggedWriter& w, const LockMassEntry& e) {
  const Version v = e.version;
  w.head(tags::kLockMassEntry, v);
  w.u32(e.present);
  if (e.present != 0) {
    if (is(v, 1, 0)) {
      w.text(e.calibrator.text);
    } else if (is(v, 1, 1)) {
      w.byteArray(e.calibrator.blob);
    } else {
      // Versions 1.2 and 1.3 arrive here, and so does any unknown version.
      writeBinaryCalibrator(w, e.calibrator);
    }
  }
  // This part does not depend on the calibrator's presence: a 1.2 entry with `present` 0 still
  // carries the status value.
  if (atMost(v, 1, 2)) {
    w.u32(e.statusPresent);
    if (e.statusPresent != 0) write(w, e.status);
  }
}

void write(TaggedWriter& w, const LockMassManager& m) {
  w.head(tags::kLockMassManager, m.version);
  w.boolean(m.params.has_value());
  if (m.params) write(w, *m.params);
  w.arrayHead(m.countOverride.value_or(static_cast<std::uint32_t>(m.entries.size())));
  for (const LockMassEntry& e : m.entries) write(w, e);
  if (is(m.version, 1, 1)) write(w, m.stati);
}

void write(TaggedWriter& w, const CalibratorManager& m) {
  w.s32(m.type);
  if (m.type == 0) {
    w.head(tags::kSingleCalibratorManager, m.version);
    // Without arrays an empty byte array is written, so its tag and zero count are still there.
    w.byteArray(m.arrays.empty() ? std::vector<std::uint8_t>{} : m.arrays.front());
  } else if (m.type == 1) {
    w.head(tags::kMultiCalibratorManager, m.version);
    w.u32(static_cast<std::uint32_t>(m.arrays.size()));
    for (const std::vector<std::uint8_t>& a : m.arrays) w.byteArray(a);
  }
}

void write(TaggedWriter& w, const Organizer& o) {
  const Version v = o.version;
  w.head(tags::kOrganizer, v);
  w.boolean(o.references.has_value());
  if (o.references) write(w, *o.references);
  write(w, o.lockMass);
  // Version 1.0 carries the manager, 1.1 the manager and then the flag, 1.2 the flag alone; other
  // versions end after the lock-mass record.
  if (is(v, 1, 0) || is(v, 1, 1)) {
    w.boolean(o.manager.has_value());
    if (o.manager) write(w, *o.manager);
  }
  if (is(v, 1, 1) || is(v, 1, 2)) w.boolean(o.useLockMass);
}

std::vector<std::uint8_t> encodeBlob(const CalibratorFile& file) { return encode(file.organizer); }

std::vector<std::uint8_t> encodeFile(const CalibratorFile& file) {
  std::vector<std::uint8_t> out;
  TaggedWriter w(out);
  w.s32(file.formatVersion);
  // Lock-mass entries do not enter this count: a version-2 file without an explicit count and
  // without `records` stores 0.
  w.s32(file.calibratorCount.value_or(static_cast<std::int32_t>(file.records.size())));
  if (file.formatVersion == 1) {
    for (const Version1Record& r : file.records) {
      w.s32(r.first);
      w.s32(r.second);
      w.s32(r.lengthOverride.value_or(static_cast<std::int32_t>(r.text.size())));
      w.raw(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(r.text.data()), r.text.size()));
    }
  } else {
    // The length stands before the blob, so the blob is encoded into its own vector first.
    const std::vector<std::uint8_t> blob = encodeBlob(file);
    w.u32(file.blobLengthOverride.value_or(static_cast<std::uint32_t>(blob.size())));
    w.raw(blob);
  }
  w.raw(file.trailing);
  return out;
}

void writeCalibratorFile(const std::filesystem::path& path, const CalibratorFile& file) {
  const std::vector<std::uint8_t> bytes = encodeFile(file);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // A failed open, a short write and a failed flush in close() all leave the stream in a failed
  // state, so one check after closing covers them. Checking before close() could miss bytes still
  // in the buffer.
  if (!out) throw std::runtime_error("cannot write the calibrator file " + path.string());
}

std::filesystem::path placeCalibratorFile(const std::filesystem::path& dDirectory, const CalibratorFile& file) {
  if (!std::filesystem::is_directory(dDirectory)) {
    throw std::runtime_error("no acquisition directory " + dDirectory.string() + " for the calibrator file");
  }
  const std::filesystem::path path = dDirectory / kCalibratorFileName;
  writeCalibratorFile(path, file);
  return path;
}

}  // namespace qdxsynth::ami
