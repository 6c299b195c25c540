#pragma once

#include <cstddef>
#include <cstdint>

namespace httplib {
class Server;
}

namespace tavlo {

struct Settings;

/** Largest JSON body accepted (pictures come as multipart forms, limited by the image setting). */
inline constexpr std::size_t kMaxJsonBytes = 256 * 1024;
/** Longest text field of a JSON body unless a route says otherwise. */
inline constexpr std::size_t kMaxTextLength = 1024;

/**
 * Puts the server's connection limits on the HTTP server: body size, read
 * and write time-outs, keep-alive.
 */
void applyLimits(httplib::Server &http, const Settings &settings);

} // namespace tavlo
