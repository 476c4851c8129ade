/*
 * Checks that a directory lock admits one holder at a time, follows its object when moved, reports
 * a bad path as an errno value and ends with its process. The tests work in a fresh directory made
 * and removed by the fixture, and contend first between objects of one process, then between a
 * forked child and its parent.
 */
#include <qarn/sys/directory_lock.hpp>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = boost::filesystem;
using qarn::sys::DirectoryLock;

class DirectoryLockTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/qarn-sysutils-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(root_), fs::directory_iterator()));
  }

  fs::path root_;
};

TEST_F(DirectoryLockTest, OneHolderAtATimeAndNoFileAppears) {
  DirectoryLock first;
  ASSERT_EQ(first.tryLock(root_.string()), 0);
  EXPECT_TRUE(first.held());
  EXPECT_EQ(first.directory(), root_.string());

  DirectoryLock second;
  EXPECT_EQ(second.tryLock(root_.string()), EWOULDBLOCK);
  EXPECT_FALSE(second.held());

  // The lock moves with the object and goes with its release.
  DirectoryLock moved(std::move(first));
  EXPECT_FALSE(first.held());
  // Still refused: the move handed the lock over without a gap in which it was free.
  EXPECT_EQ(second.tryLock(root_.string()), EWOULDBLOCK);
  moved.release();
  EXPECT_EQ(second.tryLock(root_.string()), 0);
  EXPECT_EQ(entries(), 0u);
}

TEST_F(DirectoryLockTest, WhatIsNoDirectoryIsReportedNotLocked) {
  std::ofstream((root_ / "file").string()) << "x";
  DirectoryLock lock;
  EXPECT_EQ(lock.tryLock((root_ / "missing").string()), ENOENT);
  EXPECT_EQ(lock.tryLock((root_ / "file").string()), ENOTDIR);
  EXPECT_FALSE(lock.held());
}

// A holder that is killed cannot leave the lock behind.
TEST_F(DirectoryLockTest, AKilledHolderLeavesNoLock) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::string const directory = root_.string();
  pid_t const child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DirectoryLock held;
    char const answer = held.tryLock(directory) == 0 ? 'y' : 'n';
    static_cast<void>(::write(ready[1], &answer, 1));
    // The child must never leave this block, or it would run the rest of the test as a second
    // process.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char answer = 0;
  // Blocks until the child has tried the lock, so the parent's attempt below cannot come first.
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(answer, 'y');

  DirectoryLock lock;
  EXPECT_EQ(lock.tryLock(directory), EWOULDBLOCK);
  ::kill(child, SIGKILL);
  int status = 0;
  // SIGKILL only starts the child's end; once it is reaped its descriptors are closed, so the
  // retry cannot race with its exit.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(lock.tryLock(directory), 0);
}

}  // namespace
