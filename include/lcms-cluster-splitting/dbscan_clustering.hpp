#pragma once

#include <datastructures/tags.hpp>
#include <qarn/diag/stack_trace.hpp>
#include <qarn/diag/source_location.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qarn::algorithm::dbscan {

/// DBSCAN over the rows of a point table (columns RT, Mobility, MZ and Intensity) with an
/// axis-aligned box as neighbourhood: half-widths rtEps, mobEps and mzEps around a point, every
/// point inside the closed box a neighbour, the point itself included.
///
/// A seed (rows in order, each visited once) starts a group when the weights of its neighbours
/// add up to at least minSize (weights 1, or the intensities with useIntensities); a point
/// reached while a group expands extends it when it has at least minSize neighbours (a plain
/// count). Groups are numbered 0, 1, ... in the row order of their seeds and take every row
/// density-reachable from the seed that no earlier group has taken; the rest is noise (-1). A
/// row that was noise as a seed joins the first group that reaches it.
///
/// In normalised mode the three coordinate columns are first standardised in place (mean 0,
/// population standard deviation 1; a constant column becomes 0). The spatial index is a
/// Boost.Geometry R*-tree of float points, bulk-loaded. One object serves one table.
template <class TTable>
class DbscanClustering {
public:
  /// The state of one row.
  struct Attributes {
    int label = -1;
    bool visited = false;
    /// Put on the expansion queue once; a later entry of the same row would change nothing, as
    /// its first one visits and labels it.
    bool queued = false;
  };
  using Point = boost::geometry::model::point<float, 3, boost::geometry::cs::cartesian>;
  using Box = boost::geometry::model::box<Point>;
  using Entry = std::pair<Point, std::uint32_t>;
  using Index = boost::geometry::index::rtree<Entry, boost::geometry::index::rstar<16, 4>>;

  DbscanClustering() = default;

  /// Sets the half-widths (eps is the common one of normalised mode) and the density threshold.
  void setParameters(double eps, double mzEps, double mobEps, double rtEps, double minSize) {
    if (logger().isEnabled(logging::Level::DEBUG))
      logging::LoggerStream(logger(), logging::Level::DEBUG) << "DbscanClustering::setParameters()";
    eps_ = eps;
    mzEps_ = mzEps;
    mobEps_ = mobEps;
    rtEps_ = rtEps;
    minSize_ = minSize;
  }

  /// Labels every row of `table` (changed in place in normalised mode). Both eps and mzEps 0, or
  /// minSize 0, throw std::runtime_error "DbscanClustering::fit(): Parameters not set".
  void fit(TTable& table, bool normalized, bool useIntensities) {
    if (logger().isEnabled(logging::Level::DEBUG))
      logging::LoggerStream(logger(), logging::Level::DEBUG) << "DbscanClustering::fit(): start clustering with dbscan";
    if ((eps_ == 0 && mzEps_ == 0) || minSize_ == 0) fail("DbscanClustering::fit(): Parameters not set");
    initialize(table, normalized, useIntensities);
    bool const tracing = logger().isEnabled(logging::Level::TRACE);
    std::uint32_t const n = static_cast<std::uint32_t>(table.size());
    for (std::uint32_t r = 0; r < n; ++r) {
      if (tracing) logging::LoggerStream(logger(), logging::Level::TRACE) << "DbscanClustering::fit(): next row " << r;
      if (attributes_[r].visited) continue;
      attributes_[r].visited = true;
      std::vector<Entry> const& neighbours = nearestNeighbors(table, r);
      double weight = 0.0;
      for (Entry const& e : neighbours) weight += weights_[e.second];
      if (weight < minSize_) {
        if (tracing)
          logging::LoggerStream(logger(), logging::Level::TRACE) << "DbscanClustering::fit(): noise Peak found: row " << r;
        continue;
      }
      ++cluster_;
      for (Entry const& e : neighbours) {
        if (tracing)
          logging::LoggerStream(logger(), logging::Level::TRACE) << "DbscanClustering::fit(): neighbor row : " << e.second;
        enqueue(e.second);
      }
      expandCluster(table, r);
    }
  }

  /// One weight per row, the row attributes and the spatial index (after preprocessing).
  void initialize(TTable& table, bool normalized, bool useIntensities) {
    if (logger().isEnabled(logging::Level::TRACE))
      logging::LoggerStream(logger(), logging::Level::TRACE) << "DbscanClustering::initialize()";
    std::size_t const n = table.size();
    weights_.assign(n, 1.0);
    preprocessing(table, normalized, useIntensities);
    attributes_.assign(n, Attributes{});
    auto const& rt = table.template getColumn<tags::RT>();
    auto const& mob = table.template getColumn<tags::Mobility>();
    auto const& mz = table.template getColumn<tags::MZ>();
    // Loaded in one go (packed), which answers every box query like a tree filled row by row.
    std::vector<Entry> entries;
    entries.reserve(n);
    for (std::size_t r = 0; r < n; ++r)
      entries.emplace_back(Point(static_cast<float>(rt[r]), static_cast<float>(mob[r]), static_cast<float>(mz[r])),
                           static_cast<std::uint32_t>(r));
    index_ = Index(entries.begin(), entries.end());
  }

  /// Standardises the coordinate columns in normalised mode; takes the intensities as weights
  /// with useIntensities.
  void preprocessing(TTable& table, bool normalized, bool useIntensities) {
    if (normalized) {
      standardise(table.template getColumn<tags::RT>());
      standardise(table.template getColumn<tags::Mobility>());
      standardise(table.template getColumn<tags::MZ>());
    }
    if (useIntensities) {
      auto const& intensity = table.template getColumn<tags::Intensity>();
      for (std::size_t r = 0; r < weights_.size(); ++r) weights_[r] = static_cast<double>(intensity[r]);
    }
  }

  /// The entries inside the closed box around row r (r included). The list is reused by the
  /// next query.
  std::vector<Entry> const& nearestNeighbors(TTable const& table, std::uint32_t r) {
    if (logger().isEnabled(logging::Level::TRACE))
      logging::LoggerStream(logger(), logging::Level::TRACE)
          << "DbscanClustering::nearestNeighbors() of feature row " << r;
    double const rt = static_cast<double>(table.template getColumn<tags::RT>()[r]);
    double const mob = static_cast<double>(table.template getColumn<tags::Mobility>()[r]);
    double const mz = static_cast<double>(table.template getColumn<tags::MZ>()[r]);
    Box const box(Point(static_cast<float>(rt - rtEps_), static_cast<float>(mob - mobEps_), static_cast<float>(mz - mzEps_)),
                  Point(static_cast<float>(rt + rtEps_), static_cast<float>(mob + mobEps_), static_cast<float>(mz + mzEps_)));
    neighbours_.clear();
    index_.query(boost::geometry::index::intersects(box), std::back_inserter(neighbours_));
    return neighbours_;
  }

  /// Gives row s the current group number and extends the group from the queue (which holds
  /// s's neighbours) until the queue is empty.
  void expandCluster(TTable const& table, std::uint32_t s) {
    bool const tracing = logger().isEnabled(logging::Level::TRACE);
    if (tracing) logging::LoggerStream(logger(), logging::Level::TRACE) << "DbscanClustering::expandCluster(), row " << s;
    attributes_[s].label = cluster_;
    if (tracing)
      logging::LoggerStream(logger(), logging::Level::TRACE)
          << "DbscanClustering::expandCluster(), set cluster nbr  " << cluster_;
    while (!queue_.empty()) {
      std::uint32_t const q = queue_.front();
      if (tracing)
        logging::LoggerStream(logger(), logging::Level::TRACE)
            << "DbscanClustering::expandCluster(): front queue is row: " << q;
      if (!attributes_[q].visited) {
        attributes_[q].visited = true;
        std::vector<Entry> const& neighbours = nearestNeighbors(table, q);
        if (static_cast<double>(neighbours.size()) >= minSize_) {
          for (Entry const& e : neighbours) {
            if (tracing)
              logging::LoggerStream(logger(), logging::Level::TRACE)
                  << "DbscanClustering::expandCluster(): add to queue row " << e.second;
            enqueue(e.second);
          }
        }
      }
      if (attributes_[q].label == -1) {
        attributes_[q].label = cluster_;
        if (tracing) {
          logging::LoggerStream(logger(), logging::Level::TRACE)
              << "DbscanClustering::expandCluster(), set cluster nbr for row " << q;
          logging::LoggerStream(logger(), logging::Level::TRACE)
              << "DbscanClustering::expandCluster(), set cluster nbr  " << cluster_;
        }
      }
      if (tracing)
        logging::LoggerStream(logger(), logging::Level::TRACE) << "DbscanClustering::expandCluster(): queue pop row " << q;
      queue_.pop_front();
    }
  }

  /// The label of every row (-1 noise, else the group number).
  std::vector<int> getLabels() const {
    if (logger().isEnabled(logging::Level::DEBUG))
      logging::LoggerStream(logger(), logging::Level::DEBUG) << "DbscanClustering::getLabels(): return cluster assignment";
    std::vector<int> labels(attributes_.size());
    for (std::size_t r = 0; r < labels.size(); ++r) labels[r] = attributes_[r].label;
    return labels;
  }

  std::vector<Attributes> const& attributes() const { return attributes_; }
  std::vector<double> const& weights() const { return weights_; }

  /// The logger "qarn.algorithm.clustering.dbscan" of every DbscanClustering. Tests may replace
  /// the handle while no object is in use on another thread.
  static logging::Logger& logger() {
    static logging::Logger instance = logging::Logger::getLogger("qarn.algorithm.clustering.dbscan");
    return instance;
  }

private:
  /// Queues a row unless it was queued before or already belongs to a group: either way its
  /// entry would leave everything as it is.
  void enqueue(std::uint32_t row) {
    Attributes& a = attributes_[row];
    if (a.queued || a.label != -1) return;
    a.queued = true;
    queue_.push_back(row);
  }

  [[noreturn]] static void fail(char const* message,
                                ::qarn::diag::SourceLocation const where = ::qarn::diag::SourceLocation::current()) {
    ::qarn::diag::StackTrace trace;
    ::qarn::diag::details::do_throw_exception(std::runtime_error(message), where.function_name(), where.file_name(),
                                              static_cast<int>(where.line()), trace);
  }

  /// (value - mean) / deviation over the column (population deviation, running mean and sum of
  /// squares in double); a column without spread becomes 0.
  template <class Column>
  static void standardise(Column& column) {
    using Value = typename Column::value_type;
    double mean = 0.0;
    double squares = 0.0;
    std::size_t k = 0;
    for (Value const v : column) {
      double const x = static_cast<double>(v);
      ++k;
      double const delta = x - mean;
      mean += delta / static_cast<double>(k);
      squares += delta * (x - mean);
    }
    if (k == 0) return;
    double const deviation = std::sqrt(squares / static_cast<double>(k));
    for (Value& v : column)
      v = deviation == 0 ? Value(0) : static_cast<Value>((static_cast<double>(v) - mean) / deviation);
  }

  Index index_;
  std::vector<Attributes> attributes_;
  std::deque<std::uint32_t> queue_;
  std::vector<double> weights_;
  std::vector<Entry> neighbours_;
  double eps_ = 0.0;
  double mzEps_ = 0.0;
  double mobEps_ = 0.0;
  double rtEps_ = 0.0;
  double minSize_ = 1.0;
  int cluster_ = -1;
};

}  // namespace qarn::algorithm::dbscan
