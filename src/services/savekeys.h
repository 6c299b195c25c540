#pragma once

#include "core/textforms.h"
#include "net/apiresponse.h"
#include "net/httpclient.h"

#include <QHash>
#include <QString>

#include <initializer_list>
#include <memory>

/**
 * The Idempotency-Key values one screen gives its save requests, so that a
 * save whose answer was lost can be sent again without storing the order twice.
 *
 * A key stands for one version of one save: asking again for the same
 * operation with the same content gives the same key (a retry, even after the
 * counts were read again and the number changed); any change of the content
 * gives a fresh key. The content is the request body less the members that
 * change between two attempts at the same order (the number, the time of
 * sending), which the caller names.
 *
 * A key whose save was answered with success is spent: the same content
 * saved again afterwards is another order (a second table ordering the same
 * tea) and gets a new key.
 *
 * One instance belongs to one screen (its page object or cubit) and is shared
 * with the services it calls through a `std::shared_ptr`; a save without one
 * gets a fresh key every time.
 */
class SaveKeys
{
public:
    /** The request header that carries the key. */
    static constexpr const char *kHeader = "Idempotency-Key";

    /**
     * The key for `operation` (method and path) with `body`, leaving out the
     * top-level members named in `varying` and, in each element of the list
     * member `lines`, the members named in `varyingInLines`.
     */
    QString keyFor(const QString &operation, const tavlo::Json &body,
                   std::initializer_list<const char *> varying = {}, const char *lines = nullptr,
                   std::initializer_list<const char *> varyingInLines = {});

    /** A fresh random key (a UUID without braces). */
    [[nodiscard]] static QString freshKey();

    /**
     * The header list of a save: the key from `keys` when given, a fresh one
     * otherwise.
     */
    static RequestHeaders headersFor(const std::shared_ptr<SaveKeys> &keys,
                                     const QString &operation, const tavlo::Json &body,
                                     std::initializer_list<const char *> varying = {},
                                     const char *lines = nullptr,
                                     std::initializer_list<const char *> varyingInLines = {});

    /**
     * After the answer of a save sent with `headers`: a successful save spends
     * its key. Failures keep it, so the next attempt is a retry.
     */
    static void settle(const std::shared_ptr<SaveKeys> &keys, const RequestHeaders &headers,
                       const ApiResponse &response);

private:
    /** Keys by operation and content digest: a version seen before keeps its key. */
    QHash<QByteArray, QString> m_keys;
};
