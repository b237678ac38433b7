// The unsigned 16-bit word that every sensor value is; the same type as the link's Word.
#pragma once

#include <cstdint>

namespace varnek {

using Word = std::uint16_t;

}  // namespace varnek
