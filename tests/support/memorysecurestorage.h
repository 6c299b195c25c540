#pragma once

#include "platform/securestorage.h"

#include <QMap>

/**
 * A SecureStorage in memory, for tests of the screens that use saved accounts
 * (the real keyring is tested on its own). `reachable = false` behaves like a
 * machine without a keyring.
 */
class MemorySecureStorage final : public SecureStorage
{
public:
    QMap<QString, QString> entries;
    bool reachable = true;
    int writes = 0;
    int reads = 0;

    QCoro::Task<ReadResult> read(QString key) override
    {
        ++reads;
        if (!reachable)
            co_return ReadResult{Status::Error, {}, QStringLiteral("no keyring")};
        if (!entries.contains(key))
            co_return ReadResult{Status::NotFound, {}, {}};
        co_return ReadResult{Status::Ok, entries.value(key), {}};
    }

    QCoro::Task<WriteResult> write(QString key, QString value) override
    {
        if (!reachable)
            co_return WriteResult{Status::Error, QStringLiteral("no keyring")};
        ++writes;
        entries.insert(key, value);
        co_return WriteResult{Status::Ok, {}};
    }

    QCoro::Task<WriteResult> remove(QString key) override
    {
        if (!reachable)
            co_return WriteResult{Status::Error, QStringLiteral("no keyring")};
        co_return WriteResult{entries.remove(key) ? Status::Ok : Status::NotFound, {}};
    }
};
