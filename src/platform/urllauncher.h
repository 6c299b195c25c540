#pragma once

#include <QUrl>

/** Opens links in the system's browser or the app that handles them. */
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    /** Whether the platform has something that can open `url`. */
    [[nodiscard]] virtual bool canLaunch(const QUrl &url) const;
    /** Opens `url` outside the application; false when that failed. */
    virtual bool launch(const QUrl &url);
};
