#pragma once

#include <qarn/test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <string>

/// A fresh folder for database files, removed after the test.
class TempFolder : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return dir_.file(name); }

  qarn::test_support::TempDir dir_{"qarn-cppsqlite"};
};
