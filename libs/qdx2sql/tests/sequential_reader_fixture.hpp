#pragma once

// Sequential peak-list readers over generated acquisitions, the three peak tables the workflows
// read, and editing of a cache that the facade will reuse.

#include "facade_fixture.hpp"

#include <io/sequential-peaklist-reader/qdx.hpp>

#include <datastructures/attribute.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace reader_test {

namespace tags = qarn::algorithm::tags;
using qarn::algorithm::Attribute;
using qarn::algorithm::AttributeList;
using qarn::algorithm::TableC;

/// The MS/MS spectrum source's table.
using MsmsPeaks =
    TableC<AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Intensity, float>, Attribute<tags::FWHM<tags::MZ>, double>>>;
/// The LC-MS map reader's table.
using MapPeaks =
    TableC<AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Index, double>, Attribute<tags::Intensity, float>>>;
/// The precursor-record source's table.
using IndexPeaks = TableC<
    AttributeList<Attribute<tags::Index, double>, Attribute<tags::Intensity, float>, Attribute<tags::FWHM<tags::MZ>, double>>>;

template <class Peaks>
using Reader = qarn::io::SequentialPeaklistReaderQDX<Peaks>;

/// A generated acquisition whose cache the facade built once; the cache can be edited before
/// readers open it again (the acquisition files keep their sizes, so the cache is reused).
class ReaderAcquisition : public cache_test::Acquisition {
 public:
  explicit ReaderAcquisition(qdxsynth::Options o, std::set<std::string> requested = {})
      : Acquisition(std::move(o)), requested_(std::move(requested)) {
    facade_test::open(directory(), facade_test::minimalPrefs(requested_));
  }

  void edit(const std::string& sql) const {
    CppSQLite3DB db;
    db.open(cacheFile(), CppSQLite3DB::OpenMode::ReadWrite);
    db.execDML(sql);
  }

  qarn::io::Qdx2Sql facade() const { return facade_test::open(directory(), facade_test::minimalPrefs(requested_)); }

  template <class Peaks>
  std::unique_ptr<Reader<Peaks>> reader(std::uint8_t scanMode, std::uint8_t msLevel) const {
    return std::make_unique<Reader<Peaks>>(facade(), scanMode, msLevel);
  }

  /// A reader on a facade that took the cache as valid before `sql` changed it: for the values
  /// that the opening's checks would refuse (the cache would be built again), which a reader must
  /// still fail on clearly when they change under it.
  template <class Peaks>
  std::unique_ptr<Reader<Peaks>> readerEditedAfterOpening(const std::string& sql, std::uint8_t scanMode,
                                                          std::uint8_t msLevel) const {
    qarn::io::Qdx2Sql opened = facade();
    edit(sql);
    return std::make_unique<Reader<Peaks>>(std::move(opened), scanMode, msLevel);
  }

  /// The planned spectra of a scan mode and MS level with a line block, in retention-time order
  /// (ties by id).
  std::vector<qdxsynth::SpectrumDescription> lineSpectra(std::uint8_t scanMode, std::uint8_t msLevel) const {
    std::vector<qdxsynth::SpectrumDescription> out;
    for (std::uint32_t id = 1; id <= synth().spectrumCount(); ++id) {
      const qdxsynth::SpectrumDescription s = synth().spectrum(id);
      if (s.line && s.scanMode == scanMode && s.msLevel == msLevel) out.push_back(s);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.rt < b.rt; });
    return out;
  }

  /// m/z of the planted lines through the spectrum's own calibration.
  std::vector<double> storedMz(std::uint32_t id) const {
    std::vector<double> out;
    for (double p : synth().linePeaks(id).position) out.push_back(synth().storedIndexToMz(id, p));
    return out;
  }

 private:
  std::set<std::string> requested_;
};

inline qdxsynth::Options lineRun() {
  qdxsynth::Options o = cache_test::Acquisition::small();
  o.spectraKind = qdxsynth::SpectraKind::Line;
  return o;
}

/// The id of a spectrum whose precursor the truth plans, with that precursor.
inline const synthcommon::PrecursorTruth& precursorOf(const qdxsynth::Synthesizer& synth, std::uint32_t spectrum) {
  const std::uint32_t id = synth.spectrum(spectrum).precursor;
  for (const auto& p : synth.plannedTruth().precursors) {
    if (p.id == id) return p;
  }
  throw std::runtime_error("no precursor for spectrum " + std::to_string(spectrum));
}

/// Largest |a / b - 1|.
inline double worstRatio(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return 1e300;
  double worst = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] / b[i] - 1.0));
  return worst;
}

}  // namespace reader_test
