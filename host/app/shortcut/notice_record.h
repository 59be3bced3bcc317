#pragma once
// Which reason for running without the hot key the desktop's notification
// told the user last, kept in a small file of the program's data folder:
// the notification then comes once per reason instead of at every start
// (standard error still says it at every start).
#include <filesystem>
#include <string>

#include "base/error.h"

namespace nivo::app {

class NoticeRecord {
 public:
  // `file` may be empty (no data folder): then nothing is ever on record.
  explicit NoticeRecord(std::filesystem::path file) : file_(std::move(file)) {}

  // True when `reason` is the one told last. A missing, unreadable or
  // corrupt record holds nothing, so the reason is told again.
  bool told(const std::string& reason) const;
  // Puts `reason` on record. A failure is for a log line: the record is a
  // courtesy, and start-up never waits on it.
  Status remember(const std::string& reason) const;
  // The key is bound after all: a later loss is news again.
  void forget() const;

 private:
  std::filesystem::path file_;
};

// The record's place in the program's data folder.
std::filesystem::path notice_record_file(const std::filesystem::path& data_folder);

}  // namespace nivo::app
