/*
 * Hides the two C runtimes' different setters; for set_env_default a variable that exists counts
 * as set, whatever it holds.
 */
#include "platform/environment.h"

#include <cstdlib>

void set_env_default(const char* name, const char* value) {
  if (std::getenv(name) == nullptr) set_env(name, value);
}

void set_env(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}
