#pragma once

#include <filesystem>
#include <vector>

namespace synthcommon {

/// Removes what a failed generation created: the files named to it and the output directory
/// when it made that directory (only when it is empty by then). Does nothing once disarmed.
class GenerationCleanup {
 public:
  GenerationCleanup() = default;
  GenerationCleanup(const GenerationCleanup&) = delete;
  GenerationCleanup& operator=(const GenerationCleanup&) = delete;
  ~GenerationCleanup();

  void file(std::filesystem::path p);
  void directory(std::filesystem::path p);
  void disarm() { armed_ = false; }

 private:
  std::vector<std::filesystem::path> files_;
  std::filesystem::path directory_;
  bool armed_ = true;
};

}  // namespace synthcommon
