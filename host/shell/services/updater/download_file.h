#pragma once
// The update archive on its way in: a file of its own, written piece by
// piece so a large archive never sits in memory, and removed with this
// object.
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace nivo::shell::updater {

class DownloadFile {
 public:
  // A new file in the first of `folders` that takes one.
  static Result<std::unique_ptr<DownloadFile>> create(const std::vector<std::filesystem::path>& folders);
  ~DownloadFile();
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  Status append(std::string_view piece);
  // The whole file, read-only; valid while this object lives. Call once
  // every piece is in.
  Result<std::string_view> contents();
  const std::filesystem::path& path() const { return path_; }

 private:
  DownloadFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::filesystem::path path_;
  int fd_ = -1;
  void* map_ = nullptr;
  std::size_t map_size_ = 0;
};

}  // namespace nivo::shell::updater
