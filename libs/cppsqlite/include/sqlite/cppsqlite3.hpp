#pragma once

// The SQLite access layer: connection, statements, queries, result tables, formatted text
// buffers and the blob text encoding.
#include <sqlite/cppsqlite3_binary.hpp>
#include <sqlite/cppsqlite3_buffer.hpp>
#include <sqlite/cppsqlite3_db.hpp>
#include <sqlite/cppsqlite3_exception.hpp>
#include <sqlite/cppsqlite3_query.hpp>
#include <sqlite/cppsqlite3_statement.hpp>
#include <sqlite/cppsqlite3_table.hpp>
