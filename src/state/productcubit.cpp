/*
 * Loads product pages and creates, updates or deletes products, publishing progress and outcome
 * through one state value. The loaded page is kept in a member beside the state, and a delete can
 * ask for a page to be loaded again afterwards.
 */
#include "productcubit.h"

#include "core/guarded.h"
#include "core/logging.h"
#include "services/searchproductservices.h"

void ProductCubit::emitState(ProductState state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void ProductCubit::gst()
{
    // Only a signal; the state stays as it is.
    Q_EMIT gstincludeoptionenable();
}

QCoro::Task<bool> ProductCubit::getProducts(int page)
{
    emitState(ProductLoading{});
    const ProductBatch batch =
        co_await tavlo::unlessGone(this, SearchProductServices().allproduct(page));
    if (!batch.products) {
        emitState(ProductsError{batch.error});
        co_return false;
    }
    // Set before the state is emitted, because ProductsListRender is emitted without the list and
    // a slot may read the products at once. A failed load returns earlier and keeps the previous
    // ones.
    m_products = *batch.products;
    emitState(ProductsListRender{});
    co_return true;
}

QCoro::Task<bool> ProductCubit::deleteProduct(Product product, std::optional<int> reloadPage)
{
    const ApiResponse response =
        co_await tavlo::unlessGone(this, ProductService().deleteProduct(product));
    const bool deleted = response.isSuccess();
    if (!deleted) {
        qCDebug(lcState) << "delete refused:" << response.errorText;
        emitState(ProductsError{response.message().value_or(response.errorText)});
    }
    // Runs after a refused delete too, so ProductsError is then followed by ProductLoading and the
    // result of that load. The return value still speaks only of the delete.
    if (reloadPage)
        co_await tavlo::unlessGone(this, getProducts(*reloadPage));
    co_return deleted;
}

QCoro::Task<ProductSave> ProductCubit::createProduct(ProductFormInput form)
{
    emitState(ProductLoading{});
    ProductService service;
    ProductSave save;
    // A form with an id updates that product, one without creates a new one. The id is tested
    // before the form is moved into the call.
    if (form.id)
        save = co_await tavlo::unlessGone(this, service.updateProduct(std::move(form)));
    else
        save = co_await tavlo::unlessGone(this, service.createProduct(std::move(form)));
    if (save.saved)
        emitState(ProductCreated{});
    else
        emitState(ProductsError{save.response.message().value_or(save.response.errorText)});
    co_return save;
}
