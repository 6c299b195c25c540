#pragma once

#include "models/product.h"
#include "models/productforminput.h"
#include "services/productservice.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>
#include <variant>

/** Nothing done yet. */
struct ProductInitial
{};
/** A page fetch or a save is under way. */
struct ProductLoading
{};
/** A page of products was fetched and decoded. */
struct ProductsListRender
{};
/** A create or update succeeded. */
struct ProductCreated
{};
/** A fetch, save or delete failed; the user has seen the server's message. */
struct ProductsError
{
    QString reason;
};

using ProductState =
    std::variant<ProductInitial, ProductLoading, ProductsListRender, ProductCreated, ProductsError>;

/**
 * The state of a product list page or of the product editor's save. Each
 * screen that needs one owns its own; a request it started is not followed
 * any further once the holder is gone.
 */
class ProductCubit final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductCubit)

public:
    enum class Kind { Initial, Loading, ListRender, Created, Error };
    Q_ENUM(Kind)

    explicit ProductCubit(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] const ProductState &state() const { return m_state; }
    [[nodiscard]] Kind kind() const { return static_cast<Kind>(m_state.index()); }
    /** The products of the last page fetched. */
    [[nodiscard]] const ProductList &products() const { return m_products; }

    /**
     * Loading, then the page's products (ListRender), or Error when the request
     * failed or the answer did not decode. True on success.
     */
    QCoro::Task<bool> getProducts(int page);
    /**
     * Deletes the product; Error when the backend refused. With `reloadPage`
     * the page is fetched again afterwards (also after a refusal). True when it
     * was deleted.
     */
    QCoro::Task<bool> deleteProduct(Product product, std::optional<int> reloadPage = std::nullopt);
    /**
     * Loading, then creates (no id) or updates (with an id) the product: Created
     * when the backend stored it (a missing picture does not make it a failure),
     * Error otherwise.
     */
    QCoro::Task<ProductSave> createProduct(ProductFormInput form);
    /** The editor opened. */
    void gst();

Q_SIGNALS:
    void stateChanged();
    /** Emitted when the product editor opens; nothing depends on it. */
    void gstincludeoptionenable();

private:
    void emitState(ProductState state);

    ProductState m_state;
    ProductList m_products;
};
