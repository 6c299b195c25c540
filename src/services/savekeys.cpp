/*
 * Hands out idempotency keys and retires them. keyFor digests the operation and the stable part of
 * the body and looks the digest up in m_keys, headersFor wraps the key in a header list, and
 * settle removes it after a success. The same header list must therefore reach both the request
 * and settle.
 */
#include "savekeys.h"

#include <QCryptographicHash>
#include <QUuid>

QString SaveKeys::freshKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString SaveKeys::keyFor(const QString &operation, const tavlo::Json &body,
                         std::initializer_list<const char *> varying, const char *lines,
                         std::initializer_list<const char *> varyingInLines)
{
    // Members are erased from a copy, so the body that is sent keeps its number and time.
    tavlo::Json content = body;
    if (content.is_object()) {
        for (const char *key : varying)
            content.erase(key);
        if (lines && content.contains(lines) && content[lines].is_array()) {
            for (auto &line : content[lines]) {
                if (!line.is_object())
                    continue;
                for (const char *key : varyingInLines)
                    line.erase(key);
            }
        }
    }
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(operation.toUtf8());
    // The separator keeps the operation and the content apart in the digest.
    digest.addData(QByteArrayView("\n"));
    digest.addData(QByteArray::fromStdString(content.dump()));
    const QByteArray id = digest.result();
    auto it = m_keys.find(id);
    if (it == m_keys.end())
        it = m_keys.insert(id, freshKey());
    return it.value();
}

RequestHeaders SaveKeys::headersFor(const std::shared_ptr<SaveKeys> &keys, const QString &operation,
                                    const tavlo::Json &body,
                                    std::initializer_list<const char *> varying, const char *lines,
                                    std::initializer_list<const char *> varyingInLines)
{
    const QString key =
        keys ? keys->keyFor(operation, body, varying, lines, varyingInLines) : freshKey();
    return {{QByteArray(kHeader), key.toLatin1()}};
}

void SaveKeys::settle(const std::shared_ptr<SaveKeys> &keys, const RequestHeaders &headers,
                      const ApiResponse &response)
{
    // Without a SaveKeys the key was never stored, so there is nothing to remove.
    if (!keys || !response.isSuccess())
        return;
    for (const auto &[name, value] : headers) {
        if (name != kHeader)
            continue;
        const QString spent = QString::fromLatin1(value);
        // The map is indexed by digest but only the key is known here, so entries are compared by
        // value; erase returns the next valid iterator.
        for (auto it = keys->m_keys.begin(); it != keys->m_keys.end();)
            it = it.value() == spent ? keys->m_keys.erase(it) : std::next(it);
    }
}
