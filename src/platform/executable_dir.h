// Where the running program's own file lies, for finding what was installed
// with it.
#pragma once

#include <string>

// The directory of the running executable, symlinks resolved; "" when the
// system will not say.
std::string executable_dir();
