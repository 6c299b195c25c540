/*
 * Supplies the default behaviour for devices without a vibrator: success() does nothing.
 */
#include "haptics.h"

bool Haptics::hasVibrator() const
{
    return false;
}

void Haptics::success()
{
    if (!hasVibrator())
        return;
}
