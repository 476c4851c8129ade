/*
 * Holds the expected CREATE texts as constant arrays, which the schema test compares with the
 * generator's constants and with the sqlite_master of a generated cache. Spacing, letter case and
 * SQL comments inside the statements count, since SQLite keeps the body of a CREATE statement as
 * written.
 */
#pragma once

// The cache's CREATE texts as readers of the cache expect them, written out independently of the
// generator's own constants.

#include <array>

namespace cache_test {

// The order is the creation order. The SupportedVariables entry also creates the Variables view,
// so the twelve texts make thirteen statements. The view pairs each spectrum with each supported
// variable: 10 spectra and 16 variables give 160 rows. COALESCE takes the spectrum's own value
// first, then that of its segment and acquisition key, then that of its segment, and leaves NULL
// if none exists. A spectrum whose Segment is NULL matches no segment row and can only get its own
// values.
inline constexpr std::array<const char*, 12> kExpectedTableTexts = {
    R"sql(CREATE TABLE Properties (Key TEXT PRIMARY KEY,Value TEXT);)sql",
    R"sql(CREATE TABLE Spectra (Id integer PRIMARY KEY,Rt double,Segment integer,AcquisitionKey integer,Parent integer,MzAcqRangeLower INTEGER,MzAcqRangeUpper INTEGER,SumIntensity double,MaxIntensity double,TransformatorId integer,ProfileMzId integer,ProfileIntensityId integer,LineIndexId integer,LineMzId integer,LineIntensityId integer,LineIndexWidthId integer,LinePeakAreaId integer,LineSnrId integer);)sql",
    R"sql(CREATE TABLE Steps (TargetSpectrum integer,Number integer,IsolationType integer,ReactionType integer,MsLevel integer,Mass double);)sql",
    R"sql(CREATE TABLE Transformators (Id integer PRIMARY KEY,Blob blob);)sql",
    R"sql(CREATE TABLE ReferenceTransformators (Id integer PRIMARY KEY,AcquisitionKey integer,TransformatorId integer);)sql",
    R"sql(CREATE TABLE AcquisitionKeys (Id integer PRIMARY KEY,Polarity integer,ScanMode integer,AcquisitionMode integer,MsLevel integer);)sql",
    R"sql(CREATE TABLE PerSpectrumVariables (Spectrum INTEGER,Variable INTEGER,Value /* affinity NONE */,PRIMARY KEY (Spectrum, Variable)) WITHOUT ROWID;)sql",
    R"sql(CREATE TABLE PerSegAcqKeyVariables (Segment INTEGER,AcquisitionKey INTEGER,Variable INTEGER,Value /* affinity NONE */,PRIMARY KEY (Segment, AcquisitionKey, Variable)) WITHOUT ROWID;)sql",
    R"sql(CREATE TABLE PerSegmentVariables (Segment INTEGER,Variable INTEGER,Value /* affinity NONE */,PRIMARY KEY (Segment, Variable)) WITHOUT ROWID;)sql",
    R"sql(CREATE TABLE SupportedVariables (Variable INTEGER PRIMARY KEY, PermanentName TEXT NOT NULL, Type INTEGER NOT NULL, DisplayGroupName TEXT NOT NULL, DisplayName TEXT NOT NULL, DisplayValueText TEXT NOT NULL, DisplayFormat TEXT NOT NULL, DisplayDimension TEXT NOT NULL );CREATE VIEW Variables AS SELECT s.Id Spectrum, sv.Variable Variable, COALESCE(specv.Value,psakv.Value,psv.Value) Value FROM Spectra                    s JOIN SupportedVariables         sv LEFT JOIN PerSegmentVariables   psv   ON psv.Segment=s.Segment AND psv.Variable=sv.Variable LEFT JOIN PerSegAcqKeyVariables psakv ON psakv.Segment=s.Segment AND psakv.AcquisitionKey=s.AcquisitionKey AND psakv.Variable=sv.Variable LEFT JOIN PerSpectrumVariables  specv ON specv.Spectrum=s.Id AND specv.Variable=sv.Variable;)sql",
    R"sql(CREATE TABLE RequestedVariables (RequestedVariable TEXT PRIMARY KEY);)sql",
    R"sql(CREATE TABLE Info (SchemaVersion text,Compressor text,QDXSize integer,IDXSize integer,XTRSize integer,AllVariables boolean);)sql",
};

// These have no closing semicolon, unlike the table texts, so they equal the stored form directly.
// They name columns of tables from the array above, which must exist first.
inline constexpr std::array<const char*, 3> kExpectedIndexTexts = {
    R"sql(CREATE INDEX PropertyDefinitionsIndex ON SupportedVariables (PermanentName))sql",
    R"sql(CREATE INDEX TrafoLineMzHelper ON Spectra (LineMzId))sql",
    R"sql(CREATE INDEX TrafoProfileMzHelper ON Spectra (ProfileMzId))sql",
};

}  // namespace cache_test
