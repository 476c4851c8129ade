#pragma once

#include <chemicaltools/perio_tab.hpp>

#include <boost/shared_ptr.hpp>

#include <mutex>
#include <string>
#include <vector>

namespace qarn::algorithm {

/// The process-wide element table, built on first use from the built-in data and, when a location
/// is set, the user extension file.
///
/// Every step runs under the class mutex `mt`: threads that ask during the first build wait and
/// then all receive the same table. Only a completely built table is installed; when the build
/// throws, the exception reaches the caller and the next request builds again.
///
/// Lifetime: a reference from `GetPerioTab` stays valid until the program ends. When
/// `SetUserPSELocation` replaces the table, the old one is retired, not destroyed, so references
/// handed out earlier never dangle (shared pointers from `GetPerioTabPtr` keep their table alive
/// in any case).
class SingletonPeriodicTable {
public:
  SingletonPeriodicTable(SingletonPeriodicTable const&) = delete;
  SingletonPeriodicTable& operator=(SingletonPeriodicTable const&) = delete;

  /// The single instance, created on the first call.
  static SingletonPeriodicTable& Instance();
  /// The process table, built on first use.
  static PerioTab& GetPerioTab();
  /// The process table as a shared pointer, built on first use.
  static boost::shared_ptr<PerioTab> GetPerioTabPtr();
  /// Stores the extension location, replaces the table by one built with it and returns that.
  static PerioTab& SetUserPSELocation(std::string const& path);

private:
  SingletonPeriodicTable() = default;

  /// Builds the table if needed and hands it out; the caller holds `mt`.
  boost::shared_ptr<PerioTab> GetPerioTabPtr_Singleton();
  /// A complete new table: built-in data, then the extension file when it opens.
  boost::shared_ptr<PerioTab> InitPerioTabPtr() const;

  static std::mutex mt;

  boost::shared_ptr<PerioTab> table_;
  std::string userLocation_;
  std::vector<boost::shared_ptr<PerioTab>> retired_;
};

}  // namespace qarn::algorithm
