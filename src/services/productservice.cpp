/*
 * Sends the inventory requests and decodes their answers. Create and update both run their answer
 * through savedWithPicture, which judges the save, takes the product's id from the answer and then
 * posts the picture step for that id. The lookups return raw answers, which the static productOf
 * and productsOf can turn into products.
 */
#include "productservice.h"

#include "core/logging.h"
#include "core/urlencoding.h"
#include "models/fieldreader.h"

using tavlo::encodePathSegment;
using tavlo::Json;

QCoro::Task<ApiResponse> ProductService::getProducts(int page)
{
    return m_api.getRequest(QStringLiteral("/inventory/me"),
                            {{QStringLiteral("page"), QString::number(page)},
                             {QStringLiteral("limit"), QString::number(pageSize)}});
}

QCoro::Task<ApiResponse> ProductService::getProduct(QString id)
{
    return m_api.getRequest(QStringLiteral("/inventory/") + encodePathSegment(id));
}

QCoro::Task<ApiResponse> ProductService::getProductByBarcode(QString code)
{
    return m_api.getRequest(QStringLiteral("/inventory/barcode/") + encodePathSegment(code));
}

QCoro::Task<ProductSave> ProductService::createProduct(ProductFormInput form)
{
    ApiResponse response =
        co_await m_api.postRequest(QStringLiteral("/inventory/new"), form.toMap());
    co_return co_await savedWithPicture(std::move(response));
}

QCoro::Task<ProductSave> ProductService::updateProduct(ProductFormInput form)
{
    ApiResponse response = co_await m_api.putRequest(
        QStringLiteral("/update/inventory/") + encodePathSegment(form.id.value_or(QString())),
        form.toMap());
    co_return co_await savedWithPicture(std::move(response));
}

// The save is judged first and the picture result touches only pictureMissing, so a failed upload
// leaves saved true. A failed save skips the picture step and returns with no id.
QCoro::Task<ProductSave> ProductService::savedWithPicture(ApiResponse response)
{
    ProductSave result;
    result.saved = !response.failed() && response.status() <= 300;
    if (result.saved) {
        const Json &body = response.body;
        // Each level is tested before it is read, because indexing a missing key or calling get
        // for the wrong type would fail. An answer without a text id still counts as saved.
        if (body.is_object() && body.contains("inventory") && body["inventory"].is_object() &&
            body["inventory"].contains("_id") && body["inventory"]["_id"].is_string())
            result.id = QString::fromStdString(body["inventory"]["_id"].get<std::string>());
        if (!result.id) {
            qCWarning(lcServices) << "product saved, but the answer names no id: no picture step";
            result.pictureMissing = true;
        } else {
            // This client sends no picture: the step carries only the id.
            const ApiResponse picture = co_await uploadImage(FormData(), *result.id);
            result.pictureMissing = !picture.isSuccess();
        }
    }
    // Moved only after the id was read, since body above refers into response.
    result.response = std::move(response);
    co_return result;
}

QCoro::Task<ApiResponse> ProductService::deleteProduct(Product product)
{
    return m_api.deleteRequest(QStringLiteral("/del/inventory/") +
                               encodePathSegment(product._id.value_or(QString())));
}

QCoro::Task<ApiResponse> ProductService::uploadImage(FormData form, QString inventoryId)
{
    // The form is this function's own copy, so the added field does not reach a form the caller
    // keeps. The JSON body is left out of the request because the form is the payload.
    form.addField(QStringLiteral("inventoryId"), inventoryId);
    return m_api.postRequest(QStringLiteral("/inventory/image"), std::nullopt, std::move(form));
}

std::optional<Product> ProductService::productOf(const ApiResponse &response, QString *error)
{
    if (!response.isSuccess()) {
        tavlo::setError(error, response.errorText);
        return std::nullopt;
    }
    const Json &body = response.body;
    if (!body.is_object() || !body.contains("inventory") || !body["inventory"].is_object()) {
        tavlo::setError(error, QStringLiteral("no \"inventory\" in the answer"));
        return std::nullopt;
    }
    return Product::fromMap(body["inventory"], error);
}

std::optional<QList<Product>> ProductService::productsOf(const ApiResponse &response,
                                                         const char *key, QString *error)
{
    if (!response.isSuccess()) {
        tavlo::setError(error, response.errorText);
        return std::nullopt;
    }
    QList<Product> products;
    const Json &body = response.body;
    if (!body.is_object()) {
        tavlo::setError(error, QStringLiteral("the answer is not an object"));
        return std::nullopt;
    }
    // A value of another type is an error and not an empty list: {} gives no products, while
    // {"inventories": 5} fails.
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return products;
    if (!it->is_array()) {
        tavlo::setError(error, QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
        return std::nullopt;
    }
    products.reserve(static_cast<qsizetype>(it->size()));
    // Counted by index so the message can name the place: a bad fourth product under "inventories"
    // reads "inventories[3]: " followed by the reason. The reason is inserted last, so a "%1"
    // inside it stays plain text.
    for (std::size_t i = 0; i < it->size(); ++i) {
        QString why;
        auto product = Product::fromMap((*it)[i], &why);
        if (!product) {
            tavlo::setError(error,
                            QStringLiteral("%1[%2]: %3").arg(QLatin1String(key)).arg(i).arg(why));
            return std::nullopt;
        }
        products.append(std::move(*product));
    }
    return products;
}
