/*
 * Fetches product lists and turns each answer into a ProductBatch. The three searches differ in
 * the request and in the member that holds the list; batchOf does the decoding for all of them.
 * The expiry search needs the user's id first, so it makes its own request only after
 * UserService::me has answered.
 */
#include "searchproductservices.h"

#include "core/logging.h"
#include "core/urlencoding.h"
#include "productservice.h"
#include "userservice.h"

namespace {

// Either products or error is filled: a list that cannot be read returns early with products
// unset, while an empty list gives a set but empty ProductList.
ProductBatch batchOf(const ApiResponse &response, const char *key)
{
    ProductBatch batch;
    auto products = ProductService::productsOf(response, key, &batch.error);
    if (!products) {
        qCWarning(lcServices) << "product list not read:" << batch.error;
        return batch;
    }
    ProductList shared;
    shared.reserve(products->size());
    for (Product &product : *products)
        shared.append(std::make_shared<Product>(std::move(product)));
    batch.products = std::move(shared);
    return batch;
}

} // namespace

QCoro::Task<ProductBatch> SearchProductServices::allproduct(int page)
{
    const ApiResponse response = co_await ProductService(m_api).getProducts(page);
    co_return batchOf(response, "inventories");
}

QCoro::Task<ProductBatch> SearchProductServices::searchproduct(QString keyword)
{
    QueryParams query;
    query.append({QStringLiteral("keyword"), keyword});
    const ApiResponse response = co_await m_api.getRequest(QStringLiteral("/inventory/me"), query);
    co_return batchOf(response, "inventories");
}

QCoro::Task<ProductBatch> SearchProductServices::searchByExpiry(int days)
{
    const ApiResponse me = co_await UserService(m_api).me();
    const tavlo::Json &body = me.body;
    // Each test guards the next one, because a const JSON value must not be indexed with an absent
    // key.
    if (!me.isSuccess() || !body.is_object() || !body.contains("user") ||
        !body["user"].is_object() || !body["user"].contains("_id") ||
        !body["user"]["_id"].is_string()) {
        ProductBatch failed;
        failed.error = QStringLiteral("The shop could not be loaded");
        co_return failed;
    }
    const QString userId = QString::fromStdString(body["user"]["_id"].get<std::string>());
    // Both values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, an id encoded with "%2F" would have its "%2" taken for the second marker.
    const ApiResponse response = co_await m_api.getRequest(
        QStringLiteral("/inventory/%1/expiring/%2")
            .arg(tavlo::encodePathSegment(userId), QString::number(days)));
    co_return batchOf(response, "expiringItems");
}
