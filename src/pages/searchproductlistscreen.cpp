/*
 * Runs a paged product list with text search, an expiry filter and quantities picked per card. The
 * list model calls back into fetch for its records, and fetch chooses the request from the query
 * and the search mode, then passes each product through the selection's adopt before it becomes a
 * row. The card roles read picked quantities from that same selection, so a change to it is
 * followed by refresh for the row concerned. setRouteArgument replaces the selection, so it
 * belongs before opened, which asks for the first page.
 */
#include "searchproductlistscreen.h"

#include "app/globalservices.h"
#include "app/navigator.h"
#include "app/routes.h"
#include "core/logging.h"
#include "core/textforms.h"
#include "pages/pinvalidation.h"
#include "services/searchproductservices.h"

namespace {

using Record = std::shared_ptr<Product>;

const QString kPlaceholderImage = QStringLiteral("qrc:/assets/images/image_placeholder.png");
/** From this stock on a card shows "Unlimited". */
constexpr double kUnlimitedStock = 9999;

// A product without an id yields an empty string, so callers can compare and look up ids without
// testing the optional.
QString idOf(const Record &product)
{
    return product->_id.value_or(QString());
}

QString rupees(const QString &amount)
{
    return QStringLiteral("₹ ") + amount;
}

} // namespace

const QString SearchProductListScreen::noExpiringItems =
    QStringLiteral(" No items expiring within the specified days.");
const QString SearchProductListScreen::selectFirst =
    QStringLiteral("Please select products before continuing");

// Starts with an empty, non-selecting selection, so the roles and pickedCount have an object to
// read before setRouteArgument supplies the real one.
SearchProductListScreen::SearchProductListScreen(QObject *parent)
    : PageObject(parent),
      m_selection(std::make_shared<ProductSelection>(false, OrderType::none, OrderItemList{}))
{
    // The roles read the selection through the page, which owns the model.
    std::vector<ProductListModel::Role> roles{
        {"productId",
         [](const Record &p) {
             return QVariant(idOf(p));
         }},
        {"name",
         [](const Record &p) {
             return QVariant(p->name.value_or(QString()));
         }},
        {"image",
         [](const Record &p) {
             const QString image = p->image.value_or(QString()).trimmed();
             // A missing, blank or null-text image falls back to the placeholder, so the view
             // receives a usable source in those cases.
             return QVariant(image.isEmpty() || tavlo::isNullText(image) ? kPlaceholderImage
                                                                         : image);
         }},
        {"availableText",
         [](const Record &p) {
             // Stock is printed with three decimals, so 2.5 reads "2.500", while 10000 reads
             // "Unlimited".
             return QVariant(p->quantity > kUnlimitedStock ? QStringLiteral("Unlimited")
                                                           : QString::number(p->quantity, 'f', 3));
         }},
        {"hasGst",
         [](const Record &p) {
             return QVariant(!tavlo::isNullText(p->GSTRate));
         }},
        {"priceText",
         [](const Record &p) {
             return QVariant(rupees(p->baseSellingPrice));
         }},
        {"gstLabel",
         [](const Record &p) {
             // A rate of 18 gives "GST @18%": the last percent sign has no digit after it, so arg
             // leaves it alone.
             return QVariant(QStringLiteral("GST @%1%").arg(p->GSTRate));
         }},
        {"gstText",
         [](const Record &p) {
             return QVariant(rupees(p->saleIGST));
         }},
        {"netPriceText",
         [](const Record &p) {
             return QVariant(rupees(tavlo::shortForm(p->sellingPrice)));
         }},
        {"picked",
         [this](const Record &p) {
             // Capturing the page rather than the selection matters: m_selection is looked up at
             // each read, so the roles follow when setRouteArgument swaps it.
             return QVariant(m_selection->picked(idOf(p)));
         }},
        {"pickedText",
         [this](const Record &p) {
             return QVariant(tavlo::shortForm(m_selection->picked(idOf(p))));
         }},
        {"isPicked",
         [this](const Record &p) {
             return QVariant(m_selection->isPicked(idOf(p)));
         }},
    };
    // The page is the model's parent, so the model and its callbacks holding `this` are destroyed
    // along with the page.
    m_model = new ProductListModel(
        [this](ProductListModel::PageRequest request) { return fetch(std::move(request)); },
        std::move(roles), ProductService::pageSize, this);
    m_model->setKey(&idOf);
    // Only the end of a load is passed on to the page's own flag; raising it is left to
    // _scrollListener.
    connect(m_model, &PagedListModelBase::loadingChanged, this, [this] {
        if (!m_model->loading())
            setLoading(false);
    });
}

SearchProductListScreen::~SearchProductListScreen() = default;

PagedListModelBase *SearchProductListScreen::products() const
{
    return m_model;
}

void SearchProductListScreen::setRouteArgument(const QVariant &argument)
{
    // An argument of another type, or none, falls back to default arguments instead of failing.
    m_args = argument.canConvert<ProductListPageArgs>() ? argument.value<ProductListPageArgs>()
                                                        : ProductListPageArgs{};
    // Letting go of the old selection also makes a fetch still waiting on it end as a failure,
    // since that fetch holds it weakly.
    m_selection =
        std::make_shared<ProductSelection>(m_args.isSelecting, m_args.orderType, m_args.orderItems);
    Q_EMIT routeArgumentChanged();
    Q_EMIT selectionChanged();
}

void SearchProductListScreen::opened()
{
    fetchSearchedProducts();
}

QString SearchProductListScreen::filterText() const
{
    // Empty outside expiry mode; within it, 1 gives "Expiring within 1 day" and 7 gives "Expiring
    // within 7 days".
    if (m_searchMode != QLatin1String(expirySearch))
        return {};
    return m_expiryDays == 1 ? QStringLiteral("Expiring within 1 day")
                             : QStringLiteral("Expiring within %1 days").arg(m_expiryDays);
}

int SearchProductListScreen::pickedCount() const
{
    return static_cast<int>(m_selection->products().size());
}

void SearchProductListScreen::setLoading(bool loading)
{
    assign(m_isLoading, loading, &SearchProductListScreen::isLoadingChanged);
}

QCoro::Task<ProductListModel::Page>
SearchProductListScreen::fetch(ProductListModel::PageRequest request)
{
    // Read the screen's state now; after the await only locals are used (the
    // screen may have closed), and the selection through a weak handle.
    const bool expiry = m_searchMode == QLatin1String(expirySearch);
    const int days = m_expiryDays;
    const std::weak_ptr<ProductSelection> weakSelection = m_selection;

    SearchProductServices service;
    ProductBatch batch;
    bool last = true;
    // A typed query wins over the expiry mode. Search and expiry answers come whole, so `last`
    // stays true for them.
    if (!request.query.isEmpty()) {
        batch = co_await service.searchproduct(request.query);
    } else if (expiry) {
        batch = co_await service.searchByExpiry(days);
    } else {
        batch = co_await service.allproduct(request.page);
        // Only the full list is fetched page by page, so the model may ask for more.
        last = false;
    }
    // Locking keeps the selection alive for the rest of this function. A handle that has expired
    // means the screen closed or the selection was replaced, so the answer is dropped.
    const auto selection = weakSelection.lock();
    if (!selection)
        co_return ProductListModel::Page::failure(QStringLiteral("closed"));
    // No list at all is a failed request; an empty list is a valid answer and goes on.
    if (!batch.products)
        co_return ProductListModel::Page::failure(batch.error);
    if (expiry && request.query.isEmpty() && batch.products->isEmpty())
        globals().errorSnackBar(noExpiringItems);
    QList<Record> records;
    records.reserve(batch.products->size());
    // The row gets the record that adopt returns, not the one received, so the selection decides
    // which object stands for a product.
    for (const Record &product : std::as_const(*batch.products))
        records.append(selection->adopt(product));
    co_return ProductListModel::Page::of(std::move(records), last);
}

void SearchProductListScreen::fetchSearchedProducts()
{
    m_model->fetchMore();
    Q_EMIT pageChanged();
}

void SearchProductListScreen::_scrollListener()
{
    // Scrolling can call this repeatedly; the test keeps it to one request at a time and stops it
    // after the last page.
    if (m_model->loading() || !m_model->hasMore())
        return;
    setLoading(true);
    fetchSearchedProducts();
}

void SearchProductListScreen::setSearchText(const QString &text)
{
    // Unchanged text starts no new search. The text is stored as typed and only the query is
    // trimmed, so the box keeps a trailing blank.
    if (!assign(m_searchText, text, &SearchProductListScreen::searchTextChanged))
        return;
    // An empty box shows the list of the current mode again.
    m_model->search(text.trimmed());
    Q_EMIT pageChanged();
}

void SearchProductListScreen::getData(int days)
{
    // Days and mode must be set before reload, because fetch reads both when it starts. There is
    // no early return for expiry mode already being on, since the number of days may differ.
    m_expiryDays = days;
    m_searchMode = QString::fromLatin1(expirySearch);
    Q_EMIT searchModeChanged();
    m_model->reload();
    Q_EMIT pageChanged();
}

void SearchProductListScreen::clearExpiryFilter()
{
    // Without a filter there is nothing to clear, and returning here spares a reload of the pages
    // already shown.
    if (m_searchMode == QLatin1String(normalSearch))
        return;
    m_searchMode = QString::fromLatin1(normalSearch);
    Q_EMIT searchModeChanged();
    m_model->reload();
    Q_EMIT pageChanged();
}

std::shared_ptr<Product> SearchProductListScreen::productAt(int row) const
{
    // Rows come from the view and may no longer exist; the null returned makes the card actions do
    // nothing.
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    return m_model->at(row);
}

// Searches only the rows loaded so far, so -1 can also mean a product on a page not yet fetched.
int SearchProductListScreen::rowOf(const QString &productId) const
{
    const auto &records = m_model->records();
    for (qsizetype row = 0; row < records.size(); ++row)
        if (idOf(records.at(row)) == productId)
            return static_cast<int>(row);
    return -1;
}

void SearchProductListScreen::refresh(int row)
{
    // The record is the same one; it is set again so that the card reads its picked roles afresh
    // from the selection.
    if (const auto product = productAt(row))
        m_model->setRecord(row, product);
    Q_EMIT selectionChanged();
}

void SearchProductListScreen::show(const std::optional<ProductSelection::Notice> &notice)
{
    // An empty notice means the selection had nothing to tell the user.
    if (!notice)
        return;
    if (notice->kind == ProductSelection::Notice::Kind::Error)
        globals().errorSnackBar(notice->text);
    else
        globals().infoSnackBar(notice->text);
}

void SearchProductListScreen::_onTapCard(int row)
{
    if (const auto product = productAt(row)) {
        show(m_selection->tap(product));
        refresh(row);
    }
}

void SearchProductListScreen::_onIncrease(int row)
{
    if (const auto product = productAt(row)) {
        show(m_selection->increase(product));
        refresh(row);
    }
}

void SearchProductListScreen::_onDecrease(int row)
{
    if (const auto product = productAt(row)) {
        m_selection->decrease(product);
        refresh(row);
    }
}

void SearchProductListScreen::_onQuantityTyped(int row, double quantity)
{
    if (const auto product = productAt(row)) {
        // The refresh follows whether or not a notice came back, so the card shows the quantity
        // the selection holds rather than the one typed.
        show(m_selection->setQuantity(product, quantity));
        refresh(row);
    }
}

void SearchProductListScreen::_onContinue()
{
    // With nothing picked the screen stays open; otherwise the picked products become the result
    // for the route that opened it.
    if (m_selection->isEmpty()) {
        globals().errorSnackBar(selectFirst);
        return;
    }
    navigator().pop(QVariant::fromValue(m_selection->products()));
}

void SearchProductListScreen::_onAdd()
{
    launch(add());
}

// The row is turned into a product id before the coroutine starts, because rows can shift while it
// waits; copying and deleting do the same.
void SearchProductListScreen::_onEdit(int row)
{
    if (const auto product = productAt(row))
        launch(edit(idOf(product)));
}

void SearchProductListScreen::_onCopy(int row)
{
    if (const auto product = productAt(row))
        launch(copy(idOf(product)));
}

void SearchProductListScreen::_onDelete(int row)
{
    if (const auto product = productAt(row))
        launch(remove(idOf(product)));
}

// Adding asks for no PIN, unlike editing and copying, which go through openEditor.
QCoro::Task<> SearchProductListScreen::add()
{
    const QVariant result = co_await guarded(navigator().pushNamedForResult(
        Routes::createProduct, QVariant::fromValue(CreateProductArgs{})));
    applySaved(result);
}

QCoro::Task<> SearchProductListScreen::edit(QString productId)
{
    CreateProductArgs args;
    args.id = productId;
    co_await guarded(openEditor(args));
}

QCoro::Task<> SearchProductListScreen::copy(QString productId)
{
    CreateProductArgs args;
    args.id = productId;
    args.isCopy = true;
    co_await guarded(openEditor(args));
}

QCoro::Task<> SearchProductListScreen::openEditor(CreateProductArgs args)
{
    const bool unlocked = co_await guarded(PinValidation::guard());
    if (!unlocked)
        co_return;
    const QVariant result = co_await guarded(
        navigator().pushNamedForResult(Routes::createProduct, QVariant::fromValue(args)));
    // Whether the row is replaced or the list reloaded depends on the id that comes back, so edits
    // and copies need no separate handling.
    applySaved(result);
}

QCoro::Task<> SearchProductListScreen::remove(QString productId)
{
    const bool unlocked = co_await guarded(PinValidation::guard());
    if (!unlocked)
        co_return;
    // Looked up only after the PIN dialog, as the list may have changed meanwhile; a product no
    // longer listed is not deleted.
    const int row = rowOf(productId);
    if (row < 0)
        co_return;
    // Copied by value because the delete request still needs the product after its row has been
    // removed.
    const Product product = *m_model->at(row);
    // The card goes at once; a refusal brings it back.
    m_selection->forget(productId);
    m_model->removeRecord(row);
    Q_EMIT selectionChanged();
    const bool deleted = co_await guarded(m_cubit.deleteProduct(product));
    if (!deleted)
        m_model->reload();
}

void SearchProductListScreen::applySaved(const QVariant &result)
{
    // Leaving the editor without a saved product gives a result of another type or a null pointer,
    // and both leave the list as it is.
    if (!result.canConvert<std::shared_ptr<Product>>())
        return;
    const auto saved = result.value<std::shared_ptr<Product>>();
    if (!saved)
        return;
    const int row = rowOf(saved->_id.value_or(QString()));
    if (row < 0) {
        // A new product (or one not listed now): the list from its start shows it.
        m_model->reload();
        Q_EMIT pageChanged();
        return;
    }
    // The changed product replaces the listed one (and the picked one, if picked):
    // what is sold from here is what was just saved.
    m_model->setRecord(row, m_selection->adopt(std::make_shared<Product>(*saved)));
    // Announced because the saved product may be a picked one, whose details have then changed
    // too.
    Q_EMIT selectionChanged();
}
