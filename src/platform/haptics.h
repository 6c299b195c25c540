#pragma once

/**
 * Vibration feedback. The desktop and counter-terminal platforms this
 * application runs on have no vibrator and no API to reach one: there every
 * call does nothing and `hasVibrator()` is false.
 */
class Haptics
{
public:
    virtual ~Haptics() = default;
    /** Whether the device can vibrate. */
    [[nodiscard]] virtual bool hasVibrator() const;
    /** The short "success" pattern, after a code was read. Nothing without a vibrator. */
    virtual void success();
};
