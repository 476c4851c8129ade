#include <qarn/io/generic_property_map.hpp>
#include <qarn/io/vector_serializer.hpp>

#include <boost/exception/get_error_info.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

namespace qarn::io {
namespace {

using IdMap = std::unordered_map<int, PropertyValue>;
using NameMap = std::unordered_map<std::string, PropertyValue>;

/// Collects the lines a logger writes.
class CaptureSink : public qarn::logging::impl::ISink {
public:
  void write(const qarn::logging::impl::Event& event) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines.push_back(event.text);
  }
  std::vector<std::string> lines;

private:
  std::mutex mutex_;
};

std::shared_ptr<CppSQLite3DB> openMemory() {
  auto db = std::make_shared<CppSQLite3DB>();
  db->open(":memory:");
  return db;
}

void insertBlob(CppSQLite3DB& db, const char* sql, long long owner, int id, const std::vector<unsigned char>& bytes) {
  CppSQLite3Statement st = db.compileStatement(sql);
  st.bind(1, owner);
  st.bind(2, static_cast<long long>(id));
  static const unsigned char none = 0;
  st.bind(3, bytes.empty() ? &none : bytes.data(), static_cast<int>(bytes.size()));
  st.execDML();
}

template <class T>
std::vector<unsigned char> blobOf(const std::vector<T>& v) {
  VectorSerializer s;
  std::vector<unsigned char> bytes;
  s.serialize(v, [&](const unsigned char* p, int n) { bytes.assign(p, p + n); });
  return bytes;
}

/// Frame-store form: definitions in PropertyDefinitions, values by frame in Properties.
std::shared_ptr<CppSQLite3DB> propertiesFixture() {
  auto db = openMemory();
  db->execDML(
      "CREATE TABLE PropertyDefinitions (Id INTEGER, PermanentName TEXT, Type INTEGER, DisplayGroupName TEXT, "
      "DisplayName TEXT, DisplayValueText TEXT, DisplayFormat TEXT, DisplayDimension TEXT);"
      "CREATE TABLE Properties (Frame INTEGER, Property INTEGER, Value);"
      "INSERT INTO PropertyDefinitions VALUES"
      " (1, 'Count', 0, 'G', 'Count', 'n', '%d', ''),"
      " (2, 'Temp', 1, NULL, NULL, NULL, NULL, NULL),"
      " (3, 'Mode', 2, 'G', 'Mode', '', '', ''),"
      " (4, 'Odd', 3, '', '', '', '', ''),"
      " (5, 'Ints', 10, '', '', '', '', ''),"
      " (6, 'Doubles', 11, '', '', '', '', ''),"
      " (7, 'Names', 12, '', '', '', '', ''),"
      " (8, 'NoType', NULL, '', '', '', '', ''),"
      " (1, 'Shadowed', 2, '', '', '', '', ''),"
      " (9, 'Count', 0, '', '', '', '', '');"
      "INSERT INTO Properties VALUES"
      " (1, 1, 42), (1, 2, 36.5), (1, 3, 7), (1, 4, 'x'), (1, 8, '12abc'), (1, 99, 5),"
      " (1, 1, 43), (1, 9, 44),"
      " (2, 1, NULL), (2, 3, 'pos'),"
      " (-3, 1, 1);");
  insertBlob(*db, "INSERT INTO Properties VALUES (?, ?, ?)", 1, 5, blobOf(std::vector<int>{1, -2}));
  insertBlob(*db, "INSERT INTO Properties VALUES (?, ?, ?)", 1, 6, blobOf(std::vector<double>{0.5}));
  insertBlob(*db, "INSERT INTO Properties VALUES (?, ?, ?)", 1, 7, blobOf(std::vector<std::string>{"a", "", "b"}));
  return db;
}

/// Older-format cache form: definitions in SupportedVariables, values through the view Variables,
/// in which a variable without a setting has a NULL value.
std::shared_ptr<CppSQLite3DB> variablesFixture() {
  auto db = openMemory();
  db->execDML(
      "CREATE TABLE SupportedVariables (Variable INTEGER, PermanentName TEXT, Type INTEGER, DisplayGroupName TEXT, "
      "DisplayName TEXT, DisplayValueText TEXT, DisplayFormat TEXT, DisplayDimension TEXT);"
      "CREATE TABLE Spectra (Id INTEGER PRIMARY KEY);"
      "CREATE TABLE Settings (Spectrum INTEGER, Variable INTEGER, Value);"
      "CREATE VIEW Variables AS SELECT s.Id AS Spectrum, v.Variable AS Variable, t.Value AS Value"
      " FROM Spectra s CROSS JOIN SupportedVariables v"
      " LEFT JOIN Settings t ON t.Spectrum = s.Id AND t.Variable = v.Variable;"
      "INSERT INTO SupportedVariables VALUES"
      " (10, 'Width', 1, 'Peak', 'Width', '', '%f', 'Da'),"
      " (11, 'Model', 2, 'Peak', 'Model', '', '', ''),"
      " (12, 'Unset', 0, '', '', '', '', '');"
      "INSERT INTO Spectra VALUES (1), (2);"
      "INSERT INTO Settings VALUES (1, 10, 0.25), (1, 11, 'gauss'), (2, 10, 0.5);");
  return db;
}

TEST(PropertyMapReader, DetectsTheSchemaAndLoadsDefinitions) {
  const PropertyMapReader props(propertiesFixture());
  EXPECT_EQ(props.schemaType(), SchemaType::Properties);
  const auto& defs = props.definitions();
  EXPECT_EQ(defs.at(1).permanentName, "Count");  // the first row of an id wins
  EXPECT_EQ(defs.at(1).displayFormat, "%d");
  EXPECT_EQ(defs.at(2).displayGroupName, "");   // NULL texts load as empty texts
  EXPECT_EQ(defs.at(8).type, 0);                // a NULL type counts as int

  const PropertyMapReader vars(variablesFixture());
  EXPECT_EQ(vars.schemaType(), SchemaType::Variables);
  EXPECT_EQ(vars.definitions().at(10).displayDimension, "Da");

  auto both = variablesFixture();
  both->execDML("CREATE TABLE PropertyDefinitions (Id INTEGER, PermanentName TEXT, Type INTEGER, DisplayGroupName TEXT,"
                " DisplayName TEXT, DisplayValueText TEXT, DisplayFormat TEXT, DisplayDimension TEXT);");
  EXPECT_EQ(PropertyMapReader(both).schemaType(), SchemaType::Variables);
}

TEST(PropertyMapReader, NeitherSchemaOrABrokenOneFails) {
  try {
    PropertyMapReader reader(openMemory());
    ADD_FAILURE() << "no failure for an empty database";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unknown schema type.");
  }
  auto broken = openMemory();
  broken->execDML("CREATE TABLE PropertyDefinitions (Id INTEGER, PermanentName TEXT, Type INTEGER);");
  EXPECT_THROW(PropertyMapReader reader(broken), CppSQLite3Exception);
}

TEST(PropertyMapReader, FrameValuesByIdAndByName) {
  const PropertyMapReader reader(propertiesFixture());
  const IdMap byId = reader.getValuesForSpectrum(1);
  EXPECT_EQ(std::get<int>(byId.at(1)), 42);  // the first of two rows wins
  EXPECT_EQ(std::get<double>(byId.at(2)), 36.5);
  EXPECT_EQ(std::get<std::string>(byId.at(3)), "7");  // an integer read as text
  EXPECT_EQ(std::get<int>(byId.at(8)), 12);           // text read by SQLite's integer conversion
  EXPECT_EQ(std::get<std::vector<int>>(byId.at(5)), (std::vector<int>{1, -2}));
  EXPECT_EQ(std::get<std::vector<double>>(byId.at(6)), (std::vector<double>{0.5}));
  EXPECT_EQ(std::get<std::vector<std::string>>(byId.at(7)), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(byId.count(4), 0u);   // unknown type
  EXPECT_EQ(byId.count(99), 0u);  // undeclared
  EXPECT_EQ(std::get<int>(byId.at(9)), 44);

  const NameMap byName = reader.getPermanentNameValueMapForSpectrum(1);
  EXPECT_EQ(std::get<int>(byName.at("Count")), 42);  // ids 1 and 9 share a name: the first row wins
  EXPECT_EQ(std::get<double>(byName.at("Temp")), 36.5);
  EXPECT_EQ(byName.count("Odd"), 0u);

  const IdMap frame2 = reader.getValuesForSpectrum(2);
  EXPECT_EQ(frame2.size(), 1u);  // the NULL value is skipped
  EXPECT_EQ(std::get<std::string>(frame2.at(3)), "pos");
  EXPECT_EQ(std::get<int>(reader.getValuesForSpectrum(-3).at(1)), 1);
  EXPECT_TRUE(reader.getValuesForSpectrum(77).empty());
}

TEST(PropertyMapReader, SpectrumValuesThroughTheVariablesView) {
  const PropertyMapReader reader(variablesFixture());
  const NameMap s1 = reader.getPermanentNameValueMapForSpectrum(1);
  EXPECT_EQ(s1.size(), 2u);  // the unset variable's NULL is skipped
  EXPECT_EQ(std::get<double>(s1.at("Width")), 0.25);
  EXPECT_EQ(std::get<std::string>(s1.at("Model")), "gauss");
  const IdMap s2 = reader.getValuesForSpectrum(2);
  EXPECT_EQ(s2.size(), 1u);
  EXPECT_EQ(std::get<double>(s2.at(10)), 0.5);
}

TEST(PropertyMapReader, CallersQueryIsReadToItsEnd) {
  auto db = variablesFixture();
  const PropertyMapReader reader(db);
  CppSQLite3Statement st = db->compileStatement("SELECT Variable, Value FROM Variables WHERE Spectrum = ? ORDER BY Variable");
  st.bind(1, 1LL);
  CppSQLite3Query query = st.execQuery();
  const NameMap values = reader.getPermanentNameValueMapFromQueryResult(query);
  EXPECT_TRUE(query.eof());
  EXPECT_EQ(std::get<std::string>(values.at("Model")), "gauss");

  st.reset();
  st.bind(1, 2LL);
  CppSQLite3Query again = st.execQuery();
  EXPECT_EQ(std::get<double>(reader.getValuesFromQueryResult(again).at(10)), 0.5);
}

TEST(PropertyMapping, UndeclaredAndUnknownRowsAreLoggedOnceEach) {
  auto sink = boost::make_shared<CaptureSink>();
  auto impl = boost::make_shared<qarn::logging::Logger::Impl>();
  impl->name = "test.PropertiesReader";
  impl->level = qarn::logging::Level::TRACE;
  impl->sinks.push_back(qarn::logging::impl::SinkInfo{sink, qarn::logging::Level::TRACE});
  qarn::logging::Logger logger(qarn::logging::Logger::Init{impl});

  auto db = propertiesFixture();
  const PropertyMapReader reader(db);
  CppSQLite3Query query = db->execQuery("SELECT Property, Value FROM Properties WHERE Frame = 1 ORDER BY rowid");
  const auto values = getMappingFromQueryResult<std::string>(
      query, reader.definitions(), [](int, const PropertyDefinition& d) { return d.permanentName; }, logger);
  EXPECT_EQ(values.count("Odd"), 0u);
  ASSERT_EQ(sink->lines.size(), 2u);
  EXPECT_NE(sink->lines[0].find("[WARN ]"), std::string::npos) << sink->lines[0];
  EXPECT_NE(sink->lines[0].find("Encountered variable setting of unknown type: variable = Odd"), std::string::npos)
      << sink->lines[0];
  EXPECT_NE(sink->lines[1].find("Encountered variable setting for undeclared ID: variable = 99"), std::string::npos)
      << sink->lines[1];

  // A NULL value yields no line at all.
  sink->lines.clear();
  CppSQLite3Query nulls = db->execQuery("SELECT Property, Value FROM Properties WHERE Frame = 2 AND Property = 1");
  EXPECT_TRUE(getMappingFromQueryResult<int>(nulls, reader.definitions(), [](int id, const PropertyDefinition&) { return id; },
                                             logger)
                  .empty());
  EXPECT_TRUE(sink->lines.empty());
}

TEST(PropertyMapping, BadValuesFailInsteadOfReadingWrong) {
  auto db = propertiesFixture();
  const PropertyMapReader reader(db);
  db->execDML("INSERT INTO Properties VALUES (5, 1, 4294967296), (6, 6, x'0102030405');");
  EXPECT_THROW(reader.getValuesForSpectrum(5), std::out_of_range);  // an int property beyond int
  try {
    reader.getValuesForSpectrum(6);  // a double blob of 5 bytes
    ADD_FAILURE() << "no failure for a broken blob";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Blob length not a multiple of expected-type size.");
    const int* id = boost::get_error_info<PropertyIdInfo>(e);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(*id, 6);
  }
}

}  // namespace
}  // namespace qarn::io
