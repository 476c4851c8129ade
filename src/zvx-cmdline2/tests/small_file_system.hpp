#pragma once

#include <cstdint>
#include <string>

namespace zvx_test {

/// A small tmpfs mounted on a folder of this process, for runs that meet a full disk. The mount
/// lives in a mount namespace of this test process (and of the children it starts), so it is
/// never seen outside and goes with the process: as the superuser the process takes a namespace
/// of its own; otherwise it tries an unprivileged user and mount namespace. Either needs the
/// process to be single-threaded when it is made (a test process under CTest is, before it
/// starts its first child). When nothing works, `whyNot()` says why (and the test skips).
class SmallFileSystem {
public:
  /// Mounts a tmpfs of `bytes` on `directory` (which must exist).
  SmallFileSystem(std::string directory, std::uint64_t bytes);
  ~SmallFileSystem();
  SmallFileSystem(SmallFileSystem const&) = delete;
  SmallFileSystem& operator=(SmallFileSystem const&) = delete;

  bool mounted() const { return whyNot_.empty(); }
  /// Empty when mounted; otherwise the reason it could not be.
  std::string const& whyNot() const { return whyNot_; }
  std::string const& directory() const { return directory_; }

  /// The bytes that an unprivileged writer can still put on the file system.
  std::uint64_t freeBytes() const;
  /// Writes the file `name` in the mounted folder until at most `leftBytes` are free.
  void fillLeaving(std::string const& name, std::uint64_t leftBytes) const;

private:
  std::string directory_;
  std::string whyNot_;
};

}  // namespace zvx_test
