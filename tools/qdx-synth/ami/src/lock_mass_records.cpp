/*
 * Writes the lock-mass recalibration parameters with the reference mass list nested between the
 * first value and the version-dependent fields.
 */
#include <qdxsynth-ami/lock_mass_records.hpp>

#include <qdxsynth-ami/record_tags.hpp>

namespace qdxsynth::ami {
namespace {

bool is(Version v, std::uint16_t major, std::uint16_t minor) { return v.major == major && v.minor == minor; }

}  // namespace

void write(TaggedWriter& w, const ReferenceMassList& l) {
  w.head(tags::kReferenceMassList, l.version);
  w.text(l.firstText);
  w.text(l.secondText);
  w.s32(l.countOverride.value_or(static_cast<std::int32_t>(l.masses.size())));
  for (const ReferenceMass& m : l.masses) {
    w.text(m.label);
    w.f64(m.mass);
    w.s32(m.value);
    // The list's version decides this, not the entry's, so all entries of one list have the same
    // layout.
    if (is(l.version, 1, 0)) w.text(m.secondLabel);
  }
}

void write(TaggedWriter& w, const LockMassRecalibrationParams& p) {
  const Version v = p.version;
  w.head(tags::kLockMassParams, v);
  w.f64(p.value1);
  write(w, p.list);
  // Version 0.3 has both this bool and the 12 bytes below; 1.0 drops the bool again, so a plain
  // "from 0.2" test would be wrong.
  if (is(v, 0, 2) || is(v, 0, 3)) w.boolean(p.flag);
  if (is(v, 0, 3) || is(v, 1, 0)) {
    w.f64(p.value2);
    w.s32(p.integer);
  }
}

}  // namespace qdxsynth::ami
