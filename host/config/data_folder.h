#pragma once
// The per-user folder of the program's own data (settings): the XDG data
// folder joined with the program's identifier.
#include <filesystem>
#include <functional>

namespace nivo::config {

using Environment = std::function<const char*(const char* name)>;

// $XDG_DATA_HOME/<identifier>, or ~/.local/share/<identifier> when that is
// unset, empty or relative (the XDG rule). Empty when neither gives an
// absolute folder.
std::filesystem::path app_data_folder(const Environment& env);
std::filesystem::path app_data_folder();  // from the process environment

}  // namespace nivo::config
