#pragma once

#include "models/ordertype.h"
#include "models/product.h"
#include "pageobject.h"

#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

#include "state/draftorder.h"

/**
 * What the four order entry screens (sale, purchase, estimate, sales return)
 * share: the lines of the bill being made, kept in a draft order of the
 * screen's own and shown as a grid of cart cards, and the gestures on them.
 *
 * The draft is the screen's own, not the `Billing` store's of its kind: the
 * pending bills open a second sale screen ("Edit") above the one that stored
 * the bill, and the two must not show, and store, each other's lines.
 *
 * - "Add manually" ("Add Product" on the purchase screen) opens the product
 *   list to pick products with quantities; each picked product is merged into
 *   its line, or gets a new line at the end.
 * - A line's "+", "−" and typed quantity, with the kind's stock rules. The
 *   discount is the whole line's: every quantity change keeps the discount per
 *   unit.
 * - A long press opens the discount dialog (not on the purchase screen): a
 *   typed taxable value or total value per unit becomes the line's discount
 *   and the product's new prices.
 * - "Scan barcode" runs the camera scan (a product already billed gets one
 *   more; the sale screen refuses it instead).
 * - "Continue" refuses an empty bill and otherwise goes on to the checkout
 *   (the sale screen may store an open bill first, see `CreateSale`).
 *
 * Each screen's view creates its page object, sets `routeArgument`, and binds
 * its grid to `draft`.
 */
class OrderEntryPage : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The base of the order entry screens")
    Q_DISABLE_COPY_MOVE(OrderEntryPage)

    Q_PROPERTY(QVariant routeArgument READ routeArgument WRITE setRouteArgument NOTIFY
                   routeArgumentChanged)
    /** The lines being entered. */
    Q_PROPERTY(DraftOrder *draft READ draft CONSTANT)
    /** The cart cards' kind: "sale", "purchase" or "estimate". */
    Q_PROPERTY(QString cardKind READ cardKind CONSTANT)
    /** Whether lines carry discounts (a long press opens the discount dialog). */
    Q_PROPERTY(bool hasDiscounts READ hasDiscounts CONSTANT)

    // The discount dialog while it is open.
    Q_PROPERTY(bool discountDialogOpen READ discountDialogOpen NOTIFY discountDialogChanged)
    /** "Discount", or empty for the short dialog of the sales return. */
    Q_PROPERTY(QString discountTitle READ discountTitle CONSTANT)
    Q_PROPERTY(QString taxableHint READ taxableHint NOTIFY discountDialogChanged)
    Q_PROPERTY(QString totalHint READ totalHint NOTIFY discountDialogChanged)
    /** The total field ("or" and field B) shows only for a product with a GST rate. */
    Q_PROPERTY(bool showTotalField READ showTotalField NOTIFY discountDialogChanged)

public:
    ~OrderEntryPage() override;

    static const QString noProductsText;
    static const QString quantityNotAvailableText;
    static const QString bothFieldsText;
    static const QString badPriceText;
    /** The largest price per unit the discount dialog takes (9,99,99,999). */
    static constexpr double kMaxPrice = 99999999;

    [[nodiscard]] QVariant routeArgument() const { return m_routeArgument; }
    void setRouteArgument(const QVariant &argument);
    [[nodiscard]] DraftOrder *draft() const { return m_draft; }
    [[nodiscard]] OrderType orderType() const { return m_type; }
    [[nodiscard]] QString cardKind() const;
    [[nodiscard]] bool hasDiscounts() const { return m_type != OrderType::purchase; }

    [[nodiscard]] bool discountDialogOpen() const { return m_dialog.has_value(); }
    [[nodiscard]] QString discountTitle() const;
    [[nodiscard]] QString taxableHint() const;
    [[nodiscard]] QString totalHint() const;
    [[nodiscard]] bool showTotalField() const;

    /** "Add manually" / "Add Product": pick products on the product list. */
    Q_INVOKABLE void _onAddManually();
    /** A line's "+". */
    Q_INVOKABLE void _onAdd(int row);
    /** A line's "−": one less; at 1 or below the line goes. */
    Q_INVOKABLE void _onDelete(int row);
    /** A quantity typed into a line's field. */
    Q_INVOKABLE void setQuantityToBeSold(int row, double quantity);
    /** "Scan barcode": the camera scan. */
    Q_INVOKABLE void _searchProductByBarcode();
    /** "Continue". */
    Q_INVOKABLE void _onContinue();

    /** A long press on a line: fetches its product again, then opens the discount dialog. */
    Q_INVOKABLE void showaddDiscountDialouge(int row);
    /**
     * The dialog's "Submit" with the texts of the taxable-value field (A) and the
     * total field (B): A wins when it holds text, else B; with neither the
     * dialog just closes. Returns false (the dialog stays open, nothing changes)
     * when the text used is not a usable price.
     */
    Q_INVOKABLE bool submitDiscount(const QString &taxable, const QString &total);
    /** The dialog was dismissed. */
    Q_INVOKABLE void closeDiscountDialog();
    /** The validation text of field B: "Do not fill both fields" while both hold text. */
    Q_INVOKABLE static QString totalFieldError(const QString &taxable, const QString &total);

    // The operations behind the gestures, for tests to await.
    QCoro::Task<> addManually();
    QCoro::Task<> openDiscountDialog(int row);
    QCoro::Task<> scanWithCamera();
    virtual QCoro::Task<> continueOrder();

    /**
     * The products the product list gave back, one per product id (the first
     * one counts), each with its chosen quantity rounded to four decimals;
     * products picked with no quantity are left out.
     */
    [[nodiscard]] static QList<std::pair<std::shared_ptr<Product>, double>>
    CountNoOfitemIsList(const ProductList &picked);

    /** `_onSubtotalChange`: a taxable value per unit becomes the product's prices. */
    static void _onSubtotalChange(Product &product, const QString &text);
    /** `_onTotalChange`: a total per unit (GST included) becomes the product's prices. */
    static void _onTotalChange(Product &product, const QString &text);

Q_SIGNALS:
    void routeArgumentChanged();
    void discountDialogChanged();

protected:
    /** How a kind's lines behave. */
    struct Rules
    {
        /** "+" and a typed quantity are refused above the stock. */
        bool stockLimit = true;
        /** A typed quantity below 0 is refused ("Quantity cannot be negative") instead of removing. */
        bool refuseNegative = false;
        /** The largest quantity of a line (0: no cap). */
        double maxQuantity = 0;
        /** A camera scan of a product already billed is refused ("Product already present"). */
        bool refuseScannedDuplicate = false;
        /** The message of "Continue" without lines. */
        QString emptyMessage;
    };

    OrderEntryPage(OrderType type, Rules rules, QObject *parent);

    /** Fills the draft from the route argument; called once when the screen opens. */
    virtual void startOrder(const QVariant &argument) = 0;
    /** "Continue" with lines. */
    virtual QCoro::Task<> proceed();

    void opened() override;

private:
    struct DiscountDialog
    {
        QString productId;
        QString fetchedBase;
        double fetchedSellingPrice = 0;
        bool hasGst = false;
    };

    /** Picked products (each with its quantity in `quantityToBeSold`) merged into the lines. */
    void addPicked(const ProductList &picked);
    /** Whether `quantity` may be billed on `row`; says why not. */
    [[nodiscard]] bool allowed(int row, double quantity);
    void closeDialog();

    OrderType m_type;
    Rules m_rules;
    DraftOrder *m_draft = nullptr;
    QVariant m_routeArgument;
    std::optional<DiscountDialog> m_dialog;
};
