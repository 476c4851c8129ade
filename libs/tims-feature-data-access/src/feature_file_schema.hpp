#pragma once

#include <array>

/// The fixed SQL of the ".features" file: pragmas of a new file, its creation script and the
/// indexes added when a writer closes. Nothing here holds a value from outside the program.
namespace qarn::io::timsfeature::schema {

/// Run in this order on a new file before anything else; `walJournal` is the one that sets the
/// journal mode.
extern std::array<char const*, 4> const newFilePragmas;
extern char const* const walJournal;
/// The journal mode of a new scratch file while its writer is open (see scratchFile).
extern char const* const memoryJournal;


/// Creates GlobalMetadata (the first table); its three rows are inserted next, bound, with
/// `insertMetadata`.
extern char const* const createGlobalMetadata;
extern char const* const insertMetadata;

/// Creates the other fourteen tables and, last, the view FeatureClusterView.
extern char const* const createTablesAndView;

/// The indexes, in the order they are created, each with "IF NOT EXISTS".
extern std::array<char const*, 8> const createIndexes;
/// The two of them on the cluster mobility bounds (see fixedClusterMobility).
extern std::array<char const*, 2> const createClusterMobilityIndexes;

}  // namespace qarn::io::timsfeature::schema
