#pragma once

// Test reports name the station's messages rather than dump their bytes.

#include "station/xpressnet/messages.h"

#include <ostream>
#include <type_traits>
#include <variant>

namespace station::xpressnet {

template <typename T, typename Variant> struct IsAlternative : std::false_type
{};
template <typename T, typename... Alternatives>
struct IsAlternative<T, std::variant<Alternatives...>> : std::bool_constant<(std::is_same_v<T, Alternatives> || ...)>
{};

template <typename T>
requires IsAlternative<T, Message>::value void PrintTo(const T& message, std::ostream* out)
{
    *out << describe(message);
}

} // namespace station::xpressnet
