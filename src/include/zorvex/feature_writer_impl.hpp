/*
 * Writes one deisotoping result into a new ".features" database and keeps that file staged until
 * the run commits or discards it. A call to consume picks the output name, opens the writer on a
 * temporary file, lets writeAll fill it, closes it and hands the file to staged_. Within writeAll,
 * one set of written cluster ids links two passes: features with their member clusters first, then
 * the clusters that no feature used. Rows gather in tables that are sent in chunks and emptied for
 * reuse. The database must be closed before its file is staged, and parameters must be set
 * beforehand, since writing is disabled by default.
 */
#pragma once

// Definitions of FeatureWriter; included by feature_writer.hpp only.

namespace qarn::zvx {

namespace feature_writer_detail {

namespace tags = qarn::algorithm::tags;
using qarn::algorithm::ClosedInterval;
using qarn::io::timsfeature::ClusterInterval;

inline ClosedInterval<double> widen(ClosedInterval<float> const& i) {
  // Every float is exactly representable as a double, so widening keeps the value but not its
  // decimal look: 0.1f becomes about 0.1000000015, not 0.1.
  return ClosedInterval<double>(static_cast<double>(i.lower), static_cast<double>(i.upper));
}

/// Mobility and its interval of data without mobility.
constexpr double kNoMobility = 0.05;
/// Clusters without mobility span [0.0, 0.1]; features without mobility the single-precision 0.1
/// widened.
inline ClosedInterval<double> const kClusterNoMobilityInterval{0.0, 0.1};
// The upper bound is therefore slightly larger than the 0.1 used for clusters; an exact comparison
// of feature and cluster bounds finds them different.
inline ClosedInterval<double> const kFeatureNoMobilityInterval{0.0, static_cast<double>(0.1f)};

/// Ids of the table's rows are dense when they stay below this bound.
inline std::uint64_t denseIdBound(std::uint64_t maxId, std::size_t rows) {
  // The cap grows with the row count, so one huge id cannot inflate the bound. With 1000 rows it
  // is 5024: a largest id of 3000 gives 3001, a largest id of 1000000 gives 5024. The + 1 cannot
  // wrap, because it is applied only below the cap.
  std::uint64_t const cap = 4 * static_cast<std::uint64_t>(rows) + 1024;
  return maxId < cap ? maxId + 1 : cap;
}

}  // namespace feature_writer_detail

template <class ClusterTable, class Writer>
void FeatureWriter<ClusterTable, Writer>::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  // The three names declared here must stay the same as those read in setParameters.
  definition.addParameter("enable", "enable writing to sqlite result file '<shortFilename>.features'", false, false);
  definition.addParameter("writeRawPeaks", "if true, raw peaks for each cluster are written", false, false);
  definition.addParameter("allParameters",
                          "(hidden, don't ever use from outside the workflow!) Set the complete MS parameter set as "
                          "parameter - to be written to sqlite file",
                          std::map<std::string, std::string>(), false);
}

template <class ClusterTable, class Writer>
void FeatureWriter<ClusterTable, Writer>::getEventList(std::set<std::string>& events) {
  events.insert("FeatureWriterError");
}

template <class ClusterTable, class Writer>
void FeatureWriter<ClusterTable, Writer>::setParameters(qarn::mavo::IParameterSet const& parameters) {
  // The values are copied into members, so a later change to the parameter set has no effect until
  // this is called again.
  enable_ = parameters.getParameterValue<bool>("enable");
  writeRawPeaks_ = parameters.getParameterValue<bool>("writeRawPeaks");
  allParameters_ = parameters.getParameterValue<std::map<std::string, std::string>>("allParameters");
}

// Although const, a successful call changes the object: it adds the finished file to the mutable
// staged_, which commit(), discard() or the destructor later settles.
template <class ClusterTable, class Writer>
void FeatureWriter<ClusterTable, Writer>::consume(qarn::io::mavo::MsInputInfo const& info, map_type const& result,
                                                  std::vector<qarn::algorithm::PrecursorInfo> const& precursors,
                                                  qarn::mavo::IMetaData const&) const {
  using qarn::logging::Level;
  using qarn::logging::LoggerStream;
  // Returning before a name is formed means a disabled body creates no temporary file and leaves
  // nothing to commit.
  if (!enable_) {
    LoggerStream(logger_, Level::DEBUG) << "Not writing zvx/pelta features output.";
    return;
  }
  std::string name;
  if (!info.fileName.empty()) {
    name = makeOutputFilename(info, "features");
  } else {
    LoggerStream(logger_, Level::DEBUG) << "Empty inputInfo.fileName - using current directory.";
    // The name carries no directory of its own, so analysis "run1" gives "run1.features" relative
    // to the working directory.
    name = info.analysisName + ".features";
  }
  // Created outside the try block, so an exception from here leaves the call directly instead of
  // becoming a FeatureWriterError event. Until it is staged, this pointer is the sole owner of the
  // file object.
  auto output = std::make_unique<FeaturesOutputFile>(name);  // refuses a name that does not end in ".features"
  LoggerStream(logger_, Level::INFO) << "Starting sqlite feature writer. Output filename '" << name << "'";
  if (writeRawPeaks_ && result.m_rawPeaks) LoggerStream(logger_, Level::INFO) << "Raw peaks are included in cluster result.";
  std::string const analysisIdentifier = makeDataDirectoryName(info);

  // The file stays under its temporary name until the run's completion step; on every way out
  // before it is staged the temporary file is removed, and a writer destroyed without close()
  // rolls its rows back.
  std::string failure;
  // The writer lives inside this block so that it is destroyed before the failure is reported or
  // the file is staged. The outer handler takes database exceptions only: a std::logic_error from
  // writeAll, for instance, leaves consume.
  try {
    Writer writer = openWriter(output->temporaryName(), analysisIdentifier);
    writeAll(writer, name, result, precursors);
    // Around close() the net is wider: any std::exception counts as a database failure here, while
    // the same type thrown by writeAll would pass through.
    try {
      writer.close();
    } catch (std::exception const& e) {
      // Commit, index build or closing failed: a database failure like a failed insert.
      failure = e.what();
    }
  } catch (CppSQLite3Exception const& e) {
    failure = e.what();
  }
  if (!failure.empty()) {
    // With a callback this returns and the call ends normally; without one it throws. Either way
    // the output object is still owned locally and goes away with the call.
    reportFailure(failure, name);
    return;
  }
  // Only a warning: the existing file is untouched at this point and is replaced when the staged
  // file is committed.
  if (output->file().outputExists())
    LoggerStream(logger_, Level::WARN) << "Features file exists already, overwriting..." << name;
  // Ownership moves to staged_, so output is null from here on and must not be used below.
  staged_.add(std::move(output));
  LoggerStream(logger_, Level::INFO) << "Feature writer done.";
}

template <class ClusterTable, class Writer>
Writer FeatureWriter<ClusterTable, Writer>::openWriter(std::string const& temporaryName,
                                                       std::string const& analysisIdentifier) {
  using Options = qarn::io::timsfeature::TimsFeatureWriterOptions;
  // A Writer type without the options constructor, such as a simple substitute taking path and
  // identifier, still compiles because the branch not chosen is discarded. Both branches return a
  // temporary directly, so Writer need not be copyable or movable for this.
  if constexpr (std::is_constructible_v<Writer, std::string, std::string, Options>) {
    // The file under its temporary name is removed on every way out but a completed run.
    Options options;
    options.scratchFile = true;
    // Clusters without mobility all get the same fixed mobility bounds (appendClusterRow).
    options.fixedClusterMobility = !kComponentMobility;
    return Writer(temporaryName, analysisIdentifier, options);
  } else {
    return Writer(temporaryName, analysisIdentifier);
  }
}

template <class ClusterTable, class Writer>
FeatureWriter<ClusterTable, Writer>::~FeatureWriter() {
  // A destructor is noexcept by default, so an exception escaping the commit would end the
  // program; it is logged instead. Callers that must know about a failed move have to call
  // commit() themselves.
  try {
    staged_.commit();
  } catch (std::exception const& e) {
    qarn::logging::LoggerStream(logger_, qarn::logging::Level::ERROR) << "Couldn't keep the features file: " << e.what();
  }
}

template <class ClusterTable, class Writer>
void FeatureWriter<ClusterTable, Writer>::commit() {
  staged_.commit();
}

template <class ClusterTable, class Writer>
void FeatureWriter<ClusterTable, Writer>::discard() noexcept {
  staged_.discard();
}

template <class ClusterTable, class Writer>
void FeatureWriter<ClusterTable, Writer>::reportFailure(std::string const& message, std::string const& name) const {
  using qarn::logging::Level;
  using qarn::logging::LoggerStream;
  // Log line and event carry the same text without a space before the bracket: message "disk full"
  // and name "a.features" give "disk full[a.features]".
  LoggerStream(logger_, Level::ERROR) << "Error while writing results: " << message << "[" << name << "]";
  qarn::mavo::ProcessingEvent const event("FeatureWriterError", message + "[" + name + "]");
  if (callback) callback->reportEvent(event);
  LoggerStream(logger_, Level::INFO) << "Feature writer done.";
  // Thrown last, so that both log lines appear whether or not there is a callback.
  if (!callback) QARN_THROW(event);
}

template <class ClusterTable, class Writer>
void FeatureWriter<ClusterTable, Writer>::writeAll(Writer& writer, std::string const& name, map_type const& result,
                                                   std::vector<qarn::algorithm::PrecursorInfo> const& precursors) const {
  namespace d = feature_writer_detail;
  namespace tags = qarn::algorithm::tags;
  using qarn::io::timsfeature::ClusterInterval;
  using qarn::io::timsfeature::FeatureClusterMapping;
  using qarn::logging::Level;
  using qarn::logging::LoggerStream;
  bool const trace = logger_.isEnabled(Level::TRACE);
  bool const debug = logger_.isEnabled(Level::DEBUG);
  // Both pointers are borrowed from result and may be null. Without a container, peak counts are 0
  // and no raw peaks are written; without a component table, the pass over unassigned clusters is
  // skipped.
  Container const* const container = result.m_rawPeaks.get();
  component_table const* const components = result.m_componentTable.get();

  if (trace) LoggerStream(logger_, Level::TRACE) << "Building lookup maps... [" << name << "]";
  std::uint64_t maxId = 0;
  if (components)
    for (auto const& row : *components) maxId = std::max<std::uint64_t>(maxId, row.template get<tags::ID>());
  // The bound describes the expected dense range and does not restrict ids: those at or above it
  // are looked up and inserted too, as are all ids when the bound is 0 for want of a component
  // table.
  WrittenClusterSet written(components && !components->empty() ? d::denseIdBound(maxId, components->size()) : 0);

  LoggerStream(logger_, Level::INFO) << "Writing features and their clusters... ['" << name << "']";
  ClusterTableOut clusters;
  FeatureTableOut features;
  // j counts the features in the current chunk and restarts; n numbers features over the whole
  // result and must never restart, because it is the id stored in the file.
  std::size_t j = 0;
  std::int64_t n = 0;
  for (auto const& cluster : result.m_clusters) {
    if (trace)
      LoggerStream(logger_, Level::TRACE) << "Get monoisotopic at mz = " << cluster.m_monoMz << " for Feature #" << n;
    MappingTable mapping;
    // Intensities and components are parallel sequences: entry i of one belongs to row i of the
    // other, so there must be a component row for each intensity.
    std::size_t const members = cluster.m_isotopeIntensities.size();
    mapping.reserve(members);
    for (std::size_t i = 0; i < members; ++i) {
      auto const& handle = cluster.m_components.getRow(i);
      ComponentRow const& component = handle.getRow();
      std::uint64_t const id = component.template get<tags::ID>();
      if (trace) LoggerStream(logger_, Level::TRACE) << "clusterId = " << id;
      // Compares row handles, not ids or m/z values. When the cluster has no monoisotopic
      // component, no member gets the flag.
      bool const mono = cluster.m_monoisotopicComponent && *cluster.m_monoisotopicComponent == handle;
      double const fitted = static_cast<double>(cluster.m_isotopeIntensities[i]);
      // Added for each membership, before the check for an already written cluster. A cluster
      // shared by features 3 and 7 thus gets two mapping rows but one cluster row.
      mapping.push_back(MappingTable::row_type(static_cast<std::int64_t>(id), fitted, mono));
      if (!written.contains(id)) {
        appendClusterRow(clusters, component, container);
        if (trace) {
          auto const row = clusters.getRow(clusters.size() - 1);
          LoggerStream(logger_, Level::TRACE)
              << "Appended Cluster info for Feature #" << n << ": { ID = " << id << " MZ in "
              << row.template get<ClusterInterval<tags::MZ>>() << " RT in " << row.template get<ClusterInterval<tags::RT>>()
              << " mobility in " << row.template get<ClusterInterval<tags::Mobility>>() << " Ifit = " << fitted << " "
              << (mono ? "(*)" : "( )") << " }";
        }
        written.insert(id);
      }
    }

    bool const hasMobility = cluster.m_mobility.has_value();
    double const mobility = hasMobility ? static_cast<double>(*cluster.m_mobility) : d::kNoMobility;
    // A mobility without an interval gets the point interval at that mobility.
    qarn::algorithm::ClosedInterval<double> const mobilityInterval =
        !hasMobility               ? d::kFeatureNoMobilityInterval
        : cluster.m_mobInterval ? d::widen(*cluster.m_mobInterval)
                                : qarn::algorithm::ClosedInterval<double>(mobility, mobility);
    bool const hasArea = cluster.m_area.has_value();
    // The area takes precedence: area 5200 with peak intensity 310 stores 5200. The row does not
    // carry which of the two it holds; only the trace output tells.
    double const intensity = static_cast<double>(hasArea ? *cluster.m_area : cluster.m_peakIntensity);
    features.push_back(typename FeatureTableOut::row_type(
        n, cluster.m_monoMz, cluster.m_mzInterval, static_cast<double>(cluster.m_compoundRt), d::widen(cluster.m_rtInterval),
        mobility, mobilityInterval, intensity, cluster.m_charge, std::move(mapping)));
    if (debug && trace) {
      LoggerStream(logger_, Level::TRACE)
          << "Appended Feature #" << n << " { mzMono = " << cluster.m_monoMz << " " << cluster.m_mzInterval
          << ", RT = " << cluster.m_compoundRt << " " << cluster.m_rtInterval << ", Mobility = " << mobility << " "
          << mobilityInterval << ", I = " << intensity << (hasArea ? " (area)" : " (peak)") << ", z = " << cluster.m_charge
          << " }";
    }
    // 25000 features go out as 10001, 10001 and a final 4998. The limit counts features, so the
    // cluster table of a chunk can be far longer.
    if (j == kChunkLimit) {
      sendFeatureChunkToWriter(clusters, features, name, writer);
      j = 0;
    } else {
      ++j;
    }
    ++n;
  }
  // Sends the remainder. It also runs when nothing remains, so the writer's inserts get empty
  // tables for a result without features.
  sendFeatureChunkToWriter(clusters, features, name, writer);

  if (components) {
    LoggerStream(logger_, Level::INFO) << "Writing unassigned clusters..." << name;
    clusters.clear();
    // k counts the components visited, not the rows appended, so a chunk holds at most 10001 rows
    // and may be empty when all clusters in that stretch belong to features.
    std::size_t k = 0;
    for (ComponentRow const& component : *components) {
      std::uint64_t const id = component.template get<tags::ID>();
      // Ids are not added to the set in this pass; one row per cluster relies on the table's ids
      // being unique.
      if (!written.contains(id)) {
        appendClusterRow(clusters, component, container);
        if (trace) {
          auto const row = clusters.getRow(clusters.size() - 1);
          LoggerStream(logger_, Level::TRACE)
              << "Appending Cluster { " << " Id = " << id << ", MZ = " << row.template get<tags::MZ>()
              << ", RT = " << row.template get<tags::RT>() << ", Mobility = " << row.template get<tags::Mobility>()
              << ", I = " << row.template get<tags::Intensity>();
        }
      }
      if (k == kChunkLimit) {
        sendUnassignedClustersToWriter(clusters, name, writer);
        k = 0;
      } else {
        ++k;
      }
    }
    sendUnassignedClustersToWriter(clusters, name, writer);
    LoggerStream(logger_, Level::INFO) << "Done writing unassigned clusters.";
  }

  LoggerStream(logger_, Level::INFO) << "Writing precursor infos...";
  writer.insertPrecursorInformation(precursors);
  LoggerStream(logger_, Level::INFO) << "Writing precursor <-> features assignments...";
  // The assignments are passed on unchanged, so their feature numbers match the file only as long
  // as features are numbered by position, as n does above.
  writer.insertPrecursorFeatureMapping(result.m_assignments);
  LoggerStream(logger_, Level::INFO) << "Writing parameter set...";
  // Copied from a std::map, so the parameters arrive sorted by name and each name occurs once.
  std::vector<qarn::io::timsfeature::ProcessingParameter> const parameters(allParameters_.begin(), allParameters_.end());
  writer.insertProcessingParameters(parameters, true);
}

// Both passes build their rows here, so a cluster is stored the same way whether or not a feature
// uses it.
template <class ClusterTable, class Writer>
void FeatureWriter<ClusterTable, Writer>::appendClusterRow(ClusterTableOut& clusters, ComponentRow const& component,
                                                           Container const* container) const {
  namespace d = feature_writer_detail;
  namespace tags = qarn::algorithm::tags;
  using qarn::io::timsfeature::ClusterInterval;
  std::uint64_t const id = component.template get<tags::ID>();
  double mobility = d::kNoMobility;
  qarn::algorithm::ClosedInterval<double> mobilityInterval = d::kClusterNoMobilityInterval;
  // This has to be a compile-time test: the LC-MS component table has no mobility columns, and
  // reading them under an ordinary if would not compile.
  if constexpr (kComponentMobility) {
    mobility = static_cast<double>(component.template get<tags::Mobility>());
    mobilityInterval = d::widen(component.template get<tags::PeakInterval<tags::Mobility>>());
  }
  // The container's count, also when its peaks are not written; a missing block is a logic error.
  std::int64_t const peakCount = container ? static_cast<std::int64_t>(container->numPeaks(id)) : 0;
  // Ids are unsigned in the component table and signed in the row, so they keep their value only
  // below 2^63.
  clusters.push_back(typename ClusterTableOut::row_type(
      static_cast<std::int64_t>(id), component.template get<tags::MZ>(),
      component.template get<tags::PeakInterval<tags::MZ>>(), static_cast<double>(component.template get<tags::RT>()),
      d::widen(component.template get<tags::PeakInterval<tags::RT>>()), mobility, mobilityInterval,
      static_cast<double>(component.template get<tags::Intensity>()), peakCount, fillRawPeaks(container, id)));
}

template <class ClusterTable, class Writer>
typename FeatureWriter<ClusterTable, Writer>::RawPeakTable FeatureWriter<ClusterTable, Writer>::fillRawPeaks(
    Container const* container, std::uint64_t clusterId) const {
  // The row's peak count is set separately, so a cluster can show a nonzero count beside an empty
  // peak table.
  if (!writeRawPeaks_ || !container) return RawPeakTable();
  qarn::algorithm::cluster_deisotoping::PackedRange<float> rt;
  qarn::algorithm::cluster_deisotoping::PackedRange<float> mobility;
  qarn::algorithm::cluster_deisotoping::PackedRange<double> mz;
  qarn::algorithm::cluster_deisotoping::PackedRange<float> intensity;
  // The order here is retention time, mobility, m/z, intensity, while the table below takes m/z
  // first. Three ranges share one type and all four become vectors of double, so the compiler
  // would not notice a swap.
  container->getRanges(clusterId, rt, mobility, mz, intensity);
  return RawPeakTable(std::vector<double>(mz.begin(), mz.end()), std::vector<double>(rt.begin(), rt.end()),
                      std::vector<double>(mobility.begin(), mobility.end()),
                      std::vector<double>(intensity.begin(), intensity.end()));
}

template <class ClusterTable, class Writer>
void FeatureWriter<ClusterTable, Writer>::sendFeatureChunkToWriter(ClusterTableOut& clusters, FeatureTableOut& features,
                                                                   std::string const& name, Writer& writer) const {
  using qarn::logging::Level;
  if (logger_.isEnabled(Level::TRACE))
    qarn::logging::LoggerStream(logger_, Level::TRACE)
        << "Appending " << clusters.size() << " clusters of " << features.size() << " features to " << name;
  // Clusters first: the features' mapping rows name them.
  writer.insertTimsClusters(clusters, writeRawPeaks_);
  writer.insertFeature(features);
  // The caller goes on filling the same tables; without clearing them, the next chunk would insert
  // these rows again.
  clusters.clear();
  features.clear();
}

template <class ClusterTable, class Writer>
void FeatureWriter<ClusterTable, Writer>::sendUnassignedClustersToWriter(ClusterTableOut& clusters,
                                                                         std::string const& name, Writer& writer) const {
  using qarn::logging::Level;
  if (logger_.isEnabled(Level::TRACE))
    qarn::logging::LoggerStream(logger_, Level::TRACE)
        << "Appending " << clusters.size() << " unassigned clusters for " << name;
  writer.insertTimsClusters(clusters, writeRawPeaks_);
  clusters.clear();
}

}  // namespace qarn::zvx
