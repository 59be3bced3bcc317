// Figures for outside input built to hurt, through the program's own
// readers: the settings file as the store opens it at start, the release
// server's answer as the update check reads it, and a page message as the
// bridge hands it to the assembled command table. Each attack runs in a
// child process of its own, so its time and the peak memory it adds over
// its input are its alone; a crash is reported, not suffered. With
// --before, the plain ordered-JSON parse and one copy (the way these inputs
// were read before the limits) are timed beside it, cut off at 60 s.
// Then: saves killed mid-write, and the temporaries left before and after
// the next start's sweep.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/assemble.h"
#include "base/hostile_json.h"
#include "base/outside_json.h"
#include "config/context.h"
#include "config/window_config.h"
#include "shell/builder.h"
#include "shell/manual_runtime.h"
#include "shell/services/store/atomic_file.h"
#include "shell/services/store/store.h"
#include "shell/services/updater/manifest.h"

namespace {

using namespace nivo;
using Clock = std::chrono::steady_clock;

double peak_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// The kernel's peak resident size starts again from the current size.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Runs `work` in a child; it writes one line of outcome into the pipe.
std::string in_child(const std::function<std::string()>& work, unsigned limit_s) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    alarm(limit_s);
    const std::string line = work();
    (void)!write(fds[1], line.data(), line.size());
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
    return "still running after " + std::to_string(limit_s) + " s";
  if (WIFSIGNALED(status)) return std::string("crashed: ") + strsignal(WTERMSIG(status));
  return out;
}

std::string measured(const std::function<std::string()>& read) {
  reset_peak();
  const double before = peak_mib();
  const auto start = Clock::now();
  const std::string outcome = read();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  char line[512];
  std::snprintf(line, sizeof line, "%9.1f ms  peak +%6.1f MiB  %s", ms, peak_mib() - before,
                outcome.substr(0, 70).c_str());
  return line;
}

std::string settings_file(const std::string& text) {
  const auto folder = std::filesystem::temp_directory_path() / ("nivo-hostile-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto path = folder / "setting.json";
  std::ofstream(path, std::ios::binary) << text;
  auto core = std::make_shared<shell::AppCore>();
  core->runtime = std::make_shared<shell::ManualRuntime>();
  shell::AppHandle app(core);
  shell::StoreOptions options;
  options.defaults = Json{{"theme", "system"}, {"nickname", ""}};
  std::string outcome = measured([&] {
    auto store = shell::Store::open(path, options, app);
    return "theme " + store->get("theme")->dump() + ", nickname " + store->get("nickname")->dump();
  });
  std::filesystem::remove_all(folder);
  return outcome;
}

std::string manifest(const std::string& text) {
  return measured([&] {
    Result<Json> json = shell::updater::read_manifest_json(text);
    if (!json.ok()) return "refused: " + json.error();
    auto release = shell::updater::parse_manifest(json.value(), "linux-x86_64");
    return release.ok() ? "release " + release.value().version_text : "refused: " + release.error();
  });
}

std::string page_message(const std::string& text) {
  auto runtime = std::make_shared<shell::ManualRuntime>();
  shell::Builder builder{runtime};
  config::Context context = config::generate_context();
  shell::AppContext app_context = app::shell_context(context);
  app::assemble(builder);
  shell::AppHooks hooks = builder.build(app_context);
  return measured([&] {
    std::string reply;
    hooks.on_page_message(config::kMainWindow, text, std::nullopt, [&](std::string r) { reply = std::move(r); });
    runtime->run_ready();
    return "reply " + reply;
  });
}

std::string before(const std::string& text) {
  return measured([&] {
    const Json parsed = Json::parse(text, nullptr, false);
    const Json copy = parsed;  // NOLINT(performance-unnecessary-copy-initialization): the copy is what is measured
    return parsed.is_discarded() ? std::string("refused") : "read, " + std::to_string(copy.size()) + " members";
  });
}

void killed_saves(int kills) {
  const auto folder = std::filesystem::temp_directory_path() / ("nivo-kills-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto path = folder / "setting.json";
  const std::string content = "{\n  \"pad\": \"" + std::string(std::size_t{64} * 1024, 'a') + "\"\n}";
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> delay_us(0, 3000);
  for (int i = 0; i < kills; ++i) {
    const pid_t child = fork();
    if (child == 0)
      for (;;) (void)shell::replace_file_atomically(path, content);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  auto temporaries = [&] {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      n += entry.path().filename() != "setting.json";
    return n;
  };
  const int left = temporaries();
  shell::remove_stale_temporaries(path);
  std::printf("%d saves killed mid-write: %d temporaries left, %d after the next start's sweep\n", kills, left,
              temporaries());
  std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  const bool with_before = argc > 1 && std::string(argv[1]) == "--before";
  struct Source {
    const char* name;
    std::string honest;
    std::function<std::string(const std::string&)> read;
  };
  const Source sources[] = {
      {"setting.json", R"("theme":"dark")", settings_file},
      {"manifest", R"("version":"9.0.0","url":"https://a/x.tar.gz","signature":"SIG")", manifest},
      {"page message", R"("id":7,"cmd":"greet","args":{"name":"Ada"})", page_message},
  };
  for (const Source& source : sources) {
    auto attacks = hostile::attacks(source.honest, 50 * kMiB);
    attacks.push_back({"members_60k", hostile::many_members(source.honest, 60'000)});
    for (const hostile::Attack& attack : attacks) {
      const std::string now = in_child([&] { return source.read(attack.text); }, 60);
      std::printf("%-13s %-17s %10zu bytes  now:    %s\n", source.name, attack.name.c_str(), attack.text.size(),
                  now.c_str());
      if (with_before)
        std::printf("%-13s %-17s %10s        before: %s\n", "", "", "",
                    in_child([&] { return before(attack.text); }, 60).c_str());
      std::fflush(stdout);
    }
  }
  killed_saves(200);
  return 0;
}
