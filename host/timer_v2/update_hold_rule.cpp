/*
 * Parses both payloads with exceptions off and lets the newer update replace the older only when
 * both are running objects whose unsigned totalMinutes are equal; text that fails to parse fails
 * the object check.
 */
#include "update_hold_rule.h"

#include "base/json.h"

namespace nivo::timer_v2 {
namespace {

bool running(const Json& snapshot) {
  return snapshot.is_object() && snapshot.value("status", Json()) == "running" &&
         snapshot.value("totalMinutes", Json()).is_number_unsigned();
}

}  // namespace

bool update_may_replace(const std::string& previous, const std::string& next) {
  const Json before = Json::parse(previous, nullptr, false);
  const Json after = Json::parse(next, nullptr, false);
  return running(before) && running(after) && before.at("totalMinutes") == after.at("totalMinutes");
}

}  // namespace nivo::timer_v2
