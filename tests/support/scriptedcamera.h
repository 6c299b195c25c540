#pragma once

#include "app/globalservices.h"
#include "app/navigator.h"
#include "core/locator.h"
#include "platform/camerascanner.h"
#include "platform/haptics.h"

#include <QCoroTask>

#include <stdexcept>

/** The camera, which cannot run here: gives a scripted code, or fails. */
class ScriptedCameraScanner final : public CameraScanner
{
public:
    QString code;
    bool fails = false;
    int calls = 0;
    /** Whether the blocking loader was up while the camera page was. */
    bool loaderWasOpen = false;

    QCoro::Task<QString> scanBarcode() override
    {
        ++calls;
        for (const auto &entry : locator().get<GlobalServices>().navigator()->entries())
            loaderWasOpen = loaderWasOpen || entry.routeName == QLatin1String("loader");
        if (fails)
            throw std::runtime_error("camera permission refused");
        // A copy: GCC 12 moves a member named in co_return, which would empty
        // `code` for the next scan.
        QString scanned = code;
        co_return scanned;
    }
};

/** A vibrator that counts its "success" patterns. */
class RecordingHaptics final : public Haptics
{
public:
    int successes = 0;
    [[nodiscard]] bool hasVibrator() const override { return true; }
    void success() override { ++successes; }
};
