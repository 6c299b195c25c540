/*
 * Holds the lines and header of one bill and reports each change to views. Edits of an existing
 * line end in `lineChanged`, header edits end in `setHeader`, and adding, removing or loading
 * lines sends the model's own row or reset signals; all of these finish with `changed()`. Totals
 * and amount texts are worked out from the lines on request, so nothing cached can go stale. Lines
 * are shared pointers, so orders are copied on the way in and on the way out to keep edits on one
 * side from showing on the other.
 */
#include "draftorder.h"

#include "core/logging.h"
#include "core/textforms.h"
#include "models/fieldreader.h"

namespace {

// Copying an `OrderItemInput` copies only the pointer to its product, so the product is cloned as
// well; otherwise a change of the snapshot's product would reach the draft. A line without a
// product keeps its null pointer.
std::shared_ptr<OrderItemInput> deepCopy(const OrderItemInput &line)
{
    auto copy = std::make_shared<OrderItemInput>(line);
    if (line.product)
        copy->product = std::make_shared<Product>(*line.product);
    return copy;
}

// Called after each write of a quantity, because the product carries its own copy of the number. A
// line without a product has nothing to update.
void syncQuantityToBeSold(OrderItemInput &line)
{
    if (line.product)
        line.product->quantityToBeSold = line.quantity;
}

QString textOrEmpty(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

} // namespace

DraftOrder::DraftOrder(OrderType type, QObject *parent)
    : QAbstractListModel(parent), m_type(type), m_header(freshHeader(type))
{}

DraftOrder::~DraftOrder() = default;

Order DraftOrder::freshHeader(OrderType type)
{
    Order header;
    header.kotId = QString(QLatin1String(""));
    header.tableNo = type == OrderType::sale ? QString(QLatin1String("")) : QStringLiteral("-1");
    if (type == OrderType::saleReturn)
        header._id = QStringLiteral("0");
    return header;
}

// The list is flat: rows exist only under the invalid root index, and a valid parent has no
// children.
int DraftOrder::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> DraftOrder::roleNames() const
{
    return {
        {ProductIdRole, "productId"},
        {NameRole, "name"},
        {ImageRole, "image"},
        {StockRole, "stock"},
        {SellingPriceRole, "sellingPrice"},
        {PurchasePriceRole, "purchasePrice"},
        {BaseSellingPriceRole, "baseSellingPrice"},
        {BasePurchasePriceRole, "basePurchasePrice"},
        {GstRateRole, "gstRate"},
        {SaleIgstRole, "saleIgst"},
        {SaleCgstRole, "saleCgst"},
        {SaleSgstRole, "saleSgst"},
        {PurchaseIgstRole, "purchaseIgst"},
        {GstRateTextRole, "gstRateText"},
        {QuantityRole, "quantity"},
        {QuantityTextRole, "quantityText"},
        {DiscountRole, "discount"},
        {AmountRole, "amount"},
        {TaxRole, "tax"},
        {ItemTotalRole, "itemTotal"},
        {AmountTextRole, "amountText"},
        {TaxTextRole, "taxText"},
        {ItemTotalTextRole, "itemTotalText"},
    };
}

QVariant DraftOrder::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || !validRow(index.row()))
        return {};
    const OrderItemInput &l = *m_lines.at(index.row());
    // Stands in for a line without a product, so the product roles below answer with a default
    // product's values instead of dereferencing null.
    static const Product noProduct;
    const Product &p = l.product ? *l.product : noProduct;
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return textOrEmpty(p.name);
    case ProductIdRole:
        return textOrEmpty(p._id);
    case ImageRole:
        return textOrEmpty(p.image);
    case StockRole:
        return p.quantity;
    case SellingPriceRole:
        return p.sellingPrice;
    case PurchasePriceRole:
        return p.purchasePrice;
    case BaseSellingPriceRole:
        return p.baseSellingPrice;
    case BasePurchasePriceRole:
        return p.basePurchasePrice;
    case GstRateRole:
        return p.GSTRate;
    case SaleIgstRole:
        return p.saleIGST;
    case SaleCgstRole:
        return p.saleCGST;
    case SaleSgstRole:
        return p.saleSGST;
    case PurchaseIgstRole:
        return p.purchaseIGST;
    case GstRateTextRole:
        // `GstRateRole` passes the stored text on unchanged; only this role replaces a null text
        // by "0" for display.
        return tavlo::isNullText(p.GSTRate) ? QStringLiteral("0") : p.GSTRate;
    case QuantityRole:
        return l.quantity;
    case QuantityTextRole:
        return tavlo::shortForm(l.quantity);
    case DiscountRole:
        return l.discountAmt;
    default:
        break;
    }
    // The roles above read stored fields. The line's amounts are computed only for the roles that
    // need them, and an unknown role ends in the empty value below.
    const LineAmounts amounts = LineAmounts::of(l, m_type);
    switch (role) {
    case AmountRole:
        return amounts.amount;
    case TaxRole:
        return amounts.tax;
    case ItemTotalRole:
        return amounts.itemTotal;
    case AmountTextRole: {
        if (m_type == OrderType::purchase)
            return tavlo::shortForm(amounts.amount);
        double discount = 0;
        // A discount that does not parse counts as 0. With an amount of 180 and the discount "20"
        // the text is "200.00".
        if (!tavlo::parseNumber(l.discountAmt, discount))
            discount = 0;
        return tavlo::fixed2(amounts.amount + discount);
    }
    case TaxTextRole:
        return tavlo::shortForm(amounts.tax);
    case ItemTotalTextRole:
        return tavlo::fixed2(amounts.itemTotal);
    default:
        return {};
    }
}

// Scans from the first row and stops at the first match. Lines without a product or without an id
// never match, not even an empty `productId`.
int DraftOrder::rowOfProduct(const QString &productId) const
{
    for (int row = 0; row < count(); ++row) {
        const auto &product = m_lines.at(row)->product;
        if (product && product->_id && *product->_id == productId)
            return row;
    }
    return -1;
}

QString DraftOrder::kotId() const
{
    return textOrEmpty(m_header.kotId);
}

QString DraftOrder::tableNo() const
{
    return textOrEmpty(m_header.tableNo);
}

void DraftOrder::setKotId(const QString &kotId)
{
    editHeader([&kotId](Order &header) { header.kotId = kotId; });
}

void DraftOrder::setTableNo(const QString &tableNo)
{
    editHeader([&tableNo](Order &header) { header.tableNo = tableNo; });
}

void DraftOrder::editHeader(const std::function<void(Order &)> &edit)
{
    // The edit works on a copy, so `setHeader` can still compare the old `kotId` and `tableNo`
    // with the new ones and signal only real differences.
    Order header = m_header;
    edit(header);
    setHeader(std::move(header));
}

void DraftOrder::setHeader(Order header)
{
    // Lines live in `m_lines` alone. Dropping them here lets callers pass a whole order, and
    // `toOrder` relies on the header's list being empty when it appends.
    header.orderItems.clear();
    // Both comparisons must come before the move overwrites `m_header`; the signals follow it, so
    // that slots read the new values.
    const bool kotIdDiffers = header.kotId != m_header.kotId;
    const bool tableDiffers = header.tableNo != m_header.tableNo;
    m_header = std::move(header);
    if (kotIdDiffers)
        Q_EMIT kotIdChanged();
    if (tableDiffers)
        Q_EMIT tableNoChanged();
    Q_EMIT changed();
}

OrderTotals DraftOrder::totals() const
{
    return OrderTotals::of(m_lines, m_type);
}

QString DraftOrder::subTotalText() const
{
    return totals().totalbasePriceText();
}

QString DraftOrder::taxText() const
{
    return totals().totalgstPriceText();
}

QString DraftOrder::discountText() const
{
    return totals().totalDiscountText();
}

QString DraftOrder::grandTotalText() const
{
    return totals().totalPriceText();
}

bool DraftOrder::load(const Order &order, QString *error)
{
    // The new lines are gathered in a local list. A failure on a later line therefore returns
    // before any member or view has been touched.
    OrderItemList lines;
    lines.reserve(order.orderItems.size());
    for (const auto &line : order.orderItems) {
        if (!line) {
            tavlo::setError(error, QStringLiteral("DraftOrder: a line is missing"));
            return false;
        }
        auto copy = line->copyThroughCopyForm(error);
        if (!copy)
            return false;
        syncQuantityToBeSold(*copy);
        lines.append(std::move(copy));
    }
    // Taken before the move, while the old size is still known. The reset itself does not tell
    // bindings on `count` or `isEmpty` about a change.
    const bool countDiffers = lines.size() != m_lines.size();
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
    if (countDiffers)
        Q_EMIT countChanged();
    setHeader(order); // emits changed()
    return true;
}

std::shared_ptr<Order> DraftOrder::toOrder() const
{
    auto order = std::make_shared<Order>(m_header);
    order->orderItems.reserve(m_lines.size());
    for (const auto &line : m_lines)
        order->orderItems.append(deepCopy(*line));
    return order;
}

int DraftOrder::addProduct(const Product &product, double quantity)
{
    if (product._id) {
        if (const int row = rowOfProduct(*product._id); row >= 0) {
            OrderItemInput &line = *m_lines[row];
            // Rounding removes binary residue from fractional quantities: 0.1 + 0.2 is stored as
            // 0.3, not 0.30000000000000004.
            const double merged = tavlo::roundToDecimalPlaces(line.quantity + quantity);
            // Must run before the quantity is overwritten, because the old quantity is the
            // divisor. Adding 1 unit to 2 units with "20.00" off calls this with 2 and 3 and gives
            // "30.00".
            line.discountAmt = discountFor(line.discountAmt, line.quantity, merged);
            line.quantity = merged;
            syncQuantityToBeSold(line);
            lineChanged(row);
            return row;
        }
    }
    auto line = std::make_shared<OrderItemInput>();
    line->price = 0;
    line->quantity = quantity;
    line->discountAmt = QStringLiteral("0");
    line->product = std::make_shared<Product>(product);
    syncQuantityToBeSold(*line);
    // The new row's index is the count before the append. `beginInsertRows` has to announce it
    // before the list changes, as Qt's models require.
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_lines.append(std::move(line));
    endInsertRows();
    Q_EMIT countChanged();
    Q_EMIT changed();
    return row;
}

bool DraftOrder::setQuantity(int row, double quantity)
{
    // Leaves the discount text as it is, so the discount per unit shifts; `changeQuantity` is the
    // variant that scales it.
    return editLine(row, [quantity](OrderItemInput &line) { line.quantity = quantity; });
}

bool DraftOrder::changeQuantity(int row, double quantity)
{
    return editLine(row, [quantity](OrderItemInput &line) {
        line.discountAmt = discountFor(line.discountAmt, line.quantity, quantity);
        line.quantity = quantity;
    });
}

QString DraftOrder::discountFor(const QString &discountAmt, double from, double to)
{
    double discount = 0;
    // Text that is not a number, a zero discount and a starting quantity of 0 or less return the
    // text untouched. So "0" stays "0" rather than becoming "0.00", and nothing is divided by
    // zero.
    if (!tavlo::parseNumber(discountAmt, discount) || discount == 0 || from <= 0)
        return discountAmt;
    return tavlo::fixed2(discount / from * to);
}

bool DraftOrder::setDiscount(int row, const QString &discountAmt)
{
    return editLine(row, [&discountAmt](OrderItemInput &line) { line.discountAmt = discountAmt; });
}

// The common path for changing an existing line: it checks the row, applies the edit, then brings
// `quantityToBeSold` back in step and signals. `edit` may therefore write the quantity without
// updating the product.
bool DraftOrder::editLine(int row, const std::function<void(OrderItemInput &)> &edit)
{
    if (!validRow(row))
        return false;
    OrderItemInput &line = *m_lines[row];
    const auto idBefore = line.product ? line.product->_id : std::nullopt;
    edit(line);
    // Rows are found by product id, so an edit that changes it could leave two lines with the same
    // id. The change is only logged, not undone.
    if (line.product && line.product->_id != idBefore)
        qCWarning(lcState) << "DraftOrder: a line edit changed the product id";
    syncQuantityToBeSold(line);
    lineChanged(row);
    return true;
}

bool DraftOrder::removeLine(int row)
{
    if (!validRow(row))
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_lines.removeAt(row);
    endRemoveRows();
    Q_EMIT countChanged();
    Q_EMIT changed();
    return true;
}

void DraftOrder::clear()
{
    // An empty draft has no rows to announce: the range would run from 0 to -1. The header is
    // still renewed and `changed()` still emitted.
    if (!m_lines.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, count() - 1);
        m_lines.clear();
        endRemoveRows();
        Q_EMIT countChanged();
    }
    setHeader(freshHeader(m_type)); // emits changed()
}

void DraftOrder::lineChanged(int row)
{
    const QModelIndex at = index(row);
    // No role list is passed, which tells views that any role may differ. That is needed because
    // amounts, tax and totals derive from the quantity and discount.
    Q_EMIT dataChanged(at, at);
    Q_EMIT changed();
}
