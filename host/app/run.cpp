#include "run.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "assemble.h"
#include "config/context.h"
#include "shell/builder.h"
#include "shell/gtk/gtk_backend.h"
#include "updater.h"

namespace nivo::app {

namespace {

constexpr std::size_t kContextStack = std::size_t{8} << 20;  // 8 MiB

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

}  // namespace

void run(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], kReplaceBundleFlag) == 0) std::exit(replace_bundle_command(argv[2], argv[3]));
  shell::gtk::GtkBackend::Options backend_options;
  for (int i = 0; i < argc; ++i) backend_options.argv.emplace_back(argv[i]);
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) backend_options.automation = true;

  // The back end first: its constructor makes this thread the main thread,
  // and it outlives the application's state, which holds its tray and hot key.
  shell::gtk::GtkBackend backend(std::move(backend_options));
  shell::Builder builder;
  assemble(builder);

  const config::Context context = generate_context_on_own_thread();
  const shell::AppContext app_context = shell_context(context);
  if (Status ran = builder.run(app_context, backend); !ran.ok())
    shell::fatal("error while running nivo-timer: " + ran.error());
}

}  // namespace nivo::app
