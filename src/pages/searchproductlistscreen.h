#pragma once

#include "models/product.h"
#include "models/routeargs.h"
#include "pageobject.h"
#include "state/pagedlistmodel.h"
#include "state/productcubit.h"
#include "state/productselection.h"

#include <QString>
#include <QVariant>

#include <memory>

/** The product list's paged rows: shared product objects, one per `_id`. */
using ProductListModel = PagedListModel<std::shared_ptr<Product>>;

/**
 * The one product list: browsing the inventory from home (create, edit, copy,
 * delete behind the PIN lock), or picking products with quantities for one of
 * the four entry screens, which get the picked products back.
 *
 * The grid's rows come from a paged list (20 products a page, appended as the
 * user reaches the end); a keyword search or the expiry filter replaces them,
 * and only the answer to the latest request is shown. Every card shows the
 * quantity the selection holds, so a refused change never leaves a card
 * showing a quantity that is not picked.
 *
 * Result (selecting mode): "Continue" pops a `ProductList` of the picked
 * products, each with its quantity in `quantityToBeSold`; Back pops nothing.
 */
class SearchProductListScreen : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(SearchProductListScreen)

    /** The `ProductListPageArgs` the screen was opened with (none: browsing). */
    Q_PROPERTY(QVariant routeArgument READ routeArgument WRITE setRouteArgument NOTIFY
                   routeArgumentChanged)
    Q_PROPERTY(bool isSelecting READ isSelecting NOTIFY routeArgumentChanged)
    /**
     * The rows. Roles: productId, name, image, availableText, hasGst, priceText,
     * gstLabel, gstText, netPriceText, picked (number), pickedText, isPicked.
     */
    Q_PROPERTY(PagedListModelBase *products READ products CONSTANT)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    /** "normalSearch" or "expiry". */
    Q_PROPERTY(QString searchMode READ searchMode NOTIFY searchModeChanged)
    Q_PROPERTY(int expiryDays READ expiryDays NOTIFY searchModeChanged)
    /** What the expiry filter shows while it is on ("Expiring within 7 days"); empty when off. */
    Q_PROPERTY(QString filterText READ filterText NOTIFY searchModeChanged)
    /** A page asked for by scrolling is on its way (the grid's "loading" cell). */
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(int pickedCount READ pickedCount NOTIFY selectionChanged)
    /** The page number of the last page asked for. */
    Q_PROPERTY(int page READ page NOTIFY pageChanged)

public:
    explicit SearchProductListScreen(QObject *parent = nullptr);
    ~SearchProductListScreen() override;

    static constexpr const char *normalSearch = "normalSearch";
    static constexpr const char *expirySearch = "expiry";
    static const QString noExpiringItems;
    static const QString selectFirst;

    [[nodiscard]] QVariant routeArgument() const { return QVariant::fromValue(m_args); }
    void setRouteArgument(const QVariant &argument);
    [[nodiscard]] bool isSelecting() const { return m_args.isSelecting; }
    [[nodiscard]] PagedListModelBase *products() const;
    [[nodiscard]] ProductListModel &model() const { return *m_model; }
    [[nodiscard]] QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    [[nodiscard]] QString searchMode() const { return m_searchMode; }
    [[nodiscard]] int expiryDays() const { return m_expiryDays; }
    [[nodiscard]] QString filterText() const;
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] int pickedCount() const;
    [[nodiscard]] int page() const { return m_model->nextPage() - 1; }
    [[nodiscard]] const ProductSelection &selection() const { return *m_selection; }

    /** Loads the next batch for the current mode. */
    Q_INVOKABLE void fetchSearchedProducts();
    /** The grid reached its end: the next page, unless one is on its way or there is none. */
    Q_INVOKABLE void _scrollListener();

    // A card's gestures; `row` is the card's row in `products`.
    Q_INVOKABLE void _onTapCard(int row);
    Q_INVOKABLE void _onIncrease(int row);
    Q_INVOKABLE void _onDecrease(int row);
    /** A quantity typed into a card's field (submitted, or the field left after an edit). */
    Q_INVOKABLE void _onQuantityTyped(int row, double quantity);

    // The card menu, each behind the PIN lock.
    Q_INVOKABLE void _onEdit(int row);
    Q_INVOKABLE void _onCopy(int row);
    Q_INVOKABLE void _onDelete(int row);

    /** "Continue": back to the entry screen with the picked products. */
    Q_INVOKABLE void _onContinue();
    /** "+": a new product. */
    Q_INVOKABLE void _onAdd();

    /** The expiry dialog's "Submit": products expiring within `days`. */
    Q_INVOKABLE void getData(int days);
    /** Back to the whole inventory. */
    Q_INVOKABLE void clearExpiryFilter();

    // What the operations behind the gestures return, for tests.
    QCoro::Task<> edit(QString productId);
    QCoro::Task<> copy(QString productId);
    QCoro::Task<> remove(QString productId);
    QCoro::Task<> add();

Q_SIGNALS:
    void routeArgumentChanged();
    void searchTextChanged();
    void searchModeChanged();
    void isLoadingChanged();
    void selectionChanged();
    void pageChanged();

protected:
    void opened() override;

private:
    QCoro::Task<ProductListModel::Page> fetch(ProductListModel::PageRequest request);
    /** The editor for an existing product, behind the PIN lock; its saved product is shown. */
    QCoro::Task<> openEditor(CreateProductArgs args);
    [[nodiscard]] std::shared_ptr<Product> productAt(int row) const;
    [[nodiscard]] int rowOf(const QString &productId) const;
    /** The row shows the selection again (its card re-reads the picked quantity). */
    void refresh(int row);
    void show(const std::optional<ProductSelection::Notice> &notice);
    /** A product saved by the editor: shown in place, or the list reloaded for a new one. */
    void applySaved(const QVariant &result);
    void setLoading(bool loading);

    ProductListPageArgs m_args;
    std::shared_ptr<ProductSelection> m_selection;
    ProductListModel *m_model = nullptr;
    ProductCubit m_cubit;
    QString m_searchText;
    QString m_searchMode = QString::fromLatin1(normalSearch);
    int m_expiryDays = 7;
    bool m_isLoading = false;
};
