#pragma once
// One JSON type for the whole host. Key order is part of several contracts
// (the timer snapshot above all), so objects keep their insertion order.
#include <nlohmann/json.hpp>

namespace nivo {
using Json = nlohmann::ordered_json;
}
