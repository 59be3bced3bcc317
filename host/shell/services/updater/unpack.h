#pragma once
// Unpacks an update archive (gzip + tar, one top folder: the bundle) into a
// folder, refusing every entry that could land outside it.
#include <filesystem>
#include <string_view>

#include "base/error.h"

namespace nivo::shell::updater {

// Unpacks `archive` into `dest` (an existing, empty folder), dropping the
// top folder, so the bundle's own content lands in `dest`. Refuses absolute
// paths, ".." components, links that reach outside `dest`, device files and
// a second top folder. On failure `dest` may hold a partial tree.
Status unpack_bundle(std::string_view archive, const std::filesystem::path& dest);

}  // namespace nivo::shell::updater
