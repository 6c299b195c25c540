/*
 * Fills the draft from the order in the route argument, or from a fresh one, and for an edit lays
 * the stored unit prices over it. startOrder collects those prices before the load, and calculate
 * applies them after it, matched by row number alone.
 */
#include "createestimate.h"

#include "core/logging.h"
#include "core/textforms.h"
#include "models/routeargs.h"
#include "state/draftorder.h"

CreateEstimate::CreateEstimate(QObject *parent)
    : OrderEntryPage(OrderType::estimate,
                     Rules{.stockLimit = true,
                           .refuseNegative = false,
                           .maxQuantity = 0,
                           .refuseScannedDuplicate = false,
                           .emptyMessage = noProductsText},
                     parent)
{}

CreateEstimate::~CreateEstimate() = default;

void CreateEstimate::startOrder(const QVariant &argument)
{
    const auto args = argument.value<EstimateBillingPageArgs>();
    Order fresh;
    fresh.tableNo = QStringLiteral("-1");
    const Order &order = args.estimateOrder ? *args.estimateOrder : fresh;
    // The unit prices stored with the lines (the draft's copies take the products' prices).
    QList<double> storedPrices;
    // A missing line still adds a 0, so index 2 here is always orderItems[2].
    for (const auto &line : order.orderItems)
        storedPrices.append(line ? line->price : 0);
    QString error;
    if (!draft()->load(order, &error)) {
        qCWarning(lcPages) << "the estimate could not be opened:" << error;
        draft()->clear();
        return;
    }
    if (args.isEdit)
        calculate(storedPrices);
}

void CreateEstimate::calculate(const QList<double> &storedPrices)
{
    // The shorter count ends the loop: with 3 rows and 2 prices, the third row keeps the price it
    // was loaded with.
    for (int row = 0; row < draft()->count() && row < storedPrices.size(); ++row) {
        const QString price = tavlo::fixed2(storedPrices.at(row));
        draft()->editLine(row, [&price](OrderItemInput &line) {
            if (line.product)
                _onTotalChange(*line.product, price);
        });
    }
}
