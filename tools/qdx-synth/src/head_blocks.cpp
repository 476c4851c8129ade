/*
 * Assembles the bytes that open the main file from a Plan. mainFileHead collects the header's
 * sub-blocks in a pool, wraps them in the analysis header, then appends the optional blocks one
 * after another to a single buffer.
 */
#include "head_blocks.hpp"

#include "texts.hpp"

#include <qdxsynth/variable_tables.hpp>

namespace qdxsynth::detail {

// Texts 6 and 7 are not assigned and keep their defaults.
AnalysisDescription analysisDescription(const Options& o) {
  AnalysisDescription d;
  d.texts[0] = "qdx-synth";
  d.texts[1] = o.fourierTransform() ? "qdx-synth FTMS" : "qdx-synth TOF";
  d.texts[2] = operatorName(o);
  d.texts[3] = "qdx-synth";
  d.texts[4] = "1.0";
  d.texts[5] = methodName(o);
  d.texts[8] = sampleName(o);
  d.texts[9] = analysisDescriptionText(o);
  d.instrumentSourceType = 1;
  d.instrumentFamily = o.instrumentFamily;
  d.serialNumber = 8255.0f;
  d.instrumentRevision = o.instrumentRevision;
  return d;
}

std::vector<Bytes> referenceCalibrationBlobs(const Plan& plan) {
  std::vector<Bytes> blobs;
  if (plan.storedAxis.isFourierTransform()) {
    return blobs;
  }
  // Indexed by polarity, which therefore has to be 0 or 1. Blobs come out in the order in which
  // the polarities first appear among the MS1 spectra.
  bool seen[2] = {false, false};
  for (const SpectrumPlan& s : plan.spectra) {
    if (s.msLevel == 0 && !seen[s.polarity]) {
      seen[s.polarity] = true;
      blobs.push_back(plan.storedAxis.referenceBlob({s.polarity, kAcquisitionMode, 0, 0}));
    }
  }
  return blobs;
}

Head mainFileHead(const Plan& plan) {
  const Options& o = plan.options;
  Head head;
  // The pool's sub-blocks in an order that differs from the order readers take them in.
  std::vector<Bytes> pool;
  pool.push_back(analysisDescriptionBlock(analysisDescription(o)));
  for (const Bytes& blob : referenceCalibrationBlobs(plan)) {
    pool.push_back(calibrationBlock(blob));
  }
  pool.push_back(variableDescriptionBlock(plan.declarations));
  // The two escapes are the single-byte Windows-1252 codes of accented letters, not valid UTF-8,
  // so this text exercises the reader's character conversion.
  const Bytes header = analysisHeaderBlock(o.windows1252 ? "Analyse \xE0 synth\xE8se" : "qdx-synth analysis",
                                           kTimeBaseMicroseconds, o.acquisitionTime, pool);
  head.bytes.insert(head.bytes.end(), header.begin(), header.end());
  if (o.instrumentInfo) {
    // Taken before the block is appended, so it is the block's first byte, counted from the start
    // of the head.
    head.instrumentInfoOffset = static_cast<std::int64_t>(head.bytes.size());
    const Bytes info = instrumentInfoBlock(kSerialFirst, kSerialSecond, kSerialThird, 2);
    head.bytes.insert(head.bytes.end(), info.begin(), info.end());
  }
  if (!o.damage.noCompressionInfo) {
    const Bytes compression = compressionInfoBlock(o.codec);
    head.bytes.insert(head.bytes.end(), compression.begin(), compression.end());
  }
  return head;
}

}  // namespace qdxsynth::detail
