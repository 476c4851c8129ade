/*
 * Holds the SQL that defines the cache and runs it text by text, tables first and indexes in a
 * separate call so that rows can be inserted between the two. The Variables view pairs each
 * spectrum with each supported variable and takes the most specific value: with 5 stored for the
 * segment and 7 for the spectrum, it yields 7, while other spectra of that segment without a
 * closer value yield 5. A variable stored at none of the three levels appears with NULL.
 */
#include "qdx2sql/cache_schema.hpp"

#include <sqlite/cppsqlite3_db.hpp>

namespace qarn::io::qdx2sql {

// Readers outside this system compare these texts with sqlite_master; they stay character for
// character as they are, the runs of blanks in the view included.
const std::array<const char*, 12> kCacheTableStatements = {
    "CREATE TABLE Properties (Key TEXT PRIMARY KEY,Value TEXT);",
    "CREATE TABLE Spectra (Id integer PRIMARY KEY,Rt double,Segment integer,AcquisitionKey integer,Parent "
    "integer,MzAcqRangeLower INTEGER,MzAcqRangeUpper INTEGER,SumIntensity double,MaxIntensity double,TransformatorId "
    "integer,ProfileMzId integer,ProfileIntensityId integer,LineIndexId integer,LineMzId integer,LineIntensityId "
    "integer,LineIndexWidthId integer,LinePeakAreaId integer,LineSnrId integer);",
    "CREATE TABLE Steps (TargetSpectrum integer,Number integer,IsolationType integer,ReactionType integer,MsLevel "
    "integer,Mass double);",
    "CREATE TABLE Transformators (Id integer PRIMARY KEY,Blob blob);",
    "CREATE TABLE ReferenceTransformators (Id integer PRIMARY KEY,AcquisitionKey integer,TransformatorId integer);",
    "CREATE TABLE AcquisitionKeys (Id integer PRIMARY KEY,Polarity integer,ScanMode integer,AcquisitionMode "
    "integer,MsLevel integer);",
    "CREATE TABLE PerSpectrumVariables (Spectrum INTEGER,Variable INTEGER,Value /* affinity NONE */,PRIMARY KEY "
    "(Spectrum, Variable)) WITHOUT ROWID;",
    "CREATE TABLE PerSegAcqKeyVariables (Segment INTEGER,AcquisitionKey INTEGER,Variable INTEGER,Value /* affinity "
    "NONE */,PRIMARY KEY (Segment, AcquisitionKey, Variable)) WITHOUT ROWID;",
    "CREATE TABLE PerSegmentVariables (Segment INTEGER,Variable INTEGER,Value /* affinity NONE */,PRIMARY KEY "
    "(Segment, Variable)) WITHOUT ROWID;",
    "CREATE TABLE SupportedVariables (Variable INTEGER PRIMARY KEY, PermanentName TEXT NOT NULL, Type INTEGER NOT "
    "NULL, DisplayGroupName TEXT NOT NULL, DisplayName TEXT NOT NULL, DisplayValueText TEXT NOT NULL, DisplayFormat "
    "TEXT NOT NULL, DisplayDimension TEXT NOT NULL );CREATE VIEW Variables AS SELECT s.Id Spectrum, sv.Variable "
    "Variable, COALESCE(specv.Value,psakv.Value,psv.Value) Value FROM Spectra                    s JOIN "
    "SupportedVariables         sv LEFT JOIN PerSegmentVariables   psv   ON psv.Segment=s.Segment AND "
    "psv.Variable=sv.Variable LEFT JOIN PerSegAcqKeyVariables psakv ON psakv.Segment=s.Segment AND "
    "psakv.AcquisitionKey=s.AcquisitionKey AND psakv.Variable=sv.Variable LEFT JOIN PerSpectrumVariables  specv ON "
    "specv.Spectrum=s.Id AND specv.Variable=sv.Variable;",
    "CREATE TABLE RequestedVariables (RequestedVariable TEXT PRIMARY KEY);",
    "CREATE TABLE Info (SchemaVersion text,Compressor text,QDXSize integer,IDXSize integer,XTRSize "
    "integer,AllVariables boolean);",
};

// None of these is UNIQUE, so a repeated array id or name does not stop index creation; repeated
// array ids are looked for when an existing cache is judged.
const std::array<const char*, 3> kCacheIndexStatements = {
    "CREATE INDEX PropertyDefinitionsIndex ON SupportedVariables (PermanentName)",
    "CREATE INDEX TrafoLineMzHelper ON Spectra (LineMzId)",
    "CREATE INDEX TrafoProfileMzHelper ON Spectra (ProfileMzId)",
};

// Needs a database without these tables: no text says IF NOT EXISTS, so a second call fails at
// Properties.
void createCacheTables(CppSQLite3DB& db) {
  // execDML has to run a text to its end, since the view follows a table in the same string and
  // would otherwise be missing.
  for (const char* sql : kCacheTableStatements) db.execDML(sql);
}

// Spectra and SupportedVariables must exist by now. Indexing filled tables spares an index update
// on every insert.
void createCacheIndexes(CppSQLite3DB& db) {
  for (const char* sql : kCacheIndexStatements) db.execDML(sql);
}

}  // namespace qarn::io::qdx2sql
