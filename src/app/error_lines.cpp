/*
 * Puts reports on standard error; the other functions here print through print_error_line, so that
 * every line has the same form.
 */
#include "app/error_lines.h"

#include <cstdio>

void print_error_line(const char* program, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program, what.c_str());
}

std::function<void(const std::string&)> error_printer(const char* program) {
  // Keeps the pointer, not a copy of the text, so program must outlive the returned function.
  return [program](const std::string& what) { print_error_line(program, what); };
}

bool report_data_file(const char* program, const DataFileReport& report) {
  if (const auto& error = report.outcome.error) {
    print_error_line(program, located(report.path, *error));
    return false;
  }
  if (const auto& warning = report.outcome.warning) {
    print_error_line(program, located(report.path, {warning->line, "warning: " + warning->what}));
  }
  return true;
}
