// The database's schema as numbered steps: a database at version N gets
// steps N+1 onwards, each in one transaction with the version it reaches,
// so a step is never half applied nor applied twice.
#pragma once

#include <string>
#include <vector>

struct Migration {
  int version;
  std::vector<std::string> statements;
};

// SQLite and PostgreSQL spell a few things differently.
const std::vector<Migration>& sqlite_migrations();
const std::vector<Migration>& postgres_migrations();

// The version the code expects.
int latest_schema_version();
