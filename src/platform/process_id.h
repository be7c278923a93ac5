// This process's number as the system gives it out: part of the names of the
// files a running game writes, so that two games never write the same one.
#pragma once

int process_id();
