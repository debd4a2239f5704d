// The program's data folder: PREFIX/share/zvkermit for a binary installed as
// PREFIX/bin/zvkermit, else the build's own data folder (a binary run from
// its build tree).
#pragma once

#include <string>

std::string DataFolderOf(const std::string& executable, const std::string& build_data);
// The same for the running program.
std::string DataFolder(const std::string& build_data);
