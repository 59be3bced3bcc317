#pragma once
// How commands name the host's resources: by a numeric id in one of their
// arguments, refused with one text when it names nothing of the kind asked.
#include <cstdint>
#include <memory>
#include <string>

#include "dispatch.h"
#include "resources.h"

namespace nivo::shell {

inline Error invalid_rid_text(std::uint64_t rid) { return "resource id " + std::to_string(rid) + " is invalid"; }

// The resource of type T named by argument `key`; CommandError otherwise.
template <class T>
std::shared_ptr<T> resource_arg(const Invocation& call, const std::string& key) {
  const auto rid = arg<std::uint64_t>(call, key);
  auto table = managed<ResourceTable>(call, "resources");
  auto value = rid <= UINT32_MAX ? table->get<T>(ResourceTable::Rid(rid)) : nullptr;
  if (!value) throw CommandError(invalid_rid_text(rid));
  return value;
}

}  // namespace nivo::shell
