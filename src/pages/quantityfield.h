#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

/**
 * The rules of a card's quantity field (the product list's cards and the cart
 * lines of the entry screens), for QML as the singleton `QuantityField`:
 *
 *     onTextEdited: QuantityField.edited(text)
 *     onAccepted: if (QuantityField.isQuantity(text)) card.quantityTyped(QuantityField.quantity(text))
 *
 * A quantity is a plain decimal (no sign, no exponent) of at most 9 digits
 * before the point and 4 after; anything else changes nothing.
 */
class QuantityField final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(QuantityField)

public:
    explicit QuantityField(QObject *parent = nullptr) : QObject(parent) {}

    static const QString negativeMessage;

    /** Each change of the field: a "-" shows "Negative quantity not allowed" (the text stays). */
    Q_INVOKABLE static void edited(const QString &text);
    /** True when the text is a quantity. */
    Q_INVOKABLE static bool isQuantity(const QString &text);
    /** The quantity the text holds; 0 when it holds none. */
    Q_INVOKABLE static double quantity(const QString &text);
};
