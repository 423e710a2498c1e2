// Whether the tests and the programs they run are built with AddressSanitizer, whose quarantine
// and shadow memory make a program's peak memory no measure of its own.
#pragma once

namespace labeldesk {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

}  // namespace labeldesk
