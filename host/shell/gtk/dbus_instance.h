#pragma once
// One instance per session on Linux: the application id as a well-known
// name on the D-Bus session bus, with a small object beside it through
// which later launches reach the running instance.
#include <gio/gio.h>

#include <string>

#include "shell/platform/session_instance.h"

namespace nivo::shell::gtk {

class DbusSessionInstance final : public SessionInstance {
 public:
  DbusSessionInstance() = default;
  ~DbusSessionInstance() override;
  DbusSessionInstance(const DbusSessionInstance&) = delete;
  DbusSessionInstance& operator=(const DbusSessionInstance&) = delete;

  Result<bool> claim(const std::string& app_id, InstanceHandler handler) override;
  Status send(const std::string& app_id, InstanceRequest request) override;

 private:
  Status connect();
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                        GDBusMethodInvocation* invocation, gpointer self);

  GDBusConnection* bus_ = nullptr;  // owned
  guint object_id_ = 0;
  InstanceHandler handler_;
};

}  // namespace nivo::shell::gtk
