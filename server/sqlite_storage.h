#pragma once

#include <memory>
#include <string>

#include "storage.h"

// One database file in WAL mode; its directory is made if missing.
std::unique_ptr<Storage> open_sqlite_storage(const std::string& path, int connections);
