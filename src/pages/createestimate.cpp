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
    QString error;
    if (!draft()->load(order, &error)) {
        qCWarning(lcPages) << "the estimate could not be opened:" << error;
        draft()->clear();
        return;
    }
    if (args.isEdit)
        calculate();
}

void CreateEstimate::calculate()
{
    for (int row = 0; row < draft()->count(); ++row) {
        draft()->editLine(row, [](OrderItemInput &line) {
            if (line.product)
                _onTotalChange(*line.product, tavlo::fixed2(line.price));
        });
    }
}
