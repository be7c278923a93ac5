/*
 * A link count of zero means no name is left; a failed fstat gives false.
 */
#include "platform/file_status.h"

#include <sys/stat.h>

bool file_is_removed(std::FILE* file) {
  struct stat info;
  return fstat(fileno(file), &info) == 0 && info.st_nlink == 0;
}
