#pragma once

#include "apiresponse.h"

#include <QNetworkRequest>

class QNetworkReply;

/**
 * A link of the client's interceptor chain. Requests pass the links in order
 * before they are sent; answers pass them in order when they arrive: successes
 * through onResponse, failures through onError.
 */
class Interceptor
{
public:
    virtual ~Interceptor() = default;
    virtual void onRequest(QNetworkRequest &request) { Q_UNUSED(request) }
    virtual void onResponse(const QNetworkReply &reply, ApiResponse &response)
    {
        Q_UNUSED(reply)
        Q_UNUSED(response)
    }
    /** `reply` is null for a failure that produced no answer at all. */
    virtual void onError(const QNetworkReply *reply, ApiResponse &response)
    {
        Q_UNUSED(reply)
        Q_UNUSED(response)
    }
};
