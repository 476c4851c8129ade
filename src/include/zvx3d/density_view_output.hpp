#pragma once

#include <datastructures/lcms_map.hpp>
#include <ioutils/ms_input_info.hpp>
#include <mavo/datatypes/i_meta_data.hpp>
#include <mavo/parameters/i_parameterset.hpp>
#include <qarn/logging/logger.hpp>
#include <zorvex/algos/staged_text_file.hpp>

#include <boost/mpl/vector.hpp>

#include <cstddef>
#include <memory>
#include <set>
#include <string>

namespace qarn::zvx {

/// The name of the density-view file inside the acquisition directory.
inline constexpr char const* kDensityViewFileName = "DensViewDenoised.ami";

/// The density-view file of an acquisition: the parent folder of the description's file path
/// joined with "DensViewDenoised.ami".
std::string densityViewFileNameFor(qarn::io::mavo::MsInputInfo const& info);

/// Opens the density-view file of `info` for writing: logs "Creating new output file <path>" at
/// DEBUG and creates a temporary file beside it (exclusively, never through a planted file or
/// link), which StagedTextFile::commit() later moves over the output name. Throws
/// std::runtime_error "Couldn't open output file <path>: <reason>" when it cannot be created
/// (missing or read-only folder).
std::unique_ptr<StagedTextFile> prepareOutputStream(qarn::io::mavo::MsInputInfo const& info,
                                                    qarn::logging::Logger& logger);

/// Body of the debug sink node "DensityViewOutput" of the LC-MS MS sub-workflow: when `enable` is
/// set it writes the acquisition's LC-MS map, as read and calibrated, into the binary density-view
/// file "DensViewDenoised.ami" of the acquisition directory. Little-endian, packed:
///
///   int32 3, uint32 S (spectra), float64 × S retention times;
///   per spectrum (n peaks): uint32 n, float32 × n m/z (rounded to nearest), uint32 n,
///     float32 × n intensities, uint32 n, uint16 × n zeros, int32 1, float32 1.0 × 3;
///   int32 1 × 4, float64 largest and smallest intensity, float64 largest and smallest m/z
///   (full precision), uint8 0.
///
/// A file of S spectra and N peaks in all has 57 + 36·S + 10·N bytes. A map without any peak
/// writes 0 for all four extremes.
///
/// The file becomes visible only through the completion step of the run (CompletableOutput):
/// consume() writes it completely under a temporary name and fails with a std::runtime_error
/// naming the output file on any write or close error (the temporary file is then removed);
/// commit() moves the finished file over the output name, replacing an older one; discard(), or
/// destroying the body without commit(), removes it and leaves an older file as it was. The node
/// must therefore be a serial sink node (one body, completed with completeOutputSink).
class DensityViewOutput {
public:
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo, qarn::algorithm::LCMSMap>;

  DensityViewOutput();
  DensityViewOutput(DensityViewOutput const&) = delete;
  DensityViewOutput& operator=(DensityViewOutput const&) = delete;
  /// Removes a file not committed; never throws.
  ~DensityViewOutput();

  /// "enable" (bool, default false).
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  /// None.
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  /// Writes the density view of `map` under a temporary name (nothing when disabled). A later
  /// call replaces the file of an earlier one that was not committed yet.
  void consume(qarn::io::mavo::MsInputInfo const& info, qarn::algorithm::LCMSMap const& map,
               qarn::mavo::IMetaData const& meta);

  /// The run completed: moves the written file over the output name (nothing when no file was
  /// written, so an older file stays). Throws std::runtime_error naming the file when it cannot
  /// be moved; the temporary file is then removed.
  void commit();
  /// The run failed or was aborted: removes the written file; never throws.
  void discard() noexcept;

  /// The output name of the last enabled call (empty before one).
  std::string const& fileName() const { return fileName_; }

private:
  qarn::logging::Logger logger_;
  bool enable_ = false;
  std::string fileName_;
  std::unique_ptr<StagedTextFile> file_;
};

}  // namespace qarn::zvx
