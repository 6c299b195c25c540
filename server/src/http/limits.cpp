#include "http/limits.h"

#include "core/settings.h"

#include <httplib.h>

namespace tavlo {

void applyLimits(httplib::Server &http, const Settings &settings)
{
    // A picture and the rest of its form; JSON bodies are checked against kMaxJsonBytes.
    http.set_payload_max_length(settings.maxImageBytes + 64 * 1024);
    http.set_keep_alive_max_count(1000);
    http.set_read_timeout(30, 0);
    http.set_write_timeout(30, 0);
}

} // namespace tavlo
