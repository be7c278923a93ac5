/*
 * Takes the system clock's time, breaks it into local fields and formats them to whole seconds.
 */
#include "platform/local_date.h"

#include <ctime>

std::string local_date_now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}
