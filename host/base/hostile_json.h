#pragma once
// JSON texts built to hurt a reader, shared by the tests of every source
// that reads outside JSON (the settings file, the release manifest, page
// messages). Each wraps its attack in an otherwise honest object.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace nivo::hostile {

// Far above what a linear reader needs on the slowest (sanitizer) build, far
// below what the attacks cost a quadratic or unbounded one (minutes).
inline constexpr auto kBoundedTime = std::chrono::seconds(20);

template <class F>
std::chrono::steady_clock::duration timed(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::steady_clock::now() - start;
}

struct Attack {
  std::string name;
  std::string text;
};

// `{<honest>, "x": [[[…]]]}` nested `depth` arrays deep.
inline std::string deeply_nested(const std::string& honest, std::size_t depth) {
  return "{" + honest + ",\"x\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// `{<honest>, "k0": 0, "k1": 1, …}` with `count` extra members.
inline std::string many_members(const std::string& honest, std::size_t count) {
  std::string text = "{" + honest;
  for (std::size_t i = 0; i < count; ++i) text += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
  return text + "}";
}

// `{<honest>, "pad": "aaa…"}` of at least `bytes` bytes.
inline std::string oversized(const std::string& honest, std::size_t bytes) {
  return "{" + honest + ",\"pad\":\"" + std::string(bytes, 'a') + "\"}";
}

// The five attacks every source must survive; `honest` holds the members a
// real input of that source would have.
inline std::vector<Attack> attacks(const std::string& honest, std::size_t over_limit) {
  return {
      {"nested_100k_deep", deeply_nested(honest, 100'000)},
      {"members_100k", many_members(honest, 100'000)},
      {"over_size", oversized(honest, over_limit)},
      {"lone_surrogate", "{" + honest + ",\"nickname\":\"Ada \\ud83d\"}"},
      {"invalid_utf8", "{" + honest + ",\"nickname\":\"Ada \xff\"}"},
  };
}

}  // namespace nivo::hostile
