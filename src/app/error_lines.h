// How the program says what went wrong: one line on standard error for each
// thing, "PROGRAM: WHAT". The rooms below hand their errors and warnings up;
// only the program prints them, and only it decides to stop.
#pragma once

#include <functional>
#include <string>

#include "gfx/data_files.h"

void print_error_line(const char* program, const std::string& what);

// For the code that reports as it goes (the hall of fame, a recording):
// prints each report as print_error_line does.
std::function<void(const std::string&)> error_printer(const char* program);

// Prints a data file's error, "PROGRAM: PATH:LINE: WHAT", and returns false;
// or its warning, if any, "PROGRAM: PATH:LINE: warning: WHAT", and true.
bool report_data_file(const char* program, const DataFileReport& report);
