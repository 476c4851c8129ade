#pragma once

#include "peak_fixtures.hpp"

#include <ms-deconvolution/ms_deconvolution_compound.hpp>
#include <ms-deconvolution/ms_deconvolution_compound_list.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace qarn::algorithm::test {

/// A component over rows of `table` with a charge and its main peak at `mainPosition` (a
/// position among the component's peaks, which are kept in m/z order).
inline MsDeconvolutionComponent componentOver(boost::shared_ptr<MsDeconvolutionPeakTable> const& table,
                                              std::vector<std::size_t> const& rows, std::int32_t charge,
                                              std::int32_t mainPosition = 0) {
  MsDeconvolutionComponent c;
  for (std::size_t row : rows) c.addIsotopePeak(MsDeconvolutionPeak(table, row));
  c.charge = charge;
  if (!rows.empty()) c.setMainPeakIdx(mainPosition);
  return c;
}

/// Expects that every component of `list` names the compound holding it and that the claims
/// are exactly those of a full re-run over the compounds in list order (the last claim wins).
inline void expectClaimsOfAFullRerun(MsDeconvolutionCompoundList const& list) {
  std::map<std::uint64_t, MsDeconvolutionComponent const*> expected;
  for (auto const& compound : list.getCompounds()) {
    for (auto const& component : compound.getComponents()) {
      EXPECT_EQ(component.getCompound(), &compound);
      for (auto const& peak : component.getPeaks()) expected[peak.get<tags::Index>()] = &component;
    }
  }
  EXPECT_EQ(list.getAssignments(), expected);
}

}  // namespace qarn::algorithm::test
