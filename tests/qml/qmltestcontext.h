#pragma once

#include "fakebackend.h"
#include "testapp.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <memory>

/**
 * What a QML test sees of its surroundings: a fake backend to script, the
 * snackbars shown, the navigator's routes and the links opened. `reset()`
 * starts a test afresh (empty backend script, empty cookie jar, a stack of one
 * screen, no snackbars).
 */
class QmlTestContext : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString origin READ origin CONSTANT)
    /** The code the last camera scan gave ("" when cancelled); `scanFinished` once it ended. */
    Q_PROPERTY(QString lastScan READ lastScan NOTIFY scanChanged)
    Q_PROPERTY(bool scanFinished READ scanFinished NOTIFY scanChanged)

public:
    explicit QmlTestContext(QObject *parent = nullptr);
    ~QmlTestContext() override;

    [[nodiscard]] QString origin() const;

    Q_INVOKABLE void reset();
    /** Scripts a standing JSON answer; `body` is JSON text. */
    Q_INVOKABLE void onJson(const QString &method, const QString &path, int status,
                            const QString &body);
    /** Scripts a one-time JSON answer. */
    Q_INVOKABLE void queueJson(const QString &method, const QString &path, int status,
                               const QString &body);
    Q_INVOKABLE int requestCount(const QString &method, const QString &path) const;
    /** The body of the last request to method and path, "" when there was none. */
    Q_INVOKABLE QString lastBody(const QString &method, const QString &path) const;

    Q_INVOKABLE QStringList snackMessages() const;
    Q_INVOKABLE QStringList routes() const;
    Q_INVOKABLE QStringList launchedUrls() const;

    /** A `ProductListPageArgs` for a view's routeArgument ("sale", "purchase", ... or "none"). */
    Q_INVOKABLE QVariant productListArgs(bool isSelecting, const QString &orderType) const;
    /**
     * Where a test may save pictures of what it shows, for a person to look at:
     * $TAVLOPOS_SCREENSHOT_DIR, or "" (no pictures) when it is not set.
     */
    Q_INVOKABLE QString screenshotDir() const;
    /**
     * A `BillingPageArgs` with lines from JSON text: a list of {"item": an
     * inventory item, "quantity", "discount" (text, default "0"), "price"
     * (default 0)}; an empty kotId or tableNo is left out. */
    Q_INVOKABLE QVariant billingPageArgs(const QString &linesJson, const QString &kotId,
                                         const QString &tableNo) const;
    /** An `EstimateBillingPageArgs` of an estimate with those lines. */
    Q_INVOKABLE QVariant estimateArgs(const QString &linesJson, bool isEdit) const;
    /**
     * Closes the product list as its "Continue" does: pops the navigator with
     * the picked products, JSON text [{"item", "quantity"}].
     */
    Q_INVOKABLE void popWithPicked(const QString &pickedJson);
    /** Sets a flag preference by its key ("barcode-button-preference", ...). */
    Q_INVOKABLE void setFlagPreference(const QString &key, bool on);
    /** A `CreateProductArgs`; an empty id opens a new product. */
    Q_INVOKABLE QVariant createProductArgs(const QString &id, bool isCopy) const;
    /** Route arguments a view is opened with: the credit ledger's and the party editor's. */
    Q_INVOKABLE QVariant screenArguments(const QString &partyId, const QString &name,
                                         const QString &phoneNumber, int kindIndex) const;
    Q_INVOKABLE QVariant createPartyArguments(const QString &id, const QString &name,
                                              const QString &phoneNumber, const QString &address,
                                              const QString &type) const;

    /**
     * A `CheckoutPageArgs` for an order decoded from `orderJson` (its wire
     * form); `orderType` "sale", "purchase", "estimate" or "saleReturn";
     * `editable` -1 (unset), 0 or 1.
     */
    Q_INVOKABLE QVariant checkoutArgs(const QString &orderType, const QString &orderJson,
                                      int editable) const;
    /** Sets a preference of the test's store ("defaultBill", "share-button-preference"). */
    Q_INVOKABLE void setPreference(const QString &key, const QVariant &value) const;
    /**
     * A report table's `tableArg`: `kind` ("sale", "expense", ...) and its
     * orders from a JSON list, the list repeated `copies` times (large reports).
     */
    Q_INVOKABLE QVariant reportTableArgs(const QString &kind, const QString &ordersJson,
                                         int copies = 1) const;

    /** Runs the camera scanner as a screen would and records what it gives. */
    Q_INVOKABLE void startCameraScan();
    [[nodiscard]] QString lastScan() const { return m_lastScan; }
    [[nodiscard]] bool scanFinished() const { return m_scanFinished; }

Q_SIGNALS:
    void scanChanged();

private:
    QCoro::Task<> runCameraScan();

    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<TestApp> m_app;
    QString m_lastScan;
    bool m_scanFinished = false;
};
