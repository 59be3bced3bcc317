#pragma once
// "updater": asks the release endpoint for a newer version, downloads its
// archive with progress over a channel, checks the minisign signature and
// replaces the installed bundle. Closing the update's rid while its archive
// downloads cancels the download.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/task.h"
#include "bundle.h"
#include "http.h"
#include "install_target.h"
#include "shell/service.h"

namespace nivo::shell::updater {

inline constexpr const char* kNoEndpointsError = "Updater does not have any endpoints set.";
inline constexpr const char* kInsecureEndpointError =
    "The configured updater endpoint must use a secure protocol like `https`.";
inline constexpr const char* kNoReleaseError = "Could not fetch a valid release JSON from the remote";

// Far above any honest bundle; what an endless body can cost. The manifest's
// body is held to what its reader takes, kManifestLimits.
inline constexpr std::uint64_t kMaxArchiveBytes = std::uint64_t{256} << 20;

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // Base64 of the minisign public-key file
  std::string current_version;
  // The names this build's releases go by: endpoint placeholders and the
  // manifest's platform key "<os>-<arch>".
  std::string os{target_os()};
  std::string arch{kTargetArch};
  bool dangerous_insecure_transport = false;
  std::string ca_file;  // empty: the system's certificate store
  std::string user_agent = "nivo-timer-updater";
  std::filesystem::path executable;  // the running program
  std::filesystem::path temp_dir = std::filesystem::temp_directory_path();
  // The privileged bundle replacement: this program with these arguments
  // (then the unpacked folder and the bundle), run by `run_privileged`.
  std::vector<std::string> privileged_replace;
  RunPrivileged run_privileged = run_as_administrator;
  HttpGet http = http_get;
  StallLimit stall;
  // The least time between two progress events; pieces in between are summed.
  std::chrono::milliseconds progress_interval{100};
  MovePath move = move_path;
  // Where network and disk work runs: off the runtime, so a long download
  // never holds up the countdown's ticks. Empty: the service's own worker
  // thread. Tests run it in place.
  std::function<void(Task)> run_blocking;
};

class UpdaterService final : public Service {
 public:
  explicit UpdaterService(UpdaterSettings settings);
  ~UpdaterService() override;
  UpdaterService(const UpdaterService&) = delete;
  UpdaterService& operator=(const UpdaterService&) = delete;
  std::string name() const override { return "updater"; }
  void register_commands(CommandTable& table) override;
  // Ends transfers at once, drops work not yet begun, and waits for an
  // install under way to finish (or roll back), so quitting never leaves a
  // half-replaced bundle.
  void on_exit() override;

 private:
  struct Worker;
  std::shared_ptr<Worker> worker_;
  std::shared_ptr<const UpdaterSettings> settings_;
};

// The address of an endpoint with its placeholders filled in.
std::string endpoint_address(const std::string& endpoint, const std::string& version, const std::string& os,
                             const std::string& arch);

}  // namespace nivo::shell::updater
