#pragma once

#include <memory>
#include <string>

#include "storage.h"

// A PostgreSQL database shared by any number of servers and workers.
std::unique_ptr<Storage> open_postgres_storage(const std::string& url, int connections);
