#pragma once
// Replacing a file's whole content so that a crash, a kill or a full disk
// leaves either the old content or the new one, never a part of either.
#include <filesystem>
#include <string_view>

#include "base/error.h"

namespace nivo::shell {

// Creates the missing parent folders, writes `bytes` to a temporary file
// beside `path`, flushes it, renames it over `path` and flushes the folder.
Status replace_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Removes the temporary files that writers killed mid-write left beside
// `path`. Only for a start, when no writer of this file can be running.
void remove_stale_temporaries(const std::filesystem::path& path);

}  // namespace nivo::shell
