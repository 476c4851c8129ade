#include <qarn/diag/throw.hpp>

#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include <windows.h>

#include <iostream>
#include <stdexcept>
#include <string>

namespace {

std::wstring moduleFolder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.rfind(L'\\'));
}

bool plantedLoaded() { return ::GetEnvironmentVariableW(L"QARN_PLANTED_DBGHELP_LOADED", nullptr, 0) != 0; }

// A copy of this program beside a planted dbghelp.dll, started in that folder, captures a trace
// (the child case below) and must not load the planted library. Under Wine even a bare-name load
// takes Wine's own dbghelp first (the child prints which), so there the case shows only that
// captures work beside a planted library; on Windows a bare-name load would run it.
TEST(PlantedDbghelp, TraceCaptureIgnoresADllBesideTheProgram) {
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring folder = std::wstring(temp) + L"qarn-planted-" + std::to_wstring(::GetCurrentProcessId());
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
  wchar_t self[MAX_PATH] = {};
  ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  const std::wstring copy = folder + L"\\child.exe";
  const std::wstring planted = folder + L"\\dbghelp.dll";
  ASSERT_TRUE(::CopyFileW(self, copy.c_str(), FALSE));
  ASSERT_TRUE(::CopyFileW((moduleFolder() + L"\\planted\\dbghelp.dll").c_str(), planted.c_str(), FALSE))
      << "the planted library is built beside the tests";

  ASSERT_TRUE(::SetEnvironmentVariableW(L"QARN_PLANTED_CHILD", L"1"));
  std::wstring commandLine = L"child.exe --gtest_filter=PlantedDbghelpChild.*";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        folder.c_str(), &startup, &process);
  ::SetEnvironmentVariableW(L"QARN_PLANTED_CHILD", nullptr);
  ASSERT_TRUE(started) << ::GetLastError();
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  EXPECT_EQ(code, 0u);

  ::DeleteFileW(copy.c_str());
  ::DeleteFileW(planted.c_str());
  ::RemoveDirectoryW(folder.c_str());
}

[[gnu::noinline]] void plantedMarker() { QARN_THROW(std::runtime_error("planted")); }

TEST(PlantedDbghelpChild, CapturesWithTheSystemLibrary) {
  if (::GetEnvironmentVariableW(L"QARN_PLANTED_CHILD", nullptr, 0) == 0) {
    GTEST_SKIP() << "runs as the child of TraceCaptureIgnoresADllBesideTheProgram";
  }
  ASSERT_FALSE(plantedLoaded());
  std::string text;
  try {
    plantedMarker();
  } catch (std::runtime_error const& e) {
    auto const* trace = boost::get_error_info<qarn::diag::StackTraceInfo>(e);
    ASSERT_NE(trace, nullptr);
    text = qarn::diag::to_string(*trace);
  }
  EXPECT_NE(text.find("plantedMarker"), std::string::npos) << text;
  EXPECT_FALSE(plantedLoaded()) << "the planted dbghelp.dll ran in the process";

  // For comparison: a load by bare name, as before, takes the planted library where the system
  // searches the program's folder first.
  HMODULE bare = ::LoadLibraryW(L"dbghelp.dll");
  std::cout << "a bare-name load " << (plantedLoaded() ? "runs" : "does not run") << " the planted library here\n";
  if (bare != nullptr) ::FreeLibrary(bare);
}

}  // namespace
