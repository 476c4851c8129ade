#include "feature_file_schema.hpp"

namespace qarn::io::timsfeature::schema {

// Order matters: the encoding is fixed once the database has content, and the busy timeout has to
// be set before the switch to WAL, which may have to wait for a lock. Encoding and WAL mode are
// stored in the file; the timeout and foreign_keys last only as long as the connection, so a later
// connection has to set them again. SQLite ignores foreign_keys inside a transaction.
std::array<char const*, 4> const newFilePragmas = {
    "PRAGMA encoding = \"UTF-8\"",
    "PRAGMA busy_timeout=1000",
    "PRAGMA journal_mode=WAL",
    "PRAGMA foreign_keys=ON",
};

// WAL mode is recorded in the file, so later connections find it. Entering or leaving it fails
// inside a transaction.
char const* const walJournal = "PRAGMA journal_mode=WAL";
char const* const memoryJournal = "PRAGMA journal_mode=MEMORY";

// There is no IF NOT EXISTS, so running this on a file that already has the table is an error.
// TEXT affinity keeps a value such as "2" as text, which suits a comparison by character.
char const* const createGlobalMetadata =
    "CREATE TABLE GlobalMetadata ("
    "Key TEXT PRIMARY KEY, "
    "Value TEXT);";

// Parameter 1 is the key, parameter 2 the value. A repeated key violates the primary key and fails
// instead of replacing the earlier value.
char const* const insertMetadata = "INSERT INTO GlobalMetadata (Key, Value) VALUES (?, ?)";

// Column declarations, keys, letter case and order are read by programs outside this one.
// RawPeaks declares "ClusterID" and names it "ClusterId" in its key: SQLite resolves both to the
// same column, and listings show the declared spelling.
char const* const createTablesAndView =
    "CREATE TABLE RawPeaks ("
    "Id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "MZ REAL NOT NULL, "
    "RT REAL NOT NULL, "
    "Mobility REAL NOT NULL, "
    "Intensity REAL NOT NULL, "
    "ClusterID INTEGER NOT NULL, "
    "FOREIGN KEY (ClusterId) REFERENCES LcTimsMsCluster (Id));"

    "CREATE TABLE LcTimsMsCluster ("
    "Id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "ClusterId INTEGER NOT NULL, "
    "AnalysisId INTEGER NOT NULL, "
    "MZ REAL NOT NULL, "
    "MZ_lower REAL NOT NULL, "
    "MZ_upper REAL NOT NULL, "
    "RT REAL NOT NULL, "
    "RT_lower REAL NOT NULL, "
    "RT_upper REAL NOT NULL, "
    "Mobility REAL NOT NULL, "
    "Mobility_lower REAL NOT NULL, "
    "Mobility_upper REAL NOT NULL, "
    "Intensity REAL NOT NULL, "
    "RawPeakCount INTEGER NOT NULL, "
    "FOREIGN KEY (AnalysisId) REFERENCES Analysis (Id));"

    "CREATE TABLE LcTimsMsFeature ("
    "Id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "FeatureId INTEGER NOT NULL, "
    "AnalysisId INTEGER NOT NULL, "
    "MZ REAL NOT NULL, "
    "MZ_lower REAL NOT NULL, "
    "MZ_upper REAL NOT NULL, "
    "RT REAL NOT NULL, "
    "RT_lower REAL NOT NULL, "
    "RT_upper REAL NOT NULL, "
    "Mobility REAL NOT NULL, "
    "Mobility_lower REAL NOT NULL, "
    "Mobility_upper REAL NOT NULL, "
    "Charge INTEGER NOT NULL, "
    "Intensity REAL NOT NULL, "
    "ClusterCount INTEGER NOT NULL, "
    "FOREIGN KEY (AnalysisId) REFERENCES Analysis (Id));"

    "CREATE TABLE FeatureClusterMapping ("
    "FeatureId INTEGER NOT NULL, "
    "ClusterId INTEGER NOT NULL, "
    "Monoisotopic INTEGER NOT NULL, "
    "Intensity REAL NOT NULL, "
    "PRIMARY KEY (ClusterId, FeatureId), "
    "FOREIGN KEY (FeatureId) REFERENCES LcTimsMsFeature (Id), "
    "FOREIGN KEY (ClusterId) REFERENCES LcTimsMsCluster (Id));"

    "CREATE TABLE Precursor ("
    "Id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "PrecursorId INTEGER NOT NULL, "
    "AnalysisId INTEGER NOT NULL, "
    "CollisionEnergyEv REAL NOT NULL, "
    "RT REAL NOT NULL, "
    "ChargeState INTEGER NOT NULL, "
    "MonoisotopicMz REAL NOT NULL, "
    "IsolationMZ REAL NOT NULL, "
    "IsolationIndex REAL NOT NULL, "
    "IsolationWindow_lower REAL NOT NULL, "
    "IsolationWindow_upper REAL NOT NULL, "
    "FragmentationMode INTEGER NOT NULL, "
    "ParentFrameId INTEGER, "
    "PrecursorPeakMobility REAL, "
    "Mobility_lower REAL, "
    "Mobility_upper REAL, "
    "FOREIGN KEY (AnalysisId) REFERENCES Analysis (Id));"

    "CREATE TABLE MsmsFrame ("
    "FrameId INTEGER NOT NULL, "
    "PrecursorId INTEGER NOT NULL, "
    "PRIMARY KEY (FrameId, PrecursorId), "
    "FOREIGN KEY (PrecursorId) REFERENCES Precursor (Id));"

    "CREATE TABLE MsmsPeak ("
    "Id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "MsmsPeaklistId INTEGER NOT NULL, "
    "MZ REAL NOT NULL, "
    "Intensity REAL NOT NULL, "
    "FOREIGN KEY (MsmsPeaklistId) REFERENCES MsmsPeaklist (Id));"

    "CREATE TABLE DeisotopedChargeState ("
    "Id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "MZ REAL NOT NULL, "
    "Intensity REAL NOT NULL, "
    "Charge INTEGER NOT NULL, "
    "MsmsPeaklistId INTEGER, "
    "MonoisotopicMsmsPeakId INTEGER, "
    "FOREIGN KEY (MsmsPeaklistId) REFERENCES MsmsPeaklist (Id));"

    "CREATE TABLE DeisotopedChargeStateToMsmsPeak ("
    "DeisotopedChargeStateId INTEGER NOT NULL, "
    "MsmsPeakId INTEGER NOT NULL, "
    "PRIMARY KEY (DeisotopedChargeStateId, MsmsPeakId), "
    "FOREIGN KEY (DeisotopedChargeStateId) REFERENCES DeisotopedChargeState (Id), "
    "FOREIGN KEY (MsmsPeakId) REFERENCES MsmsPeak (Id));"

    "CREATE TABLE MsmsPeaklist ("
    "Id INTEGER PRIMARY KEY AUTOINCREMENT);"

    "CREATE TABLE MsmsPeaklistToPrecursor ("
    "MsmsPeaklistId INTEGER NOT NULL, "
    "PrecursorId INTEGER NOT NULL, "
    "PRIMARY KEY (MsmsPeaklistId, PrecursorId), "
    "FOREIGN KEY (MsmsPeaklistId) REFERENCES MsmsPeaklist (Id), "
    "FOREIGN KEY (PrecursorId) REFERENCES Precursor (Id));"

    "CREATE TABLE FeaturePrecursorMapping ("
    "FeatureId INTEGER NOT NULL, "
    "PrecursorId INTEGER NOT NULL, "
    "PRIMARY KEY (FeatureId, PrecursorId), "
    "FOREIGN KEY (FeatureId) REFERENCES LcTimsMsFeature (Id), "
    "FOREIGN KEY (PrecursorId) REFERENCES Precursor (Id));"

    "CREATE TABLE ProcessingParameter ("
    "Id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "Name TEXT NOT NULL, "
    "ParameterValue TEXT NOT NULL, "
    "AnalysisId INTEGER, "
    "FOREIGN KEY (AnalysisId) REFERENCES Analysis (Id));"

    "CREATE TABLE Analysis ("
    "Id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "AnalysisIdentifier TEXT NOT NULL);"

    "CREATE VIEW FeatureClusterView AS SELECT "
    "f.Id AS FeatureId, "
    "f.MZ AS FeatureMz, "
    "f.RT AS FeatureRt, "
    "f.Mobility AS FeatureMobility, "
    "f.Charge AS Charge, "
    "f.Intensity AS Intensity, "
    "cl.Id AS ClusterId, "
    "cl.MZ AS ClusterMz, "
    "fcm.Intensity AS IsotopeIntensity, "
    "fcm.Monoisotopic AS Monoisotopic, "
    "cl.RT AS ClusterRt, "
    "cl.RT_lower AS ClusterRtLower, "
    "cl.RT_upper AS ClusterRtUpper, "
    "cl.Mobility AS ClusterMobility, "
    "cl.Mobility_lower AS ClusterMobLower, "
    "cl.Mobility_upper AS ClusterMobUpper "
    "FROM LcTimsMsFeature f "
    "INNER JOIN FeatureClusterMapping fcm ON f.Id = fcm.FeatureId "
    "INNER JOIN LcTimsMsCluster cl ON cl.Id = fcm.ClusterId;";

namespace {
// Named because two arrays below use the same text: whichever runs second finds the index by name
// and does nothing.
char const* const clusterMobilityLower = "CREATE INDEX IF NOT EXISTS cluster_mobility_lower ON LcTimsMsCluster(Mobility_lower)";
// Index entries are ordered by key, then by row id. With a constant upper bound of 1.4, rows 1, 2
// and 3 give (1.4, 1), (1.4, 2), (1.4, 3), each landing at the end; varying bounds would land in
// the middle.
char const* const clusterMobilityUpper = "CREATE INDEX IF NOT EXISTS cluster_mobility_upper ON LcTimsMsCluster(Mobility_upper)";
}  // namespace

// IF NOT EXISTS lets the whole list run again on a file that has some or all of the indexes. It
// compares names only, so changing a column here under an old name leaves the old index in
// existing files. msms_frame is needed because the primary key of MsmsFrame starts with FrameId
// and cannot seek by PrecursorId alone. The array size must match the entries: a missing one would
// become a null pointer.
std::array<char const*, 8> const createIndexes = {
    "CREATE INDEX IF NOT EXISTS cluster_mz_lower ON LcTimsMsCluster(MZ_lower)",
    "CREATE INDEX IF NOT EXISTS cluster_mz_upper ON LcTimsMsCluster(MZ_upper)",
    "CREATE INDEX IF NOT EXISTS cluster_rt_lower ON LcTimsMsCluster(RT_lower)",
    "CREATE INDEX IF NOT EXISTS cluster_rt_upper ON LcTimsMsCluster(RT_upper)",
    clusterMobilityLower,
    clusterMobilityUpper,
    "CREATE INDEX IF NOT EXISTS feature_charge ON LcTimsMsFeature(Charge)",
    "CREATE INDEX IF NOT EXISTS msms_frame ON MsmsFrame(PrecursorId)",
};

// Can run only after LcTimsMsCluster exists. Running createIndexes later still ends with eight
// indexes, not ten, because these two are already there.
std::array<char const*, 2> const createClusterMobilityIndexes = {clusterMobilityLower, clusterMobilityUpper};

}  // namespace qarn::io::timsfeature::schema
