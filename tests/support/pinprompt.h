#pragma once

#include "app/navigator.h"
#include "fakebackend.h"
#include "pages/pinvalidation.h"

#include <QObject>
#include <QString>
#include <QTimer>

/**
 * Scripts the PIN lock for a test: "/pinstatus" answers `locked`, the PIN is
 * 246810, and every prompt that opens gets `answer`: "right", "wrong" (another
 * PIN) or "close" (the prompt closed without a PIN). The prompts are answered
 * for as long as `context` lives.
 */
inline void answerPinPrompts(FakeBackend &backend, Navigator &navigator, QObject *context,
                             bool locked, const QString &answer)
{
    backend.on("GET", "/api/v1/pinstatus",
               FakeBackend::Reply::text(200, locked ? "true" : "false", "application/json"));
    backend.onHandler("POST", "/api/v1/verifypin", [](const FakeBackend::Request &request) {
        return FakeBackend::Reply::json(200, {{"success", request.json()["pin"] == 246810}});
    });
    QObject::connect(&navigator, &Navigator::sheetRequested, context, [answer, context] {
        QTimer::singleShot(0, context, [answer] {
            auto *prompt = new PinValidation;
            if (answer == QLatin1String("close"))
                prompt->close();
            else
                prompt->verify(answer == QLatin1String("right") ? QStringLiteral("246810")
                                                                : QStringLiteral("135791"));
            QObject::connect(prompt, &PinValidation::busyChanged, prompt, &QObject::deleteLater);
        });
    });
}
