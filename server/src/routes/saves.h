#pragma once

#include "http/router.h"
#include "services/saveonce.h"

namespace tavlo {

/**
 * The save request of a call: its Idempotency-Key header (1 to 128 letters,
 * digits, '-', '_', '.' or ':'; a 400 otherwise) and its method and path.
 */
[[nodiscard]] SaveRequest saveRequest(const Call &call);

/** Sends a save's answer as it was made (or kept): status and body unchanged. */
void sendAnswer(Call &call, const Answer &answer);

} // namespace tavlo
