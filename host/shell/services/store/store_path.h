#pragma once
// Where a store's file lives: always inside the program's data folder.
#include <filesystem>
#include <string>

#include "base/error.h"

namespace nivo::shell {

// The file for the page's store path `path`, inside `data_folder`. Refuses
// an unknown data folder, an empty or absolute path and one that climbs
// out with "..": the page names files, it does not choose where they go.
Result<std::filesystem::path> resolve_store_path(const std::filesystem::path& data_folder, const std::string& path);

}  // namespace nivo::shell
