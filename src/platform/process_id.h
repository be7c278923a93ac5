// This process's number as the system gives it out: part of the names of the
// files a running game writes, so that two games never write the same one.
#pragma once

int process_id();

// Whether the process of that number may still run: false only when the
// system says there is none, so that its files are never taken from a
// process that runs.
bool process_may_run(int id);
