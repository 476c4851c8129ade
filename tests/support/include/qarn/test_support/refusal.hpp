#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::test_support {

/// Expects `parse(arguments)` to refuse the arguments with std::invalid_argument whose message
/// holds `mentions`; a failure names the arguments.
template <typename Parse>
void expectRefused(const Parse& parse, const std::vector<std::string>& arguments, const std::string& mentions) {
  try {
    parse(arguments);
    ADD_FAILURE() << "accepted: " << ::testing::PrintToString(arguments);
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(mentions), std::string::npos)
        << e.what() << " for " << ::testing::PrintToString(arguments);
  }
}

}  // namespace qarn::test_support
