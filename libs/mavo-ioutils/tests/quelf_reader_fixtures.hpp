#pragma once

// A configured QUELF MS/MS reader body over a generated store, driven call by call.

#include "input_fixtures.hpp"
#include "reader_callback.hpp"

#include <io/mavo/algorithms/tims_quelf_input_algo.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <parameters/parameter_set.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ioutils_test {

using qarn::io::mavo::QuelfReaderConfig;
using qarn::io::mavo::TimsQuelfInputAlgo;
using QuelfData = TimsQuelfInputAlgo::QuelfData;

/// QUELF options with enough precursors (several per frame, each in two frames).
inline tdfsynth::Options quelfOptions() {
  tdfsynth::Options o = smallOptions();
  o.frames = 18;
  o.scans = 80;
  o.features = 10;
  o.precursorRepeats = 2;
  return o;
}

/// The reader's parameter set with the given values.
inline qarn::mavo::ParameterSet quelfParameters(bool useArea = false, double rtMin = 0.0, double rtMax = 1e11) {
  qarn::mavo::ParameterSet p("MsmsSource");
  TimsQuelfInputAlgo::getParameterDefinition(p);
  p.setParameterValue("useAreaAsIntensity", useArea);
  p.setParameterValue("rtMinInSeconds", rtMin);
  p.setParameterValue("rtMaxInSeconds", rtMax);
  return p;
}

/// The description of a store as the input source makes it.
inline MsInputInfo describe(Store const& store) {
  Source source(store.file());
  MsInputInfo info;
  EXPECT_TRUE(source.produce(info));
  return info;
}

/// Calls the body until it is done (at most `limit` calls) and keeps every item.
inline std::vector<QuelfData> readAll(TimsQuelfInputAlgo& body, MsInputInfo const& info, QuelfReaderConfig const& config,
                                      std::size_t limit = 1000) {
  std::vector<QuelfData> items;
  for (std::size_t k = 0; k < limit; ++k) {
    QuelfData item;
    body.process(info, config, item);
    items.push_back(std::move(item));
    if (body.done()) break;
  }
  return items;
}

inline QuelfReaderConfig readEverything() {
  QuelfReaderConfig c;
  c.selectionMode = 1;
  return c;
}

}  // namespace ioutils_test
