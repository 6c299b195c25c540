#pragma once

#include "pageobject.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include <QCoroTask>

class Preferences;
struct PrinterSettings;
struct ScaleLabelFormat;

/**
 * The preferences screen: three switches and two sizes, the receipt printer
 * (where it is, its paper, a test page), the shop's UPI id and the weighing
 * scale's labels, each stored the moment it changes, and the "PIN lock" row
 * that opens the PIN settings.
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
    /** Weighing-scale labels are read as item and weight (or price). */
    Q_PROPERTY(bool scaleLabels READ scaleLabels WRITE setScaleLabels NOTIFY changed)
    /** The labels' prefix, "20" to "29". */
    Q_PROPERTY(
        QString scaleLabelPrefix READ scaleLabelPrefix WRITE setScaleLabelPrefix NOTIFY changed)
    /** Digits of the item code, 4 to 6. */
    Q_PROPERTY(int scaleLabelItemDigits READ scaleLabelItemDigits WRITE setScaleLabelItemDigits
                   NOTIFY changed)
    /** The rest of a label is the price in paise (else the weight in grams). */
    Q_PROPERTY(bool scaleLabelPrice READ scaleLabelPrice WRITE setScaleLabelPrice NOTIFY changed)
    /** How a label of the chosen format reads, e.g. "20 01234 00750 4: item 01234, 0.750 kg". */
    Q_PROPERTY(QString scaleLabelExample READ scaleLabelExample NOTIFY changed)
    Q_PROPERTY(QStringList scaleLabelPrefixes READ scaleLabelPrefixes CONSTANT)
    Q_PROPERTY(QList<int> scaleLabelItemDigitChoices READ scaleLabelItemDigitChoices CONSTANT)
    /** Where receipts and KOTs go: one of `printerKinds` ("PDF viewer" until chosen). */
    Q_PROPERTY(QString printerKind READ printerKind WRITE setPrinterKind NOTIFY changed)
    Q_PROPERTY(QStringList printerKinds READ printerKinds CONSTANT)
    /** Which of the printer's rows show: "network", "usb", "queue" or "" (the PDF viewer). */
    Q_PROPERTY(QString printerConnection READ printerConnection NOTIFY changed)
    /** The network printer's "host" or "host:port", as typed. */
    Q_PROPERTY(QString printerAddress READ printerAddress WRITE setPrinterAddress NOTIFY changed)
    Q_PROPERTY(QString printerDevice READ printerDevice WRITE setPrinterDevice NOTIFY changed)
    Q_PROPERTY(QString printerQueue READ printerQueue WRITE setPrinterQueue NOTIFY changed)
    /** What is missing or wrong in the chosen printer's row; "" when it can print. */
    Q_PROPERTY(QString printerError READ printerError NOTIFY changed)
    /** "80 mm" or "58 mm". */
    Q_PROPERTY(QString paperWidth READ paperWidth WRITE setPaperWidth NOTIFY changed)
    Q_PROPERTY(QStringList paperWidths READ paperWidths CONSTANT)
    /** The UPI id as typed; stored once it is one (or empty). */
    Q_PROPERTY(QString upiId READ upiId WRITE setUpiId NOTIFY changed)
    Q_PROPERTY(QString upiIdError READ upiIdError NOTIFY changed)
    /** The test page is on its way. */
    Q_PROPERTY(bool printingTestPage READ printingTestPage NOTIFY printingTestPageChanged)
    /** Whether the backend has a PIN: the "PIN lock" row says so. */
    Q_PROPERTY(PinState pinState READ pinState NOTIFY pinStateChanged)
    Q_PROPERTY(QString pinLockText READ pinLockText NOTIFY pinStateChanged)
    Q_PROPERTY(QString pinLockAction READ pinLockAction NOTIFY pinStateChanged)

public:
    enum class PinState {
        Unknown, ///< not asked yet, or the backend did not say
        Set,     ///< a PIN protects the protected actions
        NotSet,  ///< no PIN
    };
    Q_ENUM(PinState)

    explicit DefaultPreferences(QObject *parent = nullptr);

    [[nodiscard]] PinState pinState() const { return m_pinState; }
    [[nodiscard]] QString pinLockText() const;
    [[nodiscard]] QString pinLockAction() const;
    /** Asks the backend whether a PIN is set (quietly: the row shows the answer). */
    QCoro::Task<> refreshPinState();

    /** Reads the store, writing the defaults of missing flags. The view's creation calls it. */
    Q_INVOKABLE void load();
    /**
     * The "PIN lock" row: asks the backend whether a PIN is set, then opens
     * "set-pin"; the row is brought up to date when that screen closes.
     */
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

    [[nodiscard]] bool scaleLabels() const;
    void setScaleLabels(bool on);
    [[nodiscard]] QString scaleLabelPrefix() const;
    void setScaleLabelPrefix(const QString &prefix);
    [[nodiscard]] int scaleLabelItemDigits() const;
    void setScaleLabelItemDigits(int digits);
    [[nodiscard]] bool scaleLabelPrice() const;
    void setScaleLabelPrice(bool price);
    [[nodiscard]] QString scaleLabelExample() const;
    [[nodiscard]] static QStringList scaleLabelPrefixes();

    [[nodiscard]] QString printerKind() const;
    void setPrinterKind(const QString &kind);
    [[nodiscard]] static QStringList printerKinds();
    [[nodiscard]] QString printerConnection() const;
    [[nodiscard]] QString printerAddress() const;
    void setPrinterAddress(const QString &address);
    [[nodiscard]] QString printerDevice() const;
    void setPrinterDevice(const QString &device);
    [[nodiscard]] QString printerQueue() const;
    void setPrinterQueue(const QString &queue);
    [[nodiscard]] QString printerError() const;
    [[nodiscard]] QString paperWidth() const;
    void setPaperWidth(const QString &width);
    [[nodiscard]] static QStringList paperWidths();
    [[nodiscard]] QString upiId() const { return m_upiId; }
    void setUpiId(const QString &id);
    [[nodiscard]] QString upiIdError() const;
    [[nodiscard]] bool printingTestPage() const { return m_printingTestPage; }

    /**
     * "Print test page": a short page to the chosen printer (or as a PDF to the
     * viewer); a failure shows in a snackbar with "Open PDF", a print that
     * reached the printer says so.
     */
    Q_INVOKABLE void printTestPage();
    QCoro::Task<> printTestPageTask();
    [[nodiscard]] static QList<int> scaleLabelItemDigitChoices();

protected:
    void opened() override;

Q_SIGNALS:
    void changed();
    void pinStateChanged();
    void printingTestPageChanged();

private:
    Preferences &store() const;
    /** Stores the scale label format after `edit`; an edit that makes it invalid is dropped. */
    void editScaleLabelFormat(const std::function<void(ScaleLabelFormat &)> &edit);
    void setPinState(PinState state);
    /** Stores the printer setting after `edit`. */
    void editPrinter(const std::function<void(PrinterSettings &)> &edit);

    PinState m_pinState = PinState::Unknown;
    QString m_upiId;
    bool m_printingTestPage = false;
};
