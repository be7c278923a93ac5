// Process environment settings that work the same on every system.
#pragma once

// Sets NAME to VALUE unless the player has set NAME already.
void set_env_default(const char* name, const char* value);

// Sets NAME to VALUE, whatever it was.
void set_env(const char* name, const char* value);
