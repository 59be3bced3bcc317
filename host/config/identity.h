#pragma once
namespace nivo::config {

inline constexpr const char* kProductName = "nivo-timer";
inline constexpr const char* kVersion = "0.1.15";
inline constexpr const char* kIdentifier = "com.quillon.nivo-timer";

}  // namespace nivo::config
