#include "windows/wide_locations.hpp"

#include <qarn/sys/type_info.hpp>
#include <qarn/sys/windows/system_library.hpp>

#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

namespace d = qarn::sys::details;

std::wstring fullModuleName() {
  std::wstring buffer(32768, L'\0');
  const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  return buffer;
}

TEST(ExecutablePath, WholePathWhateverTheFirstBufferSize) {
  const std::wstring expected = fullModuleName();
  ASSERT_FALSE(expected.empty());
  for (DWORD start : {DWORD{1}, DWORD{2}, DWORD{7}, static_cast<DWORD>(expected.size()),
                      static_cast<DWORD>(expected.size() + 1), d::executablePathStartSize}) {
    EXPECT_EQ(d::executable_path(start), expected) << start;
  }
}

// Names far longer than MAX_PATH, handed out as GetModuleFileNameW does (cut to the buffer, its
// size returned, no terminator): the buffer grows until the whole name fits, and a failure
// keeps its last error.
std::wstring fakeName;
int fakeCalls = 0;
DWORD fakeModuleFileName(wchar_t* buffer, DWORD size) {
  ++fakeCalls;
  const std::size_t n = std::min<std::size_t>(size, fakeName.size());
  std::copy(fakeName.begin(), fakeName.begin() + static_cast<std::ptrdiff_t>(n), buffer);
  if (n < size) buffer[n] = L'\0';
  return static_cast<DWORD>(n);
}
DWORD failingModuleFileName(wchar_t*, DWORD) {
  ::SetLastError(ERROR_ACCESS_DENIED);
  return 0;
}

TEST(ExecutablePath, NamesLongerThanMaxPathAreReadWhole) {
  struct Case {
    std::size_t length;
    int calls;  // from MAX_PATH characters, doubling
  } const cases[] = {{MAX_PATH - 1, 1}, {MAX_PATH, 2}, {400, 2}, {1040, 4}, {1041, 4}, {2080, 5}, {32767, 8}};
  for (const Case& c : cases) {
    fakeName = L"C:\\" + std::wstring(c.length - 9, L'd') + L"\\a.exe";
    ASSERT_EQ(fakeName.size(), c.length);
    fakeCalls = 0;
    const std::wstring found = d::executable_path(d::executablePathStartSize, &fakeModuleFileName);
    EXPECT_EQ(found.size(), c.length);
    EXPECT_EQ(found, fakeName) << c.length;
    EXPECT_EQ(fakeCalls, c.calls) << c.length;
  }
  try {
    d::executable_path(d::executablePathStartSize, &failingModuleFileName);
    ADD_FAILURE() << "no failure";
  } catch (boost::system::system_error const& e) {
    EXPECT_EQ(e.code().value(), ERROR_ACCESS_DENIED);
    EXPECT_NE(std::string(e.what()).find("Executable path could not be determined"), std::string::npos) << e.what();
  }
}

// A copy of this program in a folder whose path is longer than MAX_PATH checks the path it
// finds for itself (the child case below, which runs only when the variable names a path).
// Started by its plain path, else by its "\\?\" form; where neither starts (Wine), the names
// test above covers the long path.
TEST(ExecutablePath, LongerThanMaxPathInAChildProcess) {
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
  std::wstring folder = std::wstring(L"\\\\?\\") + temp + L"qarn-long-" + std::to_wstring(::GetCurrentProcessId());
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
  const std::wstring top = folder;
  while (folder.size() < 330) {
    folder += L"\\" + std::wstring(60, L'd');
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
  }
  const std::wstring copy = folder + L"\\child.exe";
  ASSERT_TRUE(::CopyFileW((L"\\\\?\\" + fullModuleName()).c_str(), copy.c_str(), FALSE)) << ::GetLastError();
  const std::wstring plainCopy = copy.substr(4);
  ASSERT_GT(plainCopy.size(), static_cast<std::size_t>(MAX_PATH));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  BOOL started = FALSE;
  DWORD startError = 0;
  for (const std::wstring& path : {plainCopy, copy}) {
    ASSERT_TRUE(::SetEnvironmentVariableW(L"QARN_EXPECTED_EXECUTABLE", plainCopy.c_str()));
    std::wstring commandLine = L"child.exe --gtest_filter=ExecutablePathChild.*";
    started = ::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process);
    startError = ::GetLastError();
    ::SetEnvironmentVariableW(L"QARN_EXPECTED_EXECUTABLE", nullptr);
    if (started) break;
  }
  const auto removeCopy = [&] {
    ::DeleteFileW(copy.c_str());
    for (std::wstring path = folder; path.size() >= top.size(); path.resize(path.rfind(L'\\'))) {
      ::RemoveDirectoryW(path.c_str());
    }
  };
  if (!started) {
    removeCopy();
    GTEST_SKIP() << "this system does not start programs from paths over MAX_PATH (error " << startError
                 << "); ExecutablePath.NamesLongerThanMaxPathAreReadWhole covers the long path";
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  EXPECT_EQ(code, 0u);
  removeCopy();
}

TEST(ExecutablePathChild, FindsItsWholeLongPath) {
  const wchar_t* expected = ::_wgetenv(L"QARN_EXPECTED_EXECUTABLE");
  if (expected == nullptr) {
    GTEST_SKIP() << "runs as the child of LongerThanMaxPathInAChildProcess";
  }
  const std::wstring found = d::executable_path();
  EXPECT_GT(found.size(), static_cast<std::size_t>(MAX_PATH));
  EXPECT_EQ(found.size(), std::wcslen(expected));
  EXPECT_EQ(::CompareStringOrdinal(found.c_str(), -1, expected, -1, TRUE), CSTR_EQUAL);
}

std::wstring folderPath(int csidl) {
  wchar_t path[MAX_PATH + 1] = {};
  EXPECT_EQ(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK) << csidl;
  return path;
}

TEST(KnownFolders, EachMappedFolderMatchesTheShellFolder) {
  for (int csidl : {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA, CSIDL_PROFILE}) {
    boost::system::error_code ec(5, boost::system::system_category());
    const std::wstring found = d::folder_lookup(csidl, ec);
    EXPECT_FALSE(found.empty()) << csidl;
    EXPECT_FALSE(ec) << csidl;
    EXPECT_EQ(found, folderPath(csidl)) << csidl;
  }
  EXPECT_EQ(d::user_home(), folderPath(CSIDL_PROFILE));
  EXPECT_EQ(d::user_data_home(), folderPath(CSIDL_APPDATA));
}

TEST(KnownFolders, UnmappedValueIsAnEmptyPathWithTheHresult) {
  boost::system::error_code ec;
  EXPECT_EQ(d::folder_lookup(CSIDL_FONTS, ec), L"");
  EXPECT_TRUE(ec);
  EXPECT_LT(ec.value(), 0) << "an HRESULT failure, as it comes";
}

TEST(SystemLibrary, LoadsFromTheSystemDirectoryOnly) {
  wchar_t system[MAX_PATH] = {};
  const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
  ASSERT_GT(n, 0u);
  const qarn::sys::windows::SystemLibrary shell32("shell32.dll");
  ASSERT_TRUE(shell32.loaded()) << shell32.error();
  wchar_t loaded[MAX_PATH] = {};
  ASSERT_GT(::GetModuleFileNameW(shell32.handle(), loaded, MAX_PATH), 0u);
  EXPECT_EQ(::CompareStringOrdinal(loaded, static_cast<int>(n), system, static_cast<int>(n), TRUE), CSTR_EQUAL)
      << "loaded from " << std::wstring(loaded);
  EXPECT_TRUE(shell32.procedure("SHGetKnownFolderPath"));
  EXPECT_FALSE(shell32.procedure("NoSuchProcedure"));

  for (const char* refused : {"qarn-no-such-library.dll", "..\\shell32.dll", "C:\\windows\\system32\\shell32.dll", ""}) {
    const qarn::sys::windows::SystemLibrary library(refused);
    EXPECT_FALSE(library.loaded()) << refused;
    EXPECT_NE(library.error(), 0u) << refused;
    EXPECT_FALSE(library.procedure("DllMain")) << refused;
  }
}

TEST(ProcessIds, AreTheWindowsIdentifiers) {
  EXPECT_EQ(qarn::sys::currentProcessIdBits(), ::GetCurrentProcessId());
  EXPECT_EQ(qarn::sys::currentThreadIdBits(), ::GetCurrentThreadId());
  std::uint64_t other = 0;
  std::thread([&other] { other = qarn::sys::currentThreadIdBits(); }).join();
  EXPECT_NE(other, qarn::sys::currentThreadIdBits());
}

}  // namespace
