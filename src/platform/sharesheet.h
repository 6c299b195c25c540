#pragma once

#include <QString>

/**
 * Hands a finished file to the user: the share sheet on a phone or tablet; on
 * a desktop the file manager opened at the file's folder.
 */
class ShareSheet
{
public:
    virtual ~ShareSheet() = default;
    /** Shares `path` (of `mimeType`, "" when unknown); false when nothing could take it. */
    virtual bool shareFile(const QString &path, const QString &mimeType);
};
