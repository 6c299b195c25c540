#pragma once

#include <cstddef>
#include <cstdint>

namespace httplib {
class Server;
}

namespace tavlo {

struct ConnectionLimits;
struct Settings;

/** Largest JSON body accepted (pictures come as multipart forms, limited by the image setting). */
inline constexpr std::size_t kMaxJsonBytes = 256 * 1024;
/** Arrays and objects nested deeper than this in a body are refused (every form is shallow). */
inline constexpr std::size_t kMaxJsonDepth = 32;
/** Longest text field of a JSON body unless a route says otherwise. */
inline constexpr std::size_t kMaxTextLength = 1024;

/** The limits each connection is served under (see ConnectionGuard). */
[[nodiscard]] ConnectionLimits connectionLimits(const Settings &settings);

/** Puts the limits the library applies itself on the HTTP server: the body size. */
void applyLimits(httplib::Server &http, const Settings &settings);

} // namespace tavlo
