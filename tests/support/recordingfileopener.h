#pragma once

#include "platform/fileopener.h"

#include <QStringList>

/** A file opener that records the files instead of opening a viewer. */
class RecordingFileOpener final : public FileOpener
{
public:
    bool result = true;
    QStringList opened;

    bool open(const QString &path) override
    {
        opened.append(path);
        return result;
    }
};
