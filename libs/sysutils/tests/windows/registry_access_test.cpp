/*
 * Stores values in the Windows registry and checks how they come back: as text, as no value, or as
 * an error. Errors are reported in two ways, through an error code when the caller passes one and
 * by exception when the pointer is null, so most cases are read both ways. The reader tests work
 * in a scratch key of the current user that is deleted afterwards. The last test changes a
 * machine-wide key through reg.exe, needs the rights to do so, and clears its values before and
 * after.
 */
#include "windows/registry_access.hpp"
#include "windows/wide_locations.hpp"

#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using qarn::sys::winapi::registry_access;

/// A key of this test process below HKEY_CURRENT_USER, removed with its values at the end.
class ScratchKey {
public:
  // The process id in the path keeps parallel runs apart. A failure is only recorded here, since
  // the ASSERT macros return from the function and cannot be used in a constructor.
  explicit ScratchKey(const std::wstring& name)
      : path_(L"Software\\QarnRegistryTest\\" + name + L"-" + std::to_wstring(::GetCurrentProcessId())) {
    EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                                nullptr),
              ERROR_SUCCESS);
  }
  ~ScratchKey() {
    ::RegCloseKey(key_);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  }
  const std::wstring& path() const { return path_; }

  // The byte count is stored as given and not derived from the data, which lets tests write values
  // without a terminator or with half a character.
  void set(const wchar_t* value, DWORD type, const void* data, DWORD bytes) {
    ASSERT_EQ(::RegSetValueExW(key_, value, 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
  }
  void setText(const wchar_t* value, DWORD type, const std::wstring& text, DWORD bytes) {
    set(value, type, text.data(), bytes);
  }

  boost::optional<std::wstring> read(const wchar_t* value, boost::system::error_code* ec) const {
    return registry_access::do_get_wstring_value(HKEY_CURRENT_USER, KEY_READ, path_.c_str(), value, ec);
  }

private:
  std::wstring path_;
  HKEY key_ = nullptr;
};

// Counts just the characters in the string object, not the terminator behind c_str(): the 7
// characters of C:\Data give 14 bytes, and 16 once a NUL is part of the string.
DWORD bytesOf(const std::wstring& text) { return static_cast<DWORD>(text.size() * sizeof(wchar_t)); }

TEST(RegistryAccess, ReadsStringValuesUpToTheirFirstNul) {
  ScratchKey key(L"strings");
  struct Case {
    const wchar_t* name;
    DWORD type;
    std::wstring stored;
    DWORD bytes;
    std::wstring expected;
  };
  // The explicit length keeps the NUL inside the string; built from the pointer alone, it would
  // stop there and hold 7 characters.
  const std::wstring withNul(L"C:\\Data\0", 8);
  const std::wstring embedded(L"ab\0cd", 5);
  const std::wstring expand(L"%SystemRoot%\\Qarn");
  // In the oddBytes row, 5 of the 6 bytes of abc are stored: two whole characters and half of the
  // third, which must be dropped. The expand row expects the variable reference back as written,
  // not its value.
  const std::vector<Case> cases = {
      {L"terminated", REG_SZ, withNul, bytesOf(withNul), L"C:\\Data"},
      {L"unterminated", REG_SZ, L"C:\\Data", bytesOf(L"C:\\Data"), L"C:\\Data"},
      {L"embedded", REG_SZ, embedded, bytesOf(embedded), L"ab"},
      {L"expand", REG_EXPAND_SZ, expand, bytesOf(expand), expand},
      {L"empty", REG_SZ, L"", 0, L""},
      {L"oddBytes", REG_SZ, L"abc", 5, L"ab"},
  };
  for (const auto& c : cases) {
    key.setText(c.name, c.type, c.stored, c.bytes);
    // Starts with an error set, so the check below fails if a successful read leaves the code
    // untouched.
    boost::system::error_code ec(5, boost::system::system_category());
    const auto withCode = key.read(c.name, &ec);
    ASSERT_TRUE(withCode) << c.expected;
    EXPECT_EQ(*withCode, c.expected);
    EXPECT_FALSE(ec) << "a successful read clears the error";
    const auto thrown = key.read(c.name, nullptr);
    ASSERT_TRUE(thrown);
    EXPECT_EQ(*thrown, c.expected);
  }
}

TEST(RegistryAccess, MissingKeyOrValueIsNoValueAndNoError) {
  ScratchKey key(L"missing");
  // The first path has no key at all; the second is an existing key without the value. Both must
  // look the same to the caller.
  for (const auto* subKey : {L"Software\\QarnRegistryTest\\no-such-key", key.path().c_str()}) {
    boost::system::error_code ec(5, boost::system::system_category());
    EXPECT_FALSE(registry_access::do_get_wstring_value(HKEY_CURRENT_USER, KEY_READ, subKey, L"absent", &ec));
    EXPECT_FALSE(ec);
    EXPECT_FALSE(registry_access::do_get_wstring_value(HKEY_CURRENT_USER, KEY_READ, subKey, L"absent", nullptr));
  }
}

TEST(RegistryAccess, ContentErrorsCarryCode13AndTheirText) {
  ScratchKey key(L"content");
  const DWORD number = 7;
  key.set(L"dword", REG_DWORD, &number, sizeof number);
  const unsigned char blob[] = {'a', 0, 'b', 0};
  key.set(L"binary", REG_BINARY, blob, sizeof blob);
  // The limit counts the stored characters, the terminator included.
  const std::wstring longest = std::wstring(registry_access::maximalCharacters - 1, L'x') + L'\0';
  key.setText(L"longest", REG_SZ, longest, bytesOf(longest));
  // One character over the limit once the terminator is counted, which is the 65537 in the
  // expected text below.
  const std::wstring tooLong = std::wstring(registry_access::maximalCharacters, L'x') + L'\0';
  key.setText(L"tooLong", REG_SZ, tooLong, bytesOf(tooLong));

  struct Case {
    const wchar_t* name;
    std::string text;
  };
  const Case cases[] = {
      {L"dword", "Unexpected registry type '4', expected REG_SZ or REG_EXPAND_SZ"},
      {L"binary", "Unexpected registry type '3', expected REG_SZ or REG_EXPAND_SZ"},
      {L"tooLong", "Registry character length (65537) exceeds security threshold of 64kB"},
  };
  for (const auto& c : cases) {
    boost::system::error_code ec;
    EXPECT_FALSE(key.read(c.name, &ec)) << c.text;
    EXPECT_EQ(ec.value(), ERROR_INVALID_DATA) << c.text;
    EXPECT_EQ(&ec.category(), &boost::system::system_category());
    try {
      key.read(c.name, nullptr);
      ADD_FAILURE() << "no exception for " << c.text;
    } catch (const boost::system::system_error& e) {
      EXPECT_EQ(e.code().value(), ERROR_INVALID_DATA);
      // rfind with position 0 tests for a prefix. system_error adds the system's own message after
      // the given text, so the whole string is not compared.
      EXPECT_EQ(std::string(e.what()).rfind(c.text, 0), 0u) << e.what();
    }
  }
  const auto atLimit = key.read(L"longest", nullptr);
  ASSERT_TRUE(atLimit);
  EXPECT_EQ(atLimit->size(), longest.size() - 1);
}

TEST(RegistryAccess, OpenFailureOtherThanMissingIsAnAccessError) {
  // Not an open key handle, so opening fails for a reason other than a missing key and has to take
  // the error path.
  const HKEY invalidRoot = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234));
  boost::system::error_code ec;
  EXPECT_FALSE(registry_access::do_get_wstring_value(invalidRoot, KEY_READ, L"Software", L"x", &ec));
  EXPECT_TRUE(ec);
  EXPECT_NE(ec.value(), ERROR_FILE_NOT_FOUND);
  try {
    registry_access::do_get_wstring_value(invalidRoot, KEY_READ, L"Software", L"x", nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const boost::system::system_error& e) {
    // Both ways of reporting must carry the same code.
    EXPECT_EQ(e.code(), ec);
    EXPECT_EQ(std::string(e.what()).rfind("Registry access error", 0), 0u) << e.what();
  }
}

// --- the system data folder ------------------------------------------------------------------

/// Runs the system's reg.exe with `arguments`; its exit code.
DWORD runReg(const std::wstring& arguments) {
  wchar_t system[MAX_PATH] = {};
  const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_GT(n, 0u);
  const std::wstring program = std::wstring(system, n) + L"\\reg.exe";
  // CreateProcessW may write to its command line, so it gets a modifiable string. The program path
  // is repeated in quotes as the first argument, where a program expects its own name.
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
    ADD_FAILURE() << "reg.exe did not start: " << ::GetLastError();
    return ~DWORD{0};
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  // Stays non-zero if the exit code cannot be read, so that failure is not mistaken for success.
  DWORD code = ~DWORD{0};
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return code;
}

// Contains spaces, so the helpers put it in quotes on the command line.
const std::wstring dataKey = L"HKLM\\SOFTWARE\\Talvek Morsand\\Pemtrix";

// The /f switch overwrites an existing value without a prompt, which would leave runReg waiting
// forever. ASSERT leaves only this helper; the calling test goes on after a failure.
void addValue(const std::wstring& type, const std::wstring& data, const std::wstring& view = L"/reg:32") {
  ASSERT_EQ(runReg(L"add \"" + dataKey + L"\" /v LogFiles /t " + type + L" /d \"" + data + L"\" /f " + view), 0u);
}

// The exit code is ignored because deleting a value that does not exist fails, and that is a
// normal state here.
void removeValue(const std::wstring& view) { runReg(L"delete \"" + dataKey + L"\" /v LogFiles /f " + view); }

// One test for every state of the machine-wide key, so that no two cases run at once.
TEST(SystemDataPath, RegistryValueElseDefaultFolder) {
  namespace d = qarn::sys::details;
  // Values left by an interrupted run would hide the missing-value case, so both views are emptied
  // first.
  removeValue(L"/reg:32");
  removeValue(L"/reg:64");

  // Missing value: the default folder when allowed, no error.
  boost::system::error_code ec(5, boost::system::system_category());
  EXPECT_EQ(d::system_data_path(true, &ec), L"C:\\QarnSystemData");
  EXPECT_FALSE(ec);
  EXPECT_EQ(d::system_data_path(true, nullptr), L"C:\\QarnSystemData");
  EXPECT_EQ(d::system_data_path(false, &ec), L"");
  EXPECT_EQ(d::system_data_path(false, nullptr), L"");

  // Only the 32-bit view is read.
  addValue(L"REG_SZ", L"D:\\Only64", L"/reg:64");
  // The 64-bit value stays in place for the steps that follow, so each of them also shows that it
  // is ignored.
  EXPECT_EQ(d::system_data_path(false, nullptr), L"");

  addValue(L"REG_SZ", L"D:\\Talvek\\Logs");
  EXPECT_EQ(d::system_data_path(false, &ec), L"D:\\Talvek\\Logs");
  EXPECT_FALSE(ec);
  EXPECT_EQ(d::system_data_path(true, nullptr), L"D:\\Talvek\\Logs");

  addValue(L"REG_EXPAND_SZ", L"%ProgramData%\\Logs");
  EXPECT_EQ(d::system_data_path(true, nullptr), L"%ProgramData%\\Logs");

  // Another type: an error even where the default is allowed; thrown without an error code.
  addValue(L"REG_DWORD", L"1");
  EXPECT_EQ(d::system_data_path(true, &ec), L"");
  EXPECT_EQ(ec.value(), ERROR_INVALID_DATA);
  EXPECT_THROW(d::system_data_path(true, nullptr), boost::system::system_error);

  // Reached even after failed checks, because the test uses EXPECT and does not return early.
  removeValue(L"/reg:32");
  removeValue(L"/reg:64");
}

}  // namespace
