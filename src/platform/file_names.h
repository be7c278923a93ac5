// File names as the game keeps them: UTF-8 strings, on every system.
#pragma once

#include <filesystem>
#include <string>

// The file a UTF-8 name stands for. std::filesystem reads a plain string in
// the C library's narrow encoding, which on Windows is not UTF-8 (nor is it
// with a UTF-8 code page): every name reaches it through here, so that a
// folder like "Jeux vidéo" is the same folder to every call. The way back,
// path::string(), gives UTF-8 on every system already.
std::filesystem::path fs_path(const std::string& name);

// dir/name with the system's separator, so that a message names a file as
// the system's file manager does ("C:\Users\Zoé\AppData\Roaming\zentharax").
std::string path_in(const std::string& dir, const std::string& name);
