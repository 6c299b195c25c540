#pragma once

#include "pageobject.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

class Preferences;

/**
 * The preferences screen: three switches and two sizes, each stored the
 * moment it changes, and the "PIN lock" row that opens the PIN settings.
 */
class DefaultPreferences : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(DefaultPreferences)
    Q_PROPERTY(bool shareButton READ shareButton WRITE setShareButton NOTIFY changed)
    Q_PROPERTY(bool barcodeButton READ barcodeButton WRITE setBarcodeButton NOTIFY changed)
    Q_PROPERTY(bool pendingOrders READ pendingOrders WRITE setPendingOrders NOTIFY changed)
    /** "" while unset. */
    Q_PROPERTY(QString defaultBill READ defaultBill WRITE setDefaultBill NOTIFY changed)
    /** "" while unset. */
    Q_PROPERTY(QString kotSize READ kotSize WRITE setKotSize NOTIFY changed)
    Q_PROPERTY(QStringList billSizes READ billSizes CONSTANT)
    Q_PROPERTY(QStringList kotSizes READ kotSizes CONSTANT)

public:
    explicit DefaultPreferences(QObject *parent = nullptr);

    /** Reads the store, writing the defaults of missing flags. The view's creation calls it. */
    Q_INVOKABLE void load();
    /** The "PIN lock" row: asks the backend whether a PIN is set, then opens "set-pin". */
    Q_INVOKABLE void openPinLock();
    QCoro::Task<> openPinLockTask();

    [[nodiscard]] bool shareButton() const;
    void setShareButton(bool on);
    [[nodiscard]] bool barcodeButton() const;
    void setBarcodeButton(bool on);
    [[nodiscard]] bool pendingOrders() const;
    void setPendingOrders(bool on);
    [[nodiscard]] QString defaultBill() const;
    void setDefaultBill(const QString &size);
    [[nodiscard]] QString kotSize() const;
    void setKotSize(const QString &size);
    [[nodiscard]] static QStringList billSizes();
    [[nodiscard]] static QStringList kotSizes();

protected:
    void opened() override { load(); }

Q_SIGNALS:
    void changed();

private:
    Preferences &store() const;
};
