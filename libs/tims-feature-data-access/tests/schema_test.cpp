#include "feature_file_fixture.hpp"

#include <map>

namespace feature_file_test {
namespace {

/// Each column as "Name TYPE", followed by " NN" for NOT NULL and " PK<n>" for its place in the key.
std::string columnsOf(Inspector& file, std::string const& table) {
  std::string text;
  // The columns come as name, type, notnull and pk, all as text. The value of pk is the place in
  // the primary key counted from 1, or 0 outside it, so FeatureId of FeatureClusterMapping becomes
  // "FeatureId INTEGER NN PK2". The quotes around notnull are needed because it is an SQL keyword.
  for (auto const& c : file.rows("SELECT name, type, \"notnull\", pk FROM pragma_table_info('" + table + "')")) {
    if (!text.empty()) text += ", ";
    text += c[0] + " " + c[1] + (c[2] == "1" ? " NN" : "") + (c[3] != "0" ? " PK" + c[3] : "");
  }
  return text;
}

/// Each foreign key as "from->Table.to".
std::string foreignKeysOf(Inspector& file, std::string const& table) {
  std::string text;
  // SQLite numbers the foreign keys of a table from the last declared to the first, so descending
  // ids give the order of declaration. The quoted names are SQL keywords. A table without foreign
  // keys yields the empty text.
  for (auto const& k : file.rows("SELECT \"from\", \"table\", \"to\" FROM pragma_foreign_key_list('" + table +
                                 "') ORDER BY id DESC")) {
    if (!text.empty()) text += ", ";
    text += k[0] + "->" + k[1] + "." + k[2];
  }
  return text;
}

/// Indexes that the file declares itself (not those SQLite makes for keys).
Rows ownIndexes(Inspector& file) {
  // Indexes that SQLite makes for keys have no SQL text, which is what the NULL test leaves out.
  // The join gives one row per indexed column, so an index over two columns would show up twice.
  // Ordering by rowid lists them as they were created.
  return file.rows(
      "SELECT m.name, m.tbl_name, i.name FROM sqlite_master m, pragma_index_info(m.name) i "
      "WHERE m.type = 'index' AND m.sql IS NOT NULL ORDER BY m.rowid");
}

TEST_F(FeatureFileTest, NewFileHasTheExactSchemaAndIndexesOnlyAfterClosing) {
  TimsFeatureWriter writer = open();
  // Opened while the writer is still open, so what is found from here on was committed by opening
  // the file, before any insert.
  Inspector file(path);

  // Tables in creation order, the view last, besides SQLite's own sequence table.
  EXPECT_EQ(file.rows("SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view') AND name <> "
                      "'sqlite_sequence' ORDER BY rowid"),
            (Rows{{"table", "GlobalMetadata"},
                  {"table", "RawPeaks"},
                  {"table", "LcTimsMsCluster"},
                  {"table", "LcTimsMsFeature"},
                  {"table", "FeatureClusterMapping"},
                  {"table", "Precursor"},
                  {"table", "MsmsFrame"},
                  {"table", "MsmsPeak"},
                  {"table", "DeisotopedChargeState"},
                  {"table", "DeisotopedChargeStateToMsmsPeak"},
                  {"table", "MsmsPeaklist"},
                  {"table", "MsmsPeaklistToPrecursor"},
                  {"table", "FeaturePrecursorMapping"},
                  {"table", "ProcessingParameter"},
                  {"table", "Analysis"},
                  {"view", "FeatureClusterView"}}));

  // Table name, then its columns and its foreign keys as the two helpers spell them. The place in
  // the key matters, not just membership: FeatureClusterMapping has ClusterId first and FeatureId
  // second, so its key index serves lookups by cluster. MonoisotopicMsmsPeakId has no foreign key,
  // so SQLite does not check what it refers to.
  std::map<std::string, std::pair<std::string, std::string>> const expected = {
      {"GlobalMetadata", {"Key TEXT PK1, Value TEXT", ""}},
      {"RawPeaks",
       {"Id INTEGER PK1, MZ REAL NN, RT REAL NN, Mobility REAL NN, Intensity REAL NN, ClusterID INTEGER NN",
        "ClusterID->LcTimsMsCluster.Id"}},
      {"LcTimsMsCluster",
       {"Id INTEGER PK1, ClusterId INTEGER NN, AnalysisId INTEGER NN, MZ REAL NN, MZ_lower REAL NN, MZ_upper REAL NN, "
        "RT REAL NN, RT_lower REAL NN, RT_upper REAL NN, Mobility REAL NN, Mobility_lower REAL NN, "
        "Mobility_upper REAL NN, Intensity REAL NN, RawPeakCount INTEGER NN",
        "AnalysisId->Analysis.Id"}},
      {"LcTimsMsFeature",
       {"Id INTEGER PK1, FeatureId INTEGER NN, AnalysisId INTEGER NN, MZ REAL NN, MZ_lower REAL NN, MZ_upper REAL NN, "
        "RT REAL NN, RT_lower REAL NN, RT_upper REAL NN, Mobility REAL NN, Mobility_lower REAL NN, "
        "Mobility_upper REAL NN, Charge INTEGER NN, Intensity REAL NN, ClusterCount INTEGER NN",
        "AnalysisId->Analysis.Id"}},
      {"FeatureClusterMapping",
       {"FeatureId INTEGER NN PK2, ClusterId INTEGER NN PK1, Monoisotopic INTEGER NN, Intensity REAL NN",
        "FeatureId->LcTimsMsFeature.Id, ClusterId->LcTimsMsCluster.Id"}},
      {"Precursor",
       {"Id INTEGER PK1, PrecursorId INTEGER NN, AnalysisId INTEGER NN, CollisionEnergyEv REAL NN, RT REAL NN, "
        "ChargeState INTEGER NN, MonoisotopicMz REAL NN, IsolationMZ REAL NN, IsolationIndex REAL NN, "
        "IsolationWindow_lower REAL NN, IsolationWindow_upper REAL NN, FragmentationMode INTEGER NN, "
        "ParentFrameId INTEGER, PrecursorPeakMobility REAL, Mobility_lower REAL, Mobility_upper REAL",
        "AnalysisId->Analysis.Id"}},
      {"MsmsFrame", {"FrameId INTEGER NN PK1, PrecursorId INTEGER NN PK2", "PrecursorId->Precursor.Id"}},
      {"MsmsPeak",
       {"Id INTEGER PK1, MsmsPeaklistId INTEGER NN, MZ REAL NN, Intensity REAL NN", "MsmsPeaklistId->MsmsPeaklist.Id"}},
      {"DeisotopedChargeState",
       {"Id INTEGER PK1, MZ REAL NN, Intensity REAL NN, Charge INTEGER NN, MsmsPeaklistId INTEGER, "
        "MonoisotopicMsmsPeakId INTEGER",
        "MsmsPeaklistId->MsmsPeaklist.Id"}},
      {"DeisotopedChargeStateToMsmsPeak",
       {"DeisotopedChargeStateId INTEGER NN PK1, MsmsPeakId INTEGER NN PK2",
        "DeisotopedChargeStateId->DeisotopedChargeState.Id, MsmsPeakId->MsmsPeak.Id"}},
      {"MsmsPeaklist", {"Id INTEGER PK1", ""}},
      {"MsmsPeaklistToPrecursor",
       {"MsmsPeaklistId INTEGER NN PK1, PrecursorId INTEGER NN PK2",
        "MsmsPeaklistId->MsmsPeaklist.Id, PrecursorId->Precursor.Id"}},
      {"FeaturePrecursorMapping",
       {"FeatureId INTEGER NN PK1, PrecursorId INTEGER NN PK2",
        "FeatureId->LcTimsMsFeature.Id, PrecursorId->Precursor.Id"}},
      {"ProcessingParameter",
       {"Id INTEGER PK1, Name TEXT NN, ParameterValue TEXT NN, AnalysisId INTEGER", "AnalysisId->Analysis.Id"}},
      {"Analysis", {"Id INTEGER PK1, AnalysisIdentifier TEXT NN", ""}},
  };
  for (auto const& [table, columnsAndKeys] : expected) {
    SCOPED_TRACE(table);
    EXPECT_EQ(columnsOf(file, table), columnsAndKeys.first);
    EXPECT_EQ(foreignKeysOf(file, table), columnsAndKeys.second);
  }
  // Key listings show the declared spelling; the key clause itself spells the column "ClusterId".
  EXPECT_NE(file.value("SELECT sql FROM sqlite_master WHERE name = 'RawPeaks'")
                .find("ClusterID INTEGER NOT NULL, FOREIGN KEY (ClusterId) REFERENCES LcTimsMsCluster (Id)"),
            std::string::npos);
  // Every row id is AUTOINCREMENT: the nine tables with an Id column, and no other.
  EXPECT_EQ(file.rows("SELECT name FROM sqlite_master WHERE sql LIKE '%Id INTEGER PRIMARY KEY AUTOINCREMENT%' "
                      "ORDER BY name"),
            (Rows{{"Analysis"},
                  {"DeisotopedChargeState"},
                  {"LcTimsMsCluster"},
                  {"LcTimsMsFeature"},
                  {"MsmsPeak"},
                  {"MsmsPeaklist"},
                  {"Precursor"},
                  {"ProcessingParameter"},
                  {"RawPeaks"}}));

  // The view has no rows yet, but the statement still knows its column names and their order.
  CppSQLite3Query view = file.db.execQuery("SELECT * FROM FeatureClusterView");
  std::vector<std::string> viewColumns;
  for (int i = 0; i < view.numFields(); ++i) viewColumns.emplace_back(view.fieldName(i));
  // A statement still in progress would hold this connection to an old WAL snapshot, in which the
  // indexes made later on are not visible.
  view.finalize();
  EXPECT_EQ(viewColumns, (std::vector<std::string>{"FeatureId", "FeatureMz", "FeatureRt", "FeatureMobility", "Charge",
                                                   "Intensity", "ClusterId", "ClusterMz", "IsotopeIntensity",
                                                   "Monoisotopic", "ClusterRt", "ClusterRtLower", "ClusterRtUpper",
                                                   "ClusterMobility", "ClusterMobLower", "ClusterMobUpper"}));

  // The rows are compared as text, so a number 2 and a text "2" would look alike; typeof tells
  // them apart.
  EXPECT_EQ(file.rows("SELECT Key, Value, typeof(Value) FROM GlobalMetadata ORDER BY rowid"),
            (Rows{{"SchemaType", "TIMS-FEATURE", "text"},
                  {"SchemaVersionMajor", "2", "text"},
                  {"SchemaVersionMinor", "0", "text"}}));
  EXPECT_EQ(file.rows("SELECT Id, AnalysisIdentifier FROM Analysis"), (Rows{{"1", "/data/run.d"}}));
  // Properties of the file itself, seen by another connection.
  EXPECT_EQ(file.value("PRAGMA journal_mode"), "wal");
  // The encoding is fixed once a database has been created, so a later writer could not correct
  // it.
  EXPECT_EQ(file.value("PRAGMA encoding"), "UTF-8");

  // While the writer is open only the indexes of the keys exist, so inserts do not have to
  // maintain the others. A file whose writer has not closed lacks them.
  EXPECT_TRUE(ownIndexes(file).empty());
  writer.close();
  // Eight indexes of one column each: the six bounds of a cluster, the charge of a feature and the
  // precursor of a frame. The last is needed for lookups by precursor, because the key of
  // MsmsFrame starts with FrameId.
  EXPECT_EQ(ownIndexes(file), (Rows{{"cluster_mz_lower", "LcTimsMsCluster", "MZ_lower"},
                                    {"cluster_mz_upper", "LcTimsMsCluster", "MZ_upper"},
                                    {"cluster_rt_lower", "LcTimsMsCluster", "RT_lower"},
                                    {"cluster_rt_upper", "LcTimsMsCluster", "RT_upper"},
                                    {"cluster_mobility_lower", "LcTimsMsCluster", "Mobility_lower"},
                                    {"cluster_mobility_upper", "LcTimsMsCluster", "Mobility_upper"},
                                    {"feature_charge", "LcTimsMsFeature", "Charge"},
                                    {"msms_frame", "MsmsFrame", "PrecursorId"}}));
  // Run after closing so that the new indexes are checked against their tables too.
  EXPECT_EQ(file.value("PRAGMA integrity_check"), "ok");
}

TEST_F(FeatureFileTest, ViewJoinsFeaturesWithTheirClustersByRowId) {
  TimsFeatureWriter writer = open();
  // Clusters 40 and 41 become rows 1 and 2.
  writer.insertTimsClusters(clusters({cluster(40, 500.0), cluster(41, 500.5)}), false);
  // The members are given in the opposite order of their row ids, and with intensities of their
  // own: 300 for cluster 41, 900 for cluster 40. The second feature has no members at all.
  writer.insertFeature(features({feature(70, 500.0, 2, {{41, 300.0, false}, {40, 900.0, true}}),
                                 feature(71, 800.0, 1, {})}));
  writer.close();

  Inspector file(path);
  // FeatureId and ClusterId of the view are row ids, so feature 70 appears as 1, whereas the
  // FeatureId column of LcTimsMsFeature holds the producer's 70. Intensity is that of the feature
  // (5000) and repeats on both rows, while IsotopeIntensity comes from the link: cluster 40, row
  // 1, shows 900 and is the monoisotopic one.
  EXPECT_EQ(file.rows("SELECT FeatureId, FeatureMz, FeatureRt, FeatureMobility, Charge, Intensity, ClusterId, "
                      "ClusterMz, IsotopeIntensity, Monoisotopic, ClusterRt, ClusterRtLower, ClusterRtUpper, "
                      "ClusterMobility, ClusterMobLower, ClusterMobUpper FROM FeatureClusterView ORDER BY ClusterId"),
            (Rows{{"1", "500.0", "61.0", "0.91", "2", "5000.0", "1", "500.0", "900.0", "1", "60.0", "59.0", "61.0",
                   "0.9", "0.85", "0.95"},
                  {"1", "500.0", "61.0", "0.91", "2", "5000.0", "2", "500.5", "300.0", "0", "60.0", "59.0", "61.0",
                   "0.9", "0.85", "0.95"}}));
  // The feature without clusters counts none and is absent from the view.
  EXPECT_EQ(file.rows("SELECT FeatureId, ClusterCount FROM LcTimsMsFeature ORDER BY Id"),
            (Rows{{"70", "2"}, {"71", "0"}}));
}

}  // namespace
}  // namespace feature_file_test
