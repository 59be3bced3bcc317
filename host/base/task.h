#pragma once
#include <functional>

namespace nivo {

// A piece of work handed to another thread or to later.
using Task = std::function<void()>;

}  // namespace nivo
