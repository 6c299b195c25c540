#pragma once

#include "models/product.h"
#include "net/apiv1service.h"

#include <QCoroTask>
#include <QString>

#include <optional>

/** The products of one list request, or why there are none. */
struct ProductBatch
{
    /** Nothing when the request failed or the answer did not decode. */
    std::optional<ProductList> products;
    QString error;
};

/**
 * The product list's read requests: a page of the inventory, a keyword search
 * and the products expiring within some days. Failed requests have already been
 * shown by the backend client; the batch then only says why.
 */
class SearchProductServices
{
public:
    SearchProductServices() = default;
    explicit SearchProductServices(ApiV1Service api) : m_api(api) {}

    /** GET "/inventory/me?page={page}&limit=20", products under "inventories". */
    QCoro::Task<ProductBatch> allproduct(int page);
    /** GET "/inventory/me?keyword={keyword}" (URL-encoded), products under "inventories". */
    QCoro::Task<ProductBatch> searchproduct(QString keyword);
    /**
     * The current user (for the shop's id), then GET "/inventory/{userId}/expiring/{days}";
     * products under "expiringItems", none when the key is absent or null.
     */
    QCoro::Task<ProductBatch> searchByExpiry(int days);

private:
    ApiV1Service m_api;
};
