/*
 * Keeps the products a user has picked and decides whether each change to their quantities is
 * allowed. Every lookup goes by product id, while the chosen quantity is written onto the shared
 * product object itself, so whoever else holds that object sees the change. The card actions first
 * read the current quantity, then check limits against stock and the caller's order lines, and
 * write only once nothing refuses. A returned notice therefore means nothing was changed. Pages of
 * products pass through adopt, which keeps picked objects in place when the list is fetched again.
 */
#include "productselection.h"

#include "core/textforms.h"

namespace {

/** The largest total a purchase may bring in, and the stock from which nothing more is bought. */
constexpr double kPurchaseTotalLimit = 99999;
/** The "+" of a purchase stops here; larger quantities are typed. */
constexpr double kPurchaseStepperLimit = 999;

QString idOf(const Product &product)
{
    return product._id.value_or(QString());
}

} // namespace

const QString ProductSelection::itemNotAvailable = QStringLiteral("Item not available");
const QString ProductSelection::quantityNotAvailable = QStringLiteral("Quantity not available");
const QString ProductSelection::totalAbove99999 =
    QStringLiteral("Total quantity can't exceed 99999");
const QString ProductSelection::totalAbove999 = QStringLiteral("Total quantity can't exceed 999");

// The selection starts empty even when the order already has lines; those count only through
// prevAdded and adopt.
ProductSelection::ProductSelection(bool isSelecting, OrderType orderType, OrderItemList orderItems)
    : m_isSelecting(isSelecting), m_orderType(orderType), m_orderItems(std::move(orderItems))
{}

// Searches from the back, so when a product stands on several lines the last one decides and
// quantities are not summed.
double ProductSelection::prevAdded(const Product &product) const
{
    for (auto it = m_orderItems.crbegin(); it != m_orderItems.crend(); ++it) {
        const auto &line = *it;
        if (line && line->product && line->product->_id == product._id)
            return line->quantity;
    }
    return 0;
}

std::shared_ptr<Product> ProductSelection::pickedEntry(const QString &productId) const
{
    for (auto it = m_picked.crbegin(); it != m_picked.crend(); ++it)
        if (idOf(**it) == productId)
            return *it;
    return nullptr;
}

double ProductSelection::picked(const QString &productId) const
{
    const auto entry = pickedEntry(productId);
    return entry ? entry->quantityToBeSold.value_or(0) : 0;
}

// Expects a product that is not picked yet, since it appends without looking for an existing
// entry; tap makes sure of that.
void ProductSelection::pick(const std::shared_ptr<Product> &product, double quantity)
{
    product->quantityToBeSold = quantity;
    m_picked.append(product);
}

void ProductSelection::drop(const QString &productId)
{
    m_picked.removeIf([&productId](const std::shared_ptr<Product> &entry) {
        if (idOf(*entry) != productId)
            return false;
        // The object can outlive its entry in the selection, so its quantity is cleared before the
        // entry goes.
        entry->quantityToBeSold = 0;
        return true;
    });
}

std::optional<ProductSelection::Notice>
ProductSelection::tap(const std::shared_ptr<Product> &product)
{
    if (!m_isSelecting)
        return std::nullopt;
    const QString id = idOf(*product);
    const double current = picked(id);
    if (current > 1)
        return std::nullopt;
    if (current > 0) {
        drop(id);
        return std::nullopt;
    }
    if (m_orderType == OrderType::purchase && product->quantity >= kPurchaseTotalLimit)
        return Notice{Notice::Kind::Error, totalAbove99999};
    // An estimate is not checked against stock here, only once its quantity is raised.
    if (m_orderType == OrderType::sale &&
        (product->quantity < 1 || prevAdded(*product) >= product->quantity))
        return Notice{Notice::Kind::Info, itemNotAvailable};
    pick(product, 1);
    return std::nullopt;
}

std::optional<ProductSelection::Notice>
ProductSelection::increase(const std::shared_ptr<Product> &product)
{
    const QString id = idOf(*product);
    const double current = picked(id);
    if (!m_isSelecting || current <= 0)
        return std::nullopt;
    if (m_orderType == OrderType::purchase) {
        if (product->quantity >= kPurchaseTotalLimit)
            return Notice{Notice::Kind::Error, totalAbove99999};
        if (current >= kPurchaseStepperLimit)
            return Notice{Notice::Kind::Error, totalAbove999};
    }
    // The order's quantity counts too: with stock 5 and 4 already in the order, going from 1 to 2
    // makes 6 and is refused.
    const double next = tavlo::roundToDecimalPlaces(current + 1);
    if ((m_orderType == OrderType::sale || m_orderType == OrderType::estimate) &&
        next + prevAdded(*product) > product->quantity)
        return Notice{Notice::Kind::Info, itemNotAvailable};
    for (const auto &entry : std::as_const(m_picked))
        if (idOf(*entry) == id)
            entry->quantityToBeSold = next;
    return std::nullopt;
}

void ProductSelection::decrease(const std::shared_ptr<Product> &product)
{
    const QString id = idOf(*product);
    const double current = picked(id);
    // A fraction can fall below one before it is dropped: 1.5 becomes 0.5, and the next step
    // removes it.
    if (current > 1) {
        for (const auto &entry : std::as_const(m_picked))
            if (idOf(*entry) == id)
                entry->quantityToBeSold = tavlo::roundToDecimalPlaces(current - 1);
    } else {
        drop(id);
    }
}

std::optional<ProductSelection::Notice>
ProductSelection::setQuantity(const std::shared_ptr<Product> &product, double quantity)
{
    const QString id = idOf(*product);
    if (!isPicked(id))
        return std::nullopt;
    if (quantity < 0) {
        if (m_orderType == OrderType::purchase)
            return std::nullopt;
        return Notice{Notice::Kind::Info, quantityNotAvailable};
    }
    // For anything but a purchase, stock 10 with 4 in the order accepts 6, while 7 makes 11 and is
    // refused.
    const double total = quantity + prevAdded(*product);
    if (m_orderType == OrderType::purchase) {
        if (total > kPurchaseTotalLimit)
            return Notice{Notice::Kind::Info, totalAbove99999};
    } else if (total > product->quantity) {
        return Notice{Notice::Kind::Info, quantityNotAvailable};
    }
    if (quantity == 0) {
        drop(id);
        return std::nullopt;
    }
    const double rounded = tavlo::roundToDecimalPlaces(quantity);
    for (const auto &entry : std::as_const(m_picked))
        if (idOf(*entry) == id)
            entry->quantityToBeSold = rounded;
    return std::nullopt;
}

std::shared_ptr<Product> ProductSelection::adopt(std::shared_ptr<Product> incoming)
{
    if (!incoming)
        return incoming;
    const QString id = idOf(*incoming);
    if (const auto entry = pickedEntry(id)) {
        // Saved first because the assignment below overwrites the whole object, its chosen
        // quantity included.
        const auto chosen = entry->quantityToBeSold;
        *entry = *incoming;
        entry->quantityToBeSold = chosen;
        return entry;
    }
    // Only products not picked here take the caller's quantity: a pick made on
    // this screen is never overwritten by a later page.
    for (const auto &line : std::as_const(m_orderItems))
        if (line && line->product && idOf(*line->product) == id)
            incoming->quantityToBeSold = line->product->quantityToBeSold.value_or(0);
    // The product may now carry a quantity from the order, yet it is not in the selection, so
    // picked still gives 0 for it.
    return incoming;
}
