/*
 * Maps a page's store path to a normalised file under the absolute data folder. It fails with a
 * message when the folder is unknown, or when the path is empty, ends in a separator, is rooted or
 * holds any ".." part.
 */
#include "store_path.h"

namespace nivo::shell {

Result<std::filesystem::path> resolve_store_path(const std::filesystem::path& data_folder, const std::string& path) {
  using R = Result<std::filesystem::path>;
  if (data_folder.empty() || !data_folder.is_absolute()) return R::failure("the application data folder is unknown");
  const std::filesystem::path relative(path);
  if (path.empty() || relative.filename().empty()) return R::failure("store path \"" + path + "\" names no file");
  if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
    return R::failure("store path \"" + path + "\" is absolute; only names inside the data folder are allowed");
  for (const auto& part : relative)
    if (part == "..")
      return R::failure("store path \"" + path +
                        "\" climbs out with \"..\"; only names inside the data folder are allowed");
  // With every ".." refused, normalising only folds "." parts and doubled separators, so
  // "./setting.json" and "setting.json" give one map key.
  return (data_folder / relative).lexically_normal();
}

}  // namespace nivo::shell
