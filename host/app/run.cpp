#include "run.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "close_rule.h"
#include "commands.h"
#include "config/context.h"
#include "setup.h"
#include "shell/builder.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/services/opener/opener_service.h"
#include "shell/services/process/process_service.h"
#include "timer_v2/timer_v2_state.h"

namespace nivo::app {

namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// Builds the context on a thread of its own with an 8 MiB stack and waits
// for it: the generated tables are large, and the main thread's stack is
// not ours to size.
config::Context generate_context_on_own_thread() {
  struct Job {
    std::optional<config::Context> context;
    std::string failure;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  const int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        auto* job = static_cast<Job*>(p);
        pthread_setname_np(pthread_self(), "gen-context");
        try {
          job->context = config::generate_context();
        } catch (const std::exception& e) {
          job->failure = e.what();
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) shell::fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  if (!job.context) shell::fatal("the generated context failed during creation: " + job.failure);
  return std::move(*job.context);
}

shell::AppContext shell_context(const config::Context& c) {
  shell::AppContext s;
  s.product_name = c.product_name;
  s.version = c.version;
  s.identifier = c.identifier;
  s.windows = {c.main_window};
  s.default_window_icon = c.default_window_icon;
  s.asset = [files = c.page_files](std::string_view path) -> std::optional<shell::Asset> {
    auto served = config::lookup_page_file(files, path);
    if (!served) return std::nullopt;
    return shell::Asset{std::move(served->content_type), std::move(served->body)};
  };
  s.allowed = [table = c.permissions](std::string_view key, std::string_view window) {
    return table.allows(key, window);
  };
  return s;
}

}  // namespace

void run(int argc, char** argv) {
  shell::gtk::GtkBackend::Options backend_options;
  for (int i = 0; i < argc; ++i) backend_options.argv.emplace_back(argv[i]);
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) backend_options.automation = true;

  shell::Builder builder;
  builder.service(std::make_unique<shell::ProcessService>());
  builder.manage(std::make_shared<timer_v2::TimerV2State>());
  builder.setup(setup);
  // The opener's scope is the permission table's; it is built into the
  // program, so reading it here does not wait for the context.
  builder.service(std::make_unique<shell::OpenerService>(
      [table = config::builtin_permissions()](const std::string& url) { return table.url_in_opener_scope(url); }));
  builder.on_window_event(on_window_event);
  builder.invoke_handler(command_table());

  const config::Context context = generate_context_on_own_thread();
  const shell::AppContext app_context = shell_context(context);

  shell::gtk::GtkBackend backend(std::move(backend_options));
  if (Status failed = builder.run(app_context, backend))
    shell::fatal("error while running nivo-timer: " + *failed);
}

}  // namespace nivo::app
