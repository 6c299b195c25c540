#pragma once

#include "platform/sharesheet.h"

#include <QStringList>

/** A share sheet that records the files it was given instead of showing anything. */
class RecordingShareSheet final : public ShareSheet
{
public:
    QStringList shared;
    QStringList types;

    bool shareFile(const QString &path, const QString &mimeType) override
    {
        shared.append(path);
        types.append(mimeType);
        return true;
    }
};
