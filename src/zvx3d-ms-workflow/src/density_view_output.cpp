/*
 * Writes an LC-MS map as a binary density-view file into the folder of the input file. consume()
 * writes and finishes a staged file, and a later commit() or discard() decides what becomes of it;
 * destruction without a commit discards it. The values pass through a buffer that fixes the byte
 * order as little-endian and hands them to the file in pieces of about 1 MiB.
 */
#include <zvx3d/density_view_output.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/filesystem/path.hpp>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qarn::zvx {

using qarn::logging::Level;
using qarn::logging::LoggerStream;
namespace tags = qarn::algorithm::tags;

namespace {

/// The file is written in pieces of about this size.
constexpr std::size_t kFlushSize = std::size_t{1} << 20;

/// Little-endian bytes collected for the file and handed to it piece by piece.
class LittleEndianBuffer {
public:
  // Between calls the buffer holds less than kFlushSize bytes, so the 64 spare bytes let a single
  // value cross the limit without a reallocation.
  explicit LittleEndianBuffer(StagedTextFile& file) : file_(file) { bytes_.reserve(kFlushSize + 64); }

  template <class T>
  void put(T value) {
    static_assert(std::is_arithmetic_v<T>);
    putArray(&value, 1);
  }

  /// Appends `count` values; the buffer only grows when one spectrum holds more than a piece.
  template <class T>
  void putArray(T const* values, std::size_t count) {
    static_assert(std::is_arithmetic_v<T>);
    std::size_t const size = count * sizeof(T);
    std::size_t const at = bytes_.size();
    bytes_.resize(at + size);
    char* out = bytes_.data() + at;
    if constexpr (std::endian::native == std::endian::little || sizeof(T) == 1) {
      // An empty vector may give a null pointer, which memcpy does not accept even for zero bytes.
      if (size > 0) std::memcpy(out, values, size);
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        unsigned char raw[sizeof(T)];
        std::memcpy(raw, values + i, sizeof(T));
        // Reverses the bytes of each value on a big-endian machine: the 32-bit value 0x01020304 is
        // written as 04 03 02 01.
        for (std::size_t b = 0; b < sizeof(T); ++b) out[i * sizeof(T) + b] = static_cast<char>(raw[sizeof(T) - 1 - b]);
      }
    }
    if (bytes_.size() >= kFlushSize) flush();
  }

  // Destruction does not flush, so the last piece reaches the file only through an explicit call,
  // which writeMap makes at its end. Clearing keeps the capacity for the next piece.
  void flush() {
    file_.write(std::string_view(bytes_.data(), bytes_.size()));
    bytes_.clear();
  }

private:
  StagedTextFile& file_;
  std::vector<char> bytes_;
};

/// Smallest and largest value of one peak column over every spectrum of the map; rows without
/// peaks are skipped, and a map without any peak gives 0 for both.
template <class Tag>
std::pair<double, double> extremesOf(qarn::algorithm::LCMSMap const& map) {
  auto const& peaklists = map.getColumn<tags::Peaklist>();
  // Starting from 0 without this flag would report 0 as the lowest of the values 5, 3 and 9
  // instead of 3.
  bool seen = false;
  double lowest = 0.0;
  double highest = 0.0;
  for (auto const& peaks : peaklists) {
    for (auto const value : peaks.template getColumn<Tag>()) {
      double const v = static_cast<double>(value);
      if (!seen) {
        lowest = highest = v;
        seen = true;
      } else if (v < lowest) {
        lowest = v;
      } else if (v > highest) {
        highest = v;
      }
    }
  }
  return {lowest, highest};
}

// Throws where a plain cast would wrap: 4294967296 entries would be written as a count of 0, and
// the data after it could no longer be located. The file name serves the message only.
std::uint32_t countAsUint32(std::size_t count, char const* what, std::string const& fileName) {
  if (count > std::numeric_limits<std::uint32_t>::max()) {
    QARN_THROW(std::runtime_error("Couldn't write output file '" + fileName + "': " + std::to_string(count) + " " +
                                  what + " do not fit the density-view format"));
  }
  return static_cast<std::uint32_t>(count);
}

// The order of the writes is the file format: arrays are preceded by their counts or, for the
// retention times, by the number of spectra, and nothing else marks where a block starts. Adding,
// dropping or retyping a value shifts everything after it.
void writeMap(LittleEndianBuffer& out, qarn::algorithm::LCMSMap const& map, std::string const& fileName) {
  auto const& rts = map.getColumn<tags::RT>();
  auto const& peaklists = map.getColumn<tags::Peaklist>();
  out.put(std::int32_t{3});
  out.put(countAsUint32(map.size(), "spectra", fileName));
  for (float const rt : rts) out.put(static_cast<double>(rt));

  std::vector<float> mzs;
  std::vector<std::uint16_t> zeros;
  for (auto const& peaks : peaklists) {
    std::uint32_t const n = countAsUint32(peaks.size(), "peaks of one spectrum", fileName);
    auto const& mz = peaks.getColumn<tags::MZ>();
    auto const& intensity = peaks.getColumn<tags::Intensity>();
    mzs.resize(n);
    // Narrowing to float costs precision: just below m/z 1000 neighbouring floats are about
    // 0.00006 apart.
    for (std::uint32_t i = 0; i < n; ++i) mzs[i] = static_cast<float>(mz[i]);
    // Shared by all spectra and only ever enlarged; the write below takes just the first n
    // entries.
    if (zeros.size() < n) zeros.resize(n, 0);
    out.put(n);
    out.putArray(mzs.data(), n);
    out.put(n);
    // The values go out in the column's own element type, so a change of that type would change
    // the file layout.
    out.putArray(intensity.data(), n);
    out.put(n);
    out.putArray(zeros.data(), n);
    out.put(std::int32_t{1});
    for (int i = 0; i < 3; ++i) out.put(1.0f);
  }
  for (int i = 0; i < 4; ++i) out.put(std::int32_t{1});

  auto const [lowestIntensity, highestIntensity] = extremesOf<tags::Intensity>(map);
  // The highest value is stored first, the reverse of the order in which extremesOf returns the
  // pair.
  out.put(highestIntensity);
  out.put(lowestIntensity);
  // Taken from the map's own column, so these limits can differ slightly from the narrowed m/z
  // values stored above.
  auto const [lowestMz, highestMz] = extremesOf<tags::MZ>(map);
  out.put(highestMz);
  out.put(lowestMz);
  out.put(std::uint8_t{0});
  out.flush();
}

}  // namespace

// Only the folder of the input counts, so two inputs in one folder share the same output path.
std::string densityViewFileNameFor(qarn::io::mavo::MsInputInfo const& info) {
  return (boost::filesystem::path(info.fileName).parent_path() / kDensityViewFileName).string();
}

std::unique_ptr<StagedTextFile> prepareOutputStream(qarn::io::mavo::MsInputInfo const& info,
                                                    qarn::logging::Logger& logger) {
  std::string const path = densityViewFileNameFor(info);
  LoggerStream(logger, Level::DEBUG) << "Creating new output file " << path;
  try {
    return std::make_unique<StagedTextFile>(path);
  } catch (std::exception const& e) {
    QARN_THROW(std::runtime_error("Couldn't open output file " + path + ": " + e.what()));
  }
}

DensityViewOutput::DensityViewOutput() : logger_(qarn::logging::Logger::getLogger("qarn.zvx.DensityViewOutput")) {}

DensityViewOutput::~DensityViewOutput() { discard(); }

void DensityViewOutput::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  definition.addParameter("enable", "enable density view output", false, false);
}

void DensityViewOutput::setParameters(qarn::mavo::IParameterSet const& parameters) {
  enable_ = parameters.getParameterValue<bool>("enable");
}

void DensityViewOutput::consume(qarn::io::mavo::MsInputInfo const& info, qarn::algorithm::LCMSMap const& map,
                                qarn::mavo::IMetaData const&) {
  if (!enable_) return;
  // Drops an uncommitted file of an earlier call before a new one is staged, possibly for the same
  // path.
  discard();
  file_ = prepareOutputStream(info, logger_);
  fileName_ = file_->outputName();
  try {
    LittleEndianBuffer out(*file_);
    writeMap(out, map, fileName_);
    file_->finish();
  } catch (...) {
    // A half-written file must not stay in file_, where a later commit() would take it for a
    // complete one.
    discard();
    throw;
  }
}

void DensityViewOutput::commit() {
  // Nothing to do when the output is disabled or the file is already committed or discarded.
  if (!file_) return;
  try {
    file_->commit();
  } catch (...) {
    // file_ is emptied on failure as on success, so a later discard() or the destructor does not
    // touch the file again.
    file_.reset();
    throw;
  }
  file_.reset();
  LoggerStream(logger_, Level::DEBUG) << "Completed density view file " << fileName_;
}

// Runs in the destructor and while another exception is being handled; an exception leaving it
// would terminate the program.
void DensityViewOutput::discard() noexcept {
  if (!file_) return;
  file_->discard();
  file_.reset();
}

}  // namespace qarn::zvx
