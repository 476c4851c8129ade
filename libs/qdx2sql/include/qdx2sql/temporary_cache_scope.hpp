#pragma once

namespace qarn::io::qdx2sql {

/// Keeps the temporary caches built while it lives until it ends. A cache that cannot lie beside
/// the data (a link or a folder at its name, a read-only acquisition folder) is built in the
/// temporary folder; every opening of the same acquisition in this process shares such a cache
/// while it is alive, so the readers of one run use one cache with the same rows. Without a scope
/// a temporary cache lives as long as a connection to it; with one, it outlives its connections
/// until the last scope ends, so that readers that open the acquisition one after the other do
/// not build it again. Scopes nest; the top-level workflow holds one for a run.
class TemporaryCacheScope {
 public:
  TemporaryCacheScope();
  ~TemporaryCacheScope();
  TemporaryCacheScope(const TemporaryCacheScope&) = delete;
  TemporaryCacheScope& operator=(const TemporaryCacheScope&) = delete;
};

}  // namespace qarn::io::qdx2sql
