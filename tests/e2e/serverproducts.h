#pragma once

#include "core/textforms.h"
#include "models/product.h"
#include "net/apiv1service.h"

#include <QCoroTask>
#include <QString>

#include <memory>

/**
 * Adds a product to the signed-in shop through the application's own client,
 * as the product editor sends it: `quantity` in stock at `sellingPrice`, no
 * GST. Null when it was not stored, with the reason in `error`.
 */
inline std::shared_ptr<Product> addServerProduct(const QString &name, double sellingPrice,
                                                 double quantity, QString *error = nullptr)
{
    const tavlo::Json form = {{"name", name.toStdString()},
                              {"sellingPrice", QString::number(sellingPrice).toStdString()},
                              {"quantity", QString::number(quantity).toStdString()},
                              {"hsn", nullptr},
                              {"id", nullptr},
                              {"sellerName", nullptr},
                              {"available", true},
                              {"mrp", ""},
                              {"subProducts", tavlo::Json::array()}};
    const ApiResponse created =
        QCoro::waitFor(ApiV1Service().postRequest(QStringLiteral("/inventory/new"), form));
    if (!created.isSuccess()) {
        if (error)
            *error = QString::fromUtf8(created.rawBody);
        return nullptr;
    }
    const auto product = Product::fromMap(created.body["inventory"], error);
    return product ? std::make_shared<Product>(*product) : nullptr;
}
