#include <chemicaltools/singleton_periodic_table.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/make_shared.hpp>

#include <fstream>

namespace qarn::algorithm {

std::mutex SingletonPeriodicTable::mt;

SingletonPeriodicTable& SingletonPeriodicTable::Instance() {
  static SingletonPeriodicTable theInstance;
  return theInstance;
}

boost::shared_ptr<PerioTab> SingletonPeriodicTable::InitPerioTabPtr() const {
  auto table = boost::make_shared<PerioTab>();
  table->InitPerioTab();
  std::ifstream file(userLocation_);
  if (!file.good()) {
    auto logger = logging::Logger::getLogger("qarn.algorithm.PerioTab.InitPerioTabStream");
    logging::LoggerStream(logger, logging::Level::INFO)
        << "User-defined periodic table extension is empty or file could not be opened. Proceeding with standard "
           "elements.";
    return table;
  }
  table->InitPerioTabStream(&file, true);
  return table;
}

boost::shared_ptr<PerioTab> SingletonPeriodicTable::GetPerioTabPtr_Singleton() {
  // Installed only once complete: a build that throws leaves no table behind.
  if (!table_) table_ = InitPerioTabPtr();
  return table_;
}

boost::shared_ptr<PerioTab> SingletonPeriodicTable::GetPerioTabPtr() {
  std::lock_guard<std::mutex> const lock(mt);
  return Instance().GetPerioTabPtr_Singleton();
}

PerioTab& SingletonPeriodicTable::GetPerioTab() {
  // The instance keeps the table alive until the program ends (see the class comment).
  return *GetPerioTabPtr();
}

PerioTab& SingletonPeriodicTable::SetUserPSELocation(std::string const& path) {
  std::lock_guard<std::mutex> const lock(mt);
  SingletonPeriodicTable& self = Instance();
  self.userLocation_ = path;
  if (self.table_) {
    self.retired_.push_back(std::move(self.table_));
    self.table_.reset();
  }
  return *self.GetPerioTabPtr_Singleton();
}

}  // namespace qarn::algorithm
