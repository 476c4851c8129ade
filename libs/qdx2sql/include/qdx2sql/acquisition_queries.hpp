#pragma once

#include <qdx2sql/ftms_acquisition_variables.hpp>
#include <qdx2sql/ion_polarity.hpp>

#include <boost/filesystem/path.hpp>

#include <cstdint>

class CppSQLite3DB;

// What the workflows ask of an older-format acquisition before they read spectra. Each question
// has a form on an open cache connection and a form on the path of the analysis (its directory
// or its main file), which opens the acquisition through the facade Qdx2Sql (without a
// calibration state, minimal variables) and asks the cache form on the facade's connection. The
// path forms pass on every error of opening unchanged.
namespace qarn::io {

/// The Properties value of "InstrumentFamily" (NULL reads 0). A cache without the row fails with
/// the SQLite wrapper's error.
int readInstrumentFamilyFromSqliteCache(CppSQLite3DB& db);
/// The Properties value of "InstrumentRevision", as above.
int readInstrumentRevisionFromSqliteCache(CppSQLite3DB& db);
/// The number of spectra whose acquisition key has this scan mode and MS level, with or without
/// line data.
int countSpectraFromSqliteCache(CppSQLite3DB& db, std::uint8_t scanMode, std::uint8_t msLevel);
/// The polarity of the MS spectra (MS level 0) with line data: the one stored value, or
/// IonPolarityMixed for more than one. Without any such spectrum: std::runtime_error
/// "No polarity found for MsLevel = 0".
QARN::IonPolarity readPolarityFromSqliteCache(CppSQLite3DB& db);
/// The FTMS detection variables of the spectra. Never fails on SQL errors: a missing DM is taken
/// as broadband (DEBUG line), a missing MW_low or TD is reported at ERROR and the record returned
/// as far as it was read; narrowband and unknown methods are reported at WARN with zeros.
FtmsAcquisitionVariables readFtmsVariablesFromSqliteCache(CppSQLite3DB& db);

int readInstrumentFamily(const boost::filesystem::path& analysis);
int readInstrumentRevision(const boost::filesystem::path& analysis);
int countSpectraFromQdxFile(const boost::filesystem::path& analysis, std::uint8_t scanMode, std::uint8_t msLevel);
QARN::IonPolarity readPolarityFromQdxFile(const boost::filesystem::path& analysis);
/// Opens the acquisition with "MW_low", "TD" and "DM" requested, so that the cache holds them (a
/// cache without them is rebuilt).
FtmsAcquisitionVariables readFtmsVariables(const boost::filesystem::path& analysis);

}  // namespace qarn::io
