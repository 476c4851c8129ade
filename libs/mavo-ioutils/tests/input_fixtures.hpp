#pragma once

// Generated frame stores in temporary folders, edits of their database and a configured input
// source body with a recording algorithm callback.

#include "reader_callback.hpp"

#include <ioutils/input_info_source.hpp>

#include <tdfsynth/generator.hpp>
#include <tdfsynth/options.hpp>

#include <mavo/datatypes/dummy_meta_data.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/parameter_set.hpp>

#include <qarn/test_support/temp_dir.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <boost/any.hpp>
#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ioutils_test {

namespace fs = boost::filesystem;
using qarn::io::mavo::InputInfoSource;
using qarn::io::mavo::MsInputInfo;
using qarn::mavo::ProcessingEvent;

/// A few frames of few scans; QUELF MS/MS with the generator's defaults.
inline tdfsynth::Options smallOptions() {
  tdfsynth::Options o;
  o.frames = 12;
  o.scans = 40;
  o.bins = 60000;
  o.features = 4;
  o.threads = 1;
  return o;
}

/// A generated acquisition "run.d" in a fresh temporary folder.
struct Store {
  qarn::test_support::TempDir dir{"ioutils"};
  tdfsynth::Options options;
  tdfsynth::GenerationResult result;

  explicit Store(tdfsynth::Options const& o = smallOptions()) : options(o) {
    result = tdfsynth::generate(o, std::filesystem::path(dir.path().string()) / "run.d");
  }
  fs::path d() const { return fs::path(result.dDirectory.string()); }
  std::string file() const { return (d() / "analysis.tdf").string(); }

  /// Runs SQL on the store's database (a test's own edit of the acquisition).
  void edit(std::string const& sql) const {
    CppSQLite3DB db;
    db.open(file().c_str());
    db.execDML(sql.c_str());
    db.close();
  }
  long long scalar(std::string const& sql) const {
    CppSQLite3DB db;
    db.open(file().c_str());
    long long const v = db.execScalar(sql.c_str());
    db.close();
    return v;
  }
  std::size_t framesOfType(int msmsType) const {
    std::size_t n = 0;
    for (auto const& f : result.truth.frames) n += f.msmsType == msmsType ? 1 : 0;
    return n;
  }
};

/// The body's parameter set with the given values.
inline qarn::mavo::ParameterSet parametersFor(std::string const& fileName, std::string const& dataFormat,
                                              std::string const& state = "off", std::string const& parameter = "") {
  qarn::mavo::ParameterSet p("InputInfoSource");
  InputInfoSource::getParameterDefinition(p);
  p.setParameterValue("filename", std::string(fileName));
  p.setParameterValue("dataFormat", std::string(dataFormat));
  p.setParameterValue("calibrationState", std::string(state));
  p.setParameterValue("calibrationStateParameter", std::string(parameter));
  return p;
}

/// A body configured for `fileName`, with a recording callback attached.
struct Source {
  InputInfoSource body;
  ReaderCallback callback;
  qarn::mavo::DummyMetaData metadata;

  explicit Source(std::string const& fileName, std::string const& dataFormat = "tdf", std::string const& state = "off",
                  std::string const& parameter = "") {
    body.setParameters(parametersFor(fileName, dataFormat, state, parameter));
    body.setAlgorithmCallbackInfo(&callback);
  }
  bool produce(MsInputInfo& info) { return body.produce(info, metadata); }
};

/// The name and information text of the event that `f` throws; ("", "") when it throws none.
inline std::pair<std::string, std::string> thrownEvent(std::function<void()> const& f) {
  try {
    f();
  } catch (ProcessingEvent const& e) {
    return {e.getName(), e.getInfo()};
  }
  return {};
}

}  // namespace ioutils_test
