#include "run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "assemble.h"
#include "base/log.h"
#include "base/os.h"
#include "config/context.h"
#include "instance/single_instance.h"
#include "shell/builder.h"
#include "shell/platform/make_backend.h"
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
        os::name_this_thread("gen-context");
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
  shell::BackendOptions backend_options;
  for (int i = 0; i < argc; ++i) backend_options.argv.emplace_back(argv[i]);
  const LaunchArguments launch =
      parse_launch_arguments(std::vector<std::string>(backend_options.argv.begin() + 1, backend_options.argv.end()));
  backend_options.automation = launch.automation;

  // The back end first: its constructor makes this thread the main thread,
  // and it outlives the application's state, which holds its tray and hot key.
  const std::unique_ptr<shell::Backend> backend = shell::make_backend(std::move(backend_options));

  // Before anything is built, so a launch that only hands over stays quick.
  // Requests are served only once the loop runs, by when the slot is set.
  // Held weakly: the back end, which keeps the handler, outlives the application.
  auto app = std::make_shared<std::optional<shell::WeakAppHandle>>();
  const LaunchOutcome outcome =
      claim_or_hand_over(backend->platform().session_instance(), launch, [app](shell::InstanceRequest request) {
        if (!*app) return;
        if (auto live = (*app)->lock()) on_instance_request(*live, request);
      });
  if (!outcome.log_line.empty()) log_line(outcome.log_line);
  if (!outcome.run_here) std::exit(outcome.exit_code);

  shell::Builder builder;
  *app = shell::WeakAppHandle(builder.handle());
  assemble(builder);

  const config::Context context = generate_context_on_own_thread();
  const shell::AppContext app_context = shell_context(context);
  if (Status ran = builder.run(app_context, *backend); !ran.ok())
    shell::fatal("error while running nivo-timer: " + ran.error());
}

}  // namespace nivo::app
