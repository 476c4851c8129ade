/*
 * Writes the calibration-status container and the records nested in it. The container calls the
 * status writer for each element, and that one calls the writers for calibration data, date-times,
 * quality check and reference transformations. Nested records use their own version, independent
 * of the enclosing status. The fields have no individual names in the output, so the order of the
 * calls is the format.
 */
#include <qdxsynth-ami/status_records.hpp>

#include <qdxsynth-ami/record_tags.hpp>

namespace qdxsynth::ami {
namespace {

// The major number decides first: against 0.3, version 1.0 passes although its minor number is
// lower.
bool atLeast(Version v, std::uint16_t major, std::uint16_t minor) {
  return v.major > major || (v.major == major && v.minor >= minor);
}

bool is(Version v, std::uint16_t major, std::uint16_t minor) { return v.major == major && v.minor == minor; }

}  // namespace

void writeBinaryCalibrator(TaggedWriter& w, const Calibrator& c) { w.byteArray(c.blob); }

void write(TaggedWriter& w, const ReferenceTransformation& r) {
  w.head(tags::kReferenceCalibrator, r.version);
  // Other versions leave just the eight-byte head, with no calibrator after it.
  if (is(r.version, 0, 2)) {
    w.text(r.calibrator.text);
  } else if (is(r.version, 1, 0)) {
    writeBinaryCalibrator(w, r.calibrator);
  }
}

void write(TaggedWriter& w, const DateTime& d) {
  w.head(tags::kDateTimeTZI, d.outerVersion);
  // The inner head follows the outer one directly, so 16 bytes precede the year; daylight and bias
  // come after the inner date-time fields.
  w.head(tags::kDateTime, d.innerVersion);
  w.u16(d.year);
  w.u8(d.month);
  w.u8(d.day);
  w.u8(d.hour);
  w.u8(d.minute);
  w.s16(d.millisecond);
  w.boolean(d.daylight);
  w.s16(d.bias);
}

void write(TaggedWriter& w, const CalibrationData& d) {
  w.head(tags::kCalibrationData, d.version);
  w.f64Array(d.input1);
  w.f64Array(d.input2);
  w.f64Array(d.input3);
  w.f64Array(d.output1);
  if (atLeast(d.version, 0, 3)) {
    // Each value is narrowed to float here, so one such as 0.1 loses precision while 1.5 stays
    // exact. The element count is unchanged.
    w.f32Array(std::vector<float>(d.input4.begin(), d.input4.end()));
  } else {
    w.f64Array(d.input4);
  }
  w.f64Array(d.output2);
  w.f64(d.deviation);
  // An exact match, unlike the test above: a version 1.1 would get the float32 list but no
  // coverage factors.
  if (is(d.version, 1, 0)) {
    w.f64(d.coverage1);
    w.f64(d.coverage2);
  }
}

void write(TaggedWriter& w, const QualityCheck& q) {
  w.head(tags::kQualityCheck, q.version);
  // Every version other than 0.1 takes the binary form, including unknown ones.
  if (is(q.version, 0, 1)) {
    w.text(q.calibrator.text);
  } else {
    writeBinaryCalibrator(w, q.calibrator);
  }
  w.f64Array(q.list1);
  w.f64Array(q.list2);
  w.f64(q.value1);
  w.f64Array(q.list3);
  w.f64Array(q.list4);
  w.f64Array(q.list5);
  w.f64Array(q.list6);
}

void write(TaggedWriter& w, const CalibrationStatus& s) {
  const Version v = s.version;
  w.head(tags::kCalibrationStatus, v);
  if (atLeast(v, 0, 3)) {
    w.s32(s.descriptionId);
    w.text(s.description);
  }
  w.text(s.spectrumDescription);
  w.s32Array(s.numbers);
  // The version tests are repeated in field order rather than grouped: 1.1 adds these two
  // calibrators here and two reference records near the end.
  if (atLeast(v, 1, 1)) {
    writeBinaryCalibrator(w, s.first);
    writeBinaryCalibrator(w, s.second);
  }
  w.s32(s.calibrationMode);
  w.text(s.calibrationText);
  w.arrayHead(static_cast<std::uint32_t>(s.data.size()));
  for (const CalibrationData& d : s.data) write(w, d);
  write(w, s.dateTime);
  if (atLeast(v, 1, 2)) write(w, s.secondDateTime);
  if (atLeast(v, 0, 2)) {
    w.s32(s.polarity);
    w.s32(s.msmsType);
  }
  if (atLeast(v, 1, 0)) write(w, s.quality);
  if (atLeast(v, 1, 1)) {
    write(w, s.firstReference);
    write(w, s.secondReference);
  }
  if (atLeast(v, 1, 3)) {
    w.text(s.spectrumId);
    w.text(s.chromatogramId);
  }
}

void write(TaggedWriter& w, const CalibrationStati& c) {
  w.head(tags::kCalibrationStati, c.version);
  w.arrayHead(static_cast<std::uint32_t>(c.stati.size()));
  for (const CalibrationStatus& s : c.stati) write(w, s);
}

}  // namespace qdxsynth::ami
