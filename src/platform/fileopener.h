#pragma once

#include <QString>

/** Opens a file in the platform's default application for its kind (a PDF viewer). */
class FileOpener
{
public:
    virtual ~FileOpener() = default;
    /** Hands `path` to the default application; false when nothing could open it. */
    virtual bool open(const QString &path);
};
