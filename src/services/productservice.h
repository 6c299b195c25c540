#pragma once

#include "models/product.h"
#include "models/productforminput.h"
#include "net/apiv1service.h"
#include "net/formdata.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

/**
 * The outcome of a create or update. `response` is the answer to the save
 * itself. A product the backend stored is `saved` even when the picture step
 * after it failed (`pictureMissing`): reporting that as a failed save would
 * make the user create the product a second time.
 */
struct ProductSave
{
    ApiResponse response;
    /** The backend stored the product (a 2xx answer to the create or update). */
    bool saved = false;
    /** Saved, but the picture step did not complete (no id in the answer, or the upload failed). */
    bool pictureMissing = false;
    /** The stored product's "_id", when the answer carried it. */
    std::optional<QString> id;
};

/**
 * The backend's inventory: pages of the shop's products, one product by id or
 * by barcode, create, update, delete and the picture upload. Stateless; every
 * value put into a path is encoded as one path segment.
 */
class ProductService
{
public:
    /** Products per page of the inventory list. */
    static constexpr int pageSize = 20;

    ProductService() = default;
    explicit ProductService(ApiV1Service api) : m_api(api) {}

    /** GET "/inventory/me?page={page}&limit=20"; the products are under "inventories". */
    QCoro::Task<ApiResponse> getProducts(int page);
    /** GET "/inventory/{id}"; the product is under "inventory". */
    QCoro::Task<ApiResponse> getProduct(QString id);
    /** GET "/inventory/barcode/{code}"; the product is under "inventory". */
    QCoro::Task<ApiResponse> getProductByBarcode(QString code);
    /** POST "/inventory/new" with the form's body, then the picture step. */
    QCoro::Task<ProductSave> createProduct(ProductFormInput form);
    /** PUT "/update/inventory/{id}" with the form's body, then the picture step. */
    QCoro::Task<ProductSave> updateProduct(ProductFormInput form);
    /** DELETE "/del/inventory/{_id}". */
    QCoro::Task<ApiResponse> deleteProduct(Product product);
    /** Adds the text field "inventoryId" to `form` and POSTs it to "/inventory/image". */
    QCoro::Task<ApiResponse> uploadImage(FormData form, QString inventoryId);

    /** The product under "inventory" of a successful answer; nothing (and why) otherwise. */
    [[nodiscard]] static std::optional<Product> productOf(const ApiResponse &response,
                                                          QString *error = nullptr);
    /**
     * The products under `key` ("inventories", "expiringItems") of a successful
     * answer. A missing or null key is an empty list; a product that does not
     * decode fails the whole list (and says which one).
     */
    [[nodiscard]] static std::optional<QList<Product>>
    productsOf(const ApiResponse &response, const char *key, QString *error = nullptr);

private:
    QCoro::Task<ProductSave> savedWithPicture(ApiResponse response);

    ApiV1Service m_api;
};
