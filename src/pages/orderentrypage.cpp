/*
 * Edits the lines of one draft order and hands the result to the checkout. Picked products, camera
 * scans and line gestures all work on m_draft, and the rules given to the constructor decide which
 * quantities are refused. The discount dialog keeps its own state in m_dialog: opening fills it
 * from a freshly fetched product, submitting finds the line again by product id, and closing
 * clears it. Work that waits runs in coroutines, during which the lines may change, so a row
 * number is not relied on after a wait.
 */
#include "orderentrypage.h"

#include "app/globalservices.h"
#include "app/navigator.h"
#include "app/routes.h"
#include "core/logging.h"
#include "core/textforms.h"
#include "models/routeargs.h"
#include "scantoline.h"
#include "services/productservice.h"
#include "state/draftorder.h"
#include "state/productselection.h"

#include <QSet>

#include <cmath>

const QString OrderEntryPage::noProductsText = QStringLiteral("No Products added");
const QString OrderEntryPage::quantityNotAvailableText = QStringLiteral("Quantity not available");
const QString OrderEntryPage::bothFieldsText = QStringLiteral("Do not fill both fields");
const QString OrderEntryPage::badPriceText = QStringLiteral("Enter a price from 0 to 9,99,99,999");

namespace {

// Looks only at whether there is a text, not whether it is a number; gstRateOf() counts an
// unreadable rate as 0.
bool hasGstRate(const QString &rate)
{
    return !tavlo::isNullText(rate) && !rate.trimmed().isEmpty();
}

double gstRateOf(const Product &product)
{
    double rate = 0;
    if (!hasGstRate(product.GSTRate) || !tavlo::parseNumber(product.GSTRate, rate))
        return 0;
    return rate;
}

/** A price typed into the discount dialog: a finite number from 0 to 9,99,99,999. */
std::optional<double> priceOf(const QString &text)
{
    double value = 0;
    if (!tavlo::parseNumber(text, value) || !std::isfinite(value) || value < 0 ||
        value > OrderEntryPage::kMaxPrice)
        return std::nullopt;
    return value;
}

/** The product's price before GST: its base text, or its selling price when it has none. */
double basePriceOf(const Product &product)
{
    double base = 0;
    if (tavlo::isNullText(product.baseSellingPrice) ||
        !tavlo::parseNumber(product.baseSellingPrice, base))
        return product.sellingPrice;
    return base;
}

double discountOf(const OrderItemInput &line)
{
    double discount = 0;
    return tavlo::parseNumber(line.discountAmt, discount) ? discount : 0;
}

// IGST takes the whole tax, CGST and SGST half each: a tax of 18 gives "18.00", "9.00" and "9.00".
void setGstTexts(Product &product, double gst)
{
    product.saleIGST = tavlo::fixed2(gst);
    product.saleCGST = tavlo::fixed2(gst / 2);
    product.saleSGST = tavlo::fixed2(gst / 2);
}

} // namespace

// The draft is a child of the page, so Qt deletes it together with the page.
OrderEntryPage::OrderEntryPage(OrderType type, Rules rules, QObject *parent)
    : PageObject(parent), m_type(type), m_rules(std::move(rules)),
      m_draft(new DraftOrder(type, this))
{}

OrderEntryPage::~OrderEntryPage() = default;

void OrderEntryPage::setRouteArgument(const QVariant &argument)
{
    m_routeArgument = argument;
    Q_EMIT routeArgumentChanged();
}

void OrderEntryPage::opened()
{
    // The setter merely stores the argument, so it has to be set before the page opens for
    // startOrder() to receive it.
    startOrder(m_routeArgument);
}

QString OrderEntryPage::cardKind() const
{
    switch (m_type) {
    case OrderType::purchase:
        return QStringLiteral("purchase");
    case OrderType::estimate:
        return QStringLiteral("estimate");
    // The sales return uses the sale cards.
    default:
        return QStringLiteral("sale");
    }
}

// ---- adding products ----

void OrderEntryPage::_onAddManually()
{
    launch(addManually());
}

QCoro::Task<> OrderEntryPage::addManually()
{
    ProductListPageArgs args;
    args.isSelecting = true;
    args.orderType = m_type;
    args.orderItems = m_draft->toOrder()->orderItems;
    const QVariant result = co_await guarded(
        navigator().pushNamedForResult(Routes::searchProductList, QVariant::fromValue(args)));
    // Leaving the product list without a selection gives no ProductList, and the draft stays as it
    // was.
    if (!result.canConvert<ProductList>())
        co_return;
    addPicked(result.value<ProductList>());
}

QList<std::pair<std::shared_ptr<Product>, double>>
OrderEntryPage::CountNoOfitemIsList(const ProductList &picked)
{
    QList<std::pair<std::shared_ptr<Product>, double>> counted;
    QSet<QString> seen;
    for (const auto &product : picked) {
        if (!product)
            continue;
        const QString id = product->_id.value_or(QString());
        // A repeated id is dropped, not summed: quantities 2 and 3 for the same product give 2.
        // The id is recorded before the quantity is examined, so the first entry counts even when
        // its quantity is 0. Products without an id cannot be compared and all pass.
        if (!id.isEmpty()) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
        }
        const double quantity = tavlo::roundToDecimalPlaces(product->quantityToBeSold.value_or(0));
        // The picked list holds shared pointers, so the rounded quantity is also seen by whoever
        // else holds the product.
        product->quantityToBeSold = quantity;
        if (quantity > 0)
            counted.append({product, quantity});
    }
    return counted;
}

void OrderEntryPage::addPicked(const ProductList &picked)
{
    // Lines keep the order they were added in; a product already billed gets the quantity added.
    for (const auto &[product, quantity] : CountNoOfitemIsList(picked))
        m_draft->addProduct(*product, quantity);
}

void OrderEntryPage::_searchProductByBarcode()
{
    launch(scanWithCamera());
}

QCoro::Task<> OrderEntryPage::scanWithCamera()
{
    // A copy, so refusing duplicates here leaves the common camera rules unchanged for other
    // users.
    ScanToLine::Rules rules = ScanToLine::cameraRules;
    if (m_rules.refuseScannedDuplicate)
        rules.existing = ScanToLine::OnExisting::Refuse;
    co_await ScanToLine::scanWithCamera(m_draft, this, rules);
}

// ---- line gestures ----

bool OrderEntryPage::allowed(int row, double quantity)
{
    const OrderItemInput &line = m_draft->line(row);
    // A line without a product counts as having no stock, so with the stock limit on, every
    // quantity above 0 is refused.
    const double stock = line.product ? line.product->quantity : 0;
    if (m_rules.stockLimit && quantity > stock) {
        globals().infoSnackBar(quantityNotAvailableText);
        return false;
    }
    if (m_rules.maxQuantity > 0 && quantity > m_rules.maxQuantity) {
        globals().infoSnackBar(ProductSelection::totalAbove99999);
        return false;
    }
    return true;
}

void OrderEntryPage::_onAdd(int row)
{
    if (row < 0 || row >= m_draft->count())
        return;
    const double quantity = m_draft->line(row).quantity;
    if (!allowed(row, quantity + 1))
        return;
    m_draft->changeQuantity(row, tavlo::roundToDecimalPlaces(quantity + 1));
}

void OrderEntryPage::_onDelete(int row)
{
    if (row < 0 || row >= m_draft->count())
        return;
    const double quantity = m_draft->line(row).quantity;
    // A decrease skips allowed(), so a line already above the stock can still be brought down.
    // Rounding removes binary residue: 2.3 - 1 comes out as 1.2999999999999998 and is stored as
    // 1.3. A quantity of 1.5 becomes 0.5, and the next press removes the line.
    if (quantity > 1)
        m_draft->changeQuantity(row, tavlo::roundToDecimalPlaces(quantity - 1));
    else
        m_draft->removeLine(row);
}

void OrderEntryPage::setQuantityToBeSold(int row, double quantity)
{
    // NaN has to be stopped here: every comparison further down is false for it, so it would pass
    // the limits and reach the draft.
    if (row < 0 || row >= m_draft->count() || !std::isfinite(quantity))
        return;
    // Must come before the test for 0 or less, which removes the line. With this rule -1 is
    // refused with a message while 0 still removes; without it both remove.
    if (m_rules.refuseNegative && quantity < 0) {
        globals().infoSnackBar(QStringLiteral("Quantity cannot be negative"));
        return;
    }
    if (quantity <= 0) {
        m_draft->removeLine(row);
        return;
    }
    if (!allowed(row, quantity))
        return;
    m_draft->changeQuantity(row, quantity);
}

// ---- "Continue" ----

void OrderEntryPage::_onContinue()
{
    if (busy())
        return; // the bill is being stored: a second tap must not store it twice
    launch(continueOrder());
}

QCoro::Task<> OrderEntryPage::continueOrder()
{
    // Checked again because this task is public and can be awaited without passing through
    // _onContinue().
    if (busy())
        co_return;
    if (m_draft->isEmpty()) {
        globals().errorSnackBar(m_rules.emptyMessage);
        co_return;
    }
    co_await proceed();
}

QCoro::Task<> OrderEntryPage::proceed()
{
    CheckoutPageArgs args;
    args.orderType = m_type;
    args.order = m_draft->toOrder();
    // The page does not wait for a result from the checkout and leaves its draft filled.
    navigator().pushNamed(Routes::checkout, QVariant::fromValue(args));
    // Nothing is awaited here; this statement is what makes the function a coroutine, as its Task
    // return type requires.
    co_return;
}

// ---- the discount dialog ----

QString OrderEntryPage::discountTitle() const
{
    return m_type == OrderType::saleReturn ? QString() : QStringLiteral("Discount");
}

QString OrderEntryPage::taxableHint() const
{
    if (!m_dialog)
        return {};
    // With a GST rate the hint is the price before tax, in the text the backend sent; without one
    // the selling price serves as the taxable value.
    const QString price =
        m_dialog->hasGst ? m_dialog->fetchedBase : tavlo::shortForm(m_dialog->fetchedSellingPrice);
    return QStringLiteral("Enter Taxable Value   (%1)").arg(price);
}

QString OrderEntryPage::totalHint() const
{
    if (!m_dialog)
        return {};
    const QString price = tavlo::shortForm(m_dialog->fetchedSellingPrice);
    return m_type == OrderType::saleReturn ? QStringLiteral("Enter total (%1)").arg(price)
                                           : QStringLiteral("Enter total value   (%1)").arg(price);
}

bool OrderEntryPage::showTotalField() const
{
    return m_dialog && m_dialog->hasGst;
}

QString OrderEntryPage::totalFieldError(const QString &taxable, const QString &total)
{
    return !taxable.isEmpty() && !total.isEmpty() ? bothFieldsText : QString();
}

void OrderEntryPage::showaddDiscountDialouge(int row)
{
    launch(openDiscountDialog(row));
}

QCoro::Task<> OrderEntryPage::openDiscountDialog(int row)
{
    if (!hasDiscounts() || m_dialog || row < 0 || row >= m_draft->count())
        co_return;
    const OrderItemInput &line = m_draft->line(row);
    if (!line.product || !line.product->_id)
        co_return;
    // What is needed from the line is copied before the wait, since the draft may change meanwhile
    // and leave the reference dangling.
    DiscountDialog dialog;
    dialog.productId = *line.product->_id;
    dialog.hasGst = hasGstRate(line.product->GSTRate);

    // Held until the task ends, so "Continue" is ignored while the product is being fetched.
    const BusyScope busy(this);
    const ApiResponse response = co_await guarded(ProductService().getProduct(dialog.productId));
    const std::optional<Product> fetched = ProductService::productOf(response);
    if (!fetched)
        co_return; // the backend client has said why
    // Two long presses can both pass the first check and wait; the answer that comes first opens
    // its dialog and the other stops here.
    if (m_dialog || m_draft->rowOfProduct(dialog.productId) < 0)
        co_return; // the line went while the product came
    // The fetched prices only feed the hints. submitDiscount() calculates from the product stored
    // in the line.
    dialog.fetchedBase = fetched->baseSellingPrice;
    dialog.fetchedSellingPrice = fetched->sellingPrice;
    m_dialog = dialog;
    Q_EMIT discountDialogChanged();
}

void OrderEntryPage::closeDiscountDialog()
{
    closeDialog();
}

void OrderEntryPage::closeDialog()
{
    if (!m_dialog)
        return;
    m_dialog.reset();
    Q_EMIT discountDialogChanged();
}

bool OrderEntryPage::submitDiscount(const QString &taxable, const QString &total)
{
    if (!m_dialog)
        return true;
    // Rows may have shifted since the dialog opened, so the line is found by product id. If it is
    // gone, there is nothing left to edit and the dialog closes as if submitted.
    const int row = m_draft->rowOfProduct(m_dialog->productId);
    if (row < 0) {
        closeDialog();
        return true;
    }
    const QString a = taxable.trimmed();
    // Without a GST rate the total field is not shown, so any text passed for it is ignored.
    const QString b = m_dialog->hasGst ? total.trimmed() : QString();
    if (a.isEmpty() && b.isEmpty()) {
        closeDialog();
        return true;
    }
    const std::optional<double> price = priceOf(a.isEmpty() ? b : a);
    if (!price) {
        globals().errorSnackBar(badPriceText);
        return false;
    }

    // The discount is the line's: the per-unit discount it had, plus what the
    // new price takes off each unit, times the quantity.
    m_draft->editLine(row, [&](OrderItemInput &line) {
        Product &product = *line.product;
        const double quantity = line.quantity;
        // The guard avoids dividing by a quantity of 0.
        const double perUnitBefore = quantity > 0 ? discountOf(line) / quantity : 0;
        if (!a.isEmpty()) {
            // The old base is read before _onSubtotalChange() overwrites it. With quantity 2,
            // discount 10, base 100 and a typed 90, the earlier discount is 5 per unit and the new
            // one 2 * (100 + 5 - 90) = 30. Typing 80 afterwards gives 2 * (90 + 15 - 80) = 50, so
            // repeated edits still measure from the same 105.
            const double base = basePriceOf(product);
            line.discountAmt = tavlo::fixed2(quantity * (base + perUnitBefore - *price));
            _onSubtotalChange(product, a);
        } else {
            // Here the product changes first, because the new base has to be derived from the
            // total; the old base is kept for the difference. With quantity 2, no earlier
            // discount, base 100, 18% GST and a typed 106.20, the base becomes 90 and the discount
            // 20.
            const double base = basePriceOf(product);
            _onTotalChange(product, b);
            line.discountAmt =
                tavlo::fixed2((base + perUnitBefore - basePriceOf(product)) * quantity);
        }
    });
    closeDialog();
    return true;
}

void OrderEntryPage::_onSubtotalChange(Product &product, const QString &text)
{
    double base = 0;
    if (!tavlo::parseNumber(text, base))
        return;
    // The typed text is kept apart from outer spaces, not reformatted. For "90" at 18% the tax is
    // 16.2 and the selling price 106.2. A text that is no number leaves the product untouched.
    product.baseSellingPrice = text.trimmed();
    const double gst = base * gstRateOf(product) / 100;
    setGstTexts(product, gst);
    product.sellingPrice = base + gst;
}

void OrderEntryPage::_onTotalChange(Product &product, const QString &text)
{
    double total = 0;
    if (!tavlo::parseNumber(text, total))
        return;
    product.sellingPrice = total;
    // Takes the tax out of a price that includes it: 118 at 18% gives 118 * 100 / 118 = 100 and a
    // tax of 18. At rate 0 the base equals the total.
    const double base = total * 100 / (100 + gstRateOf(product));
    product.baseSellingPrice = tavlo::shortForm(base);
    setGstTexts(product, total - base);
}
