// bench-deps: cppsqlite
// Rows per second written through one compiled statement with re-bound values, inside one
// transaction, as the result and calibration writers do.
#include <sqlite/cppsqlite3.hpp>

#include <benchmark/benchmark.h>

namespace {

void boundInsert(benchmark::State& state) {
  CppSQLite3DB db;
  db.open(":memory:");
  db.execDML("CREATE TABLE f (id INTEGER PRIMARY KEY, mz REAL, intensity REAL, data BLOB)");
  const unsigned char blob[64] = {};
  long long id = 0;
  for (auto _ : state) {
    db.execDML("BEGIN");
    auto insert = db.compileStatement("INSERT INTO f VALUES (?, ?, ?, ?)");
    for (int i = 0; i < state.range(0); ++i) {
      insert.bind(1, ++id);
      insert.bind(2, 500.0 + i);
      insert.bind(3, 1.0e5);
      insert.bind(4, blob, static_cast<int>(sizeof blob));
      insert.execDML();
    }
    insert.finalize();
    db.execDML("COMMIT");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(boundInsert)->Arg(1000);

}  // namespace
