#include "http/limits.h"

#include "core/settings.h"
#include "http/connectionguard.h"

#include <httplib.h>

namespace tavlo {

ConnectionLimits connectionLimits(const Settings &settings)
{
    ConnectionLimits limits;
    limits.headTimeout = std::chrono::milliseconds(settings.headTimeoutMs);
    limits.perAddress = settings.connectionsPerAddress();
    limits.trustedProxies = settings.trustedProxies;
    return limits;
}

void applyLimits(httplib::Server &http, const Settings &settings)
{
    // A picture and the rest of its form; JSON bodies are checked against kMaxJsonBytes.
    http.set_payload_max_length(settings.maxImageBytes + 64 * 1024);
}

} // namespace tavlo
