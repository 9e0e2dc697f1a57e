#pragma once
#include <cstdint>

namespace fixture {
using Byte = std::uint8_t;
}
