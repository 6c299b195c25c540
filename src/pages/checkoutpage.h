#pragma once

#include "documents/checkoutdocuments.h"
#include "models/order.h"
#include "models/ordertotals.h"
#include "models/routeargs.h"
#include "models/user.h"
#include "pageobject.h"
#include "partysuggestions.h"
#include "state/checkoutcubit.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>

#include "state/pagedlistmodel.h"

/**
 * "/checkout": the last step of every order kind. Shows the order's totals,
 * takes the receiver ("Bill to"), the party and up to four payment rows,
 * checks them, reads the three counts and saves the order through its
 * CheckoutCubit; after the save (or before it, when the shop wants to share
 * first) the share modal offers "Print" and "WhatsApp".
 *
 * One submission at a time: from the first tap on "Save" until the save was
 * answered the screen is `submitting` and further taps are ignored; a stored
 * order is never offered for saving again. A sale that came from a pending
 * bill closes that bill only once the sale was stored. Documents made after a
 * save carry the number the backend stored the order under.
 */
class CheckoutPage : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(CheckoutPage)
    /** The route argument: `CheckoutPageArgs`. */
    Q_PROPERTY(QVariant arguments READ arguments WRITE setArguments NOTIFY argumentsChanged)
    /** "sale", "purchase", "estimate" or "saleReturn". */
    Q_PROPERTY(QString kind READ kind NOTIFY argumentsChanged)
    /** False for a stored sale opened only to share or print it again. */
    Q_PROPERTY(bool editable READ editable NOTIFY argumentsChanged)
    /** An estimate stored before (it has an "estimateNum"): "Convert to Sale" is offered. */
    Q_PROPERTY(bool existingEstimate READ existingEstimate NOTIFY argumentsChanged)

    Q_PROPERTY(QString totalbasePrice READ totalbasePrice NOTIFY totalsChanged)
    Q_PROPERTY(QString totalgstPrice READ totalgstPrice NOTIFY totalsChanged)
    Q_PROPERTY(QString totalDiscount READ totalDiscount NOTIFY totalsChanged)
    Q_PROPERTY(QString totalPrice READ totalPrice NOTIFY totalsChanged)

    Q_PROPERTY(bool billTo READ billTo WRITE setBillTo NOTIFY billToChanged)
    Q_PROPERTY(bool convertToSale READ convertToSale WRITE setConvertToSale NOTIFY layoutChanged)
    Q_PROPERTY(QString receiverName READ receiverName WRITE setReceiverName NOTIFY receiverChanged)
    Q_PROPERTY(QString businessName READ businessName WRITE setBusinessName NOTIFY receiverChanged)
    Q_PROPERTY(QString businessAddress READ businessAddress WRITE setBusinessAddress NOTIFY
                   receiverChanged)
    Q_PROPERTY(QString gstin READ gstin WRITE setGstin NOTIFY receiverChanged)
    Q_PROPERTY(QString dlNumber READ dlNumber WRITE setDlNumber NOTIFY receiverChanged)

    /** The party field's text; a party is picked only from the suggestions. */
    Q_PROPERTY(QString partyText READ partyText NOTIFY partyChanged)
    Q_PROPERTY(QString partyError READ partyError NOTIFY partyChanged)
    /** The party suggestions (role "name"). */
    Q_PROPERTY(PagedListModelBase *suggestions READ suggestions CONSTANT)

    /** Payment rows: a mode and an amount text per row, and their messages. */
    Q_PROPERTY(QStringList modeFields READ modeFields NOTIFY paymentsChanged)
    Q_PROPERTY(QStringList amountFields READ amountFields NOTIFY paymentsChanged)
    Q_PROPERTY(QStringList modeErrors READ modeErrors NOTIFY paymentsChanged)
    Q_PROPERTY(QStringList amountErrors READ amountErrors NOTIFY paymentsChanged)
    Q_PROPERTY(int paymentRowCount READ paymentRowCount NOTIFY paymentsChanged)
    Q_PROPERTY(bool singlePayment READ singlePayment NOTIFY paymentsChanged)
    Q_PROPERTY(bool hasCredit READ hasCredit NOTIFY paymentsChanged)
    Q_PROPERTY(bool canAddPayment READ canAddPayment NOTIFY paymentsChanged)

    /** The party field and (but for a sales return) the payment rows. */
    Q_PROPERTY(bool showPartyColumn READ showPartyColumn NOTIFY layoutChanged)
    Q_PROPERTY(bool showPaymentRows READ showPaymentRows NOTIFY layoutChanged)
    Q_PROPERTY(bool showSubmit READ showSubmit NOTIFY layoutChanged)
    Q_PROPERTY(bool showShare READ showShare NOTIFY layoutChanged)
    Q_PROPERTY(bool showSave READ showSave NOTIFY layoutChanged)
    /** A submission is under way (counts and save): the form gives way to a progress ring. */
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    /** The order is stored. */
    Q_PROPERTY(bool saved READ saved NOTIFY layoutChanged)
    Q_PROPERTY(QString networkTimeStamp READ networkTimeStamp NOTIFY networkTimeStampChanged)

    /** The share modal: opened after a save (or from "Share"), its title and confirmation. */
    Q_PROPERTY(bool shareAfterSubmit READ shareAfterSubmit NOTIFY shareChanged)
    Q_PROPERTY(QString shareTitle READ shareTitle NOTIFY shareChanged)
    Q_PROPERTY(QString shareConfirmation READ shareConfirmation NOTIFY shareChanged)
    /** A document is being made. */
    Q_PROPERTY(bool printing READ printing NOTIFY printingChanged)
    /** The message under the WhatsApp number field. */
    Q_PROPERTY(QString numberError READ numberError NOTIFY numberErrorChanged)

public:
    /** At most this many payment rows. */
    static constexpr int maxPaymentRows = 4;

    explicit CheckoutPage(QObject *parent = nullptr);
    ~CheckoutPage() override;

    [[nodiscard]] QVariant arguments() const { return QVariant::fromValue(m_args); }
    void setArguments(const QVariant &arguments);
    [[nodiscard]] QString kind() const;
    [[nodiscard]] OrderType orderType() const { return m_args.orderType; }
    [[nodiscard]] bool editable() const { return m_args.editable.value_or(true); }
    [[nodiscard]] bool existingEstimate() const;
    [[nodiscard]] std::shared_ptr<Order> order() const { return m_args.order; }

    [[nodiscard]] QString totalPrice() const;
    [[nodiscard]] QString totalbasePrice() const;
    [[nodiscard]] QString totalgstPrice() const;
    [[nodiscard]] QString totalDiscount() const;

    [[nodiscard]] bool billTo() const { return m_billTo; }
    void setBillTo(bool on);
    [[nodiscard]] bool convertToSale() const { return m_convertToSale; }
    void setConvertToSale(bool on);
    [[nodiscard]] QString receiverName() const { return m_receiverName; }
    void setReceiverName(const QString &text);
    [[nodiscard]] QString businessName() const { return m_businessName; }
    void setBusinessName(const QString &text);
    [[nodiscard]] QString businessAddress() const { return m_businessAddress; }
    void setBusinessAddress(const QString &text);
    [[nodiscard]] QString gstin() const { return m_gstin; }
    void setGstin(const QString &text);
    [[nodiscard]] QString dlNumber() const { return m_dlNumber; }
    void setDlNumber(const QString &text);

    [[nodiscard]] QString partyText() const { return m_partyText; }
    [[nodiscard]] QString partyError() const { return m_partyError; }
    [[nodiscard]] PagedListModelBase *suggestions() const;

    [[nodiscard]] QStringList modeFields() const { return m_modeFields; }
    [[nodiscard]] QStringList amountFields() const { return m_amountFields; }
    [[nodiscard]] QStringList modeErrors() const { return m_modeErrors; }
    [[nodiscard]] QStringList amountErrors() const { return m_amountErrors; }
    [[nodiscard]] int paymentRowCount() const { return static_cast<int>(m_modeFields.size()); }
    [[nodiscard]] bool singlePayment() const { return m_singlePayment; }
    [[nodiscard]] bool hasCredit() const { return m_hasCredit; }
    [[nodiscard]] bool canAddPayment() const { return paymentRowCount() < maxPaymentRows; }

    [[nodiscard]] bool showPartyColumn() const;
    [[nodiscard]] bool showPaymentRows() const;
    [[nodiscard]] bool showSubmit() const;
    [[nodiscard]] bool showShare() const;
    [[nodiscard]] bool showSave() const;
    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] bool saved() const { return m_saved; }
    [[nodiscard]] QString networkTimeStamp() const { return m_networkTimeStamp; }
    [[nodiscard]] bool sharePreference() const { return m_sharePreference; }

    [[nodiscard]] bool shareAfterSubmit() const { return m_shareAfterSubmit; }
    [[nodiscard]] QString shareTitle() const;
    [[nodiscard]] QString shareConfirmation() const;
    [[nodiscard]] bool printing() const { return m_printing; }
    [[nodiscard]] QString numberError() const { return m_numberError; }

    [[nodiscard]] const User &currentUser() const { return m_currentUser; }
    [[nodiscard]] CheckoutCubit *cubit() const { return m_cubit; }

    // Payment rows.
    /** Adds an empty row while fewer than four exist. */
    Q_INVOKABLE void _addPaymentMethodField();
    /** Removes the last row (never the first); one row left: single payment, its amount cleared. */
    Q_INVOKABLE void _removePaymentMethodField();
    Q_INVOKABLE void setMode(int row, const QString &mode);
    Q_INVOKABLE void setAmount(int row, const QString &amount);
    /** `hasCredit` from the rows' modes. */
    void checkCredit();
    /** Rebuilds the order's "modeOfPayment" from the rows. */
    void includePayments();
    /** The rows' amounts against the grand total (off by at most 0.99); a mismatch is said. */
    bool checkAmounts();

    // Party.
    /** The party field changed: the picked party is let go; suggestions follow the typing. */
    Q_INVOKABLE void partyEdited(const QString &text);
    /** A suggestion was chosen: it becomes the order's party. */
    Q_INVOKABLE void chooseSuggestion(int row);
    /** The add icon: the party editor for a new customer (a supplier for a purchase). */
    Q_INVOKABLE void createParty();

    // Submission.
    /** "Save" or "Submit". */
    Q_INVOKABLE void submit();
    QCoro::Task<> _onTapSubmit();

    // Sharing.
    /** "Share": the modal before saving, once the account was loaded. */
    Q_INVOKABLE void share();
    QCoro::Task<> shareTask();
    /** The modal's "Print". */
    Q_INVOKABLE void print();
    QCoro::Task<> printTask();
    /** A choice of the size dialog: "58mm", "80mm" or "A4". */
    Q_INVOKABLE void chooseSize(const QString &size);
    QCoro::Task<> chooseSizeTask(QString size);
    /** The modal's "WhatsApp": the number dialog. */
    Q_INVOKABLE void whatsApp();
    /** Enter in the number field. */
    Q_INVOKABLE void numberSubmitted(const QString &text);
    /** "Yes" in the number dialog. */
    Q_INVOKABLE void numberConfirmed(const QString &text);
    /** The modal's close icon or the back key. */
    Q_INVOKABLE void closeShareModal();
    QCoro::Task<> closeShareModalTask();

    /** Opens the share modal with the account loaded for it. */
    void openShareModal(const User &account, bool afterSubmit);
    /** The WhatsApp link of the order for "91" + `phone`, opened when WhatsApp can open it. */
    QUrl _launchUrl(const QString &phone);

    /** Fills `networkTimeStamp` from the network time, or the device clock. */
    QCoro::Task<> fetchNTPTime();
    /** Loads the signed-in account into `currentUser`. */
    QCoro::Task<> getUserData();

Q_SIGNALS:
    void argumentsChanged();
    void totalsChanged();
    void billToChanged();
    void receiverChanged();
    void partyChanged();
    void paymentsChanged();
    void layoutChanged();
    void submittingChanged();
    void networkTimeStampChanged();
    void shareChanged();
    void printingChanged();
    void numberErrorChanged();
    /** The share modal is to open, and to close. */
    void shareModalRequested();
    void shareModalDone();
    /** The size dialog is to open, and to close. */
    void sizeDialogRequested();
    void sizeDialogDone();
    /** The WhatsApp number dialog is to open. */
    void numberDialogRequested();
    /** The pending bill of the stored sale was deleted, or could not be (`deleted` false). */
    void pendingBillDeleted(bool deleted);

protected:
    void opened() override;

private:
    void init();
    void calculate();
    static void _onTotalChange(const QString &priceText, Product &product);
    [[nodiscard]] OrderTotals totals() const;
    [[nodiscard]] bool validate();
    void setSubmitting(bool on);
    void setNumberError(const QString &error);
    void writeReceiver(std::optional<QString> Order::*field, QString &mine, const QString &text);
    [[nodiscard]] QCoro::Task<> saveByKind(qint64 sales, qint64 purchases, qint64 estimates);
    [[nodiscard]] QCoro::Task<> afterSaved();
    [[nodiscard]] QString successMessage(bool modal) const;
    void goHome();
    [[nodiscard]] tavlo::documents::CheckoutDocumentInput documentInput() const;
    [[nodiscard]] tavlo::documents::CheckoutDocuments documents() const;
    QCoro::Task<bool> printA4();
    QCoro::Task<bool> printReceipt(tavlo::documents::RollWidth width);
    static QCoro::Task<> deletePendingBill(QPointer<CheckoutPage> page, QString kotId);

    CheckoutPageArgs m_args;
    CheckoutCubit *m_cubit = nullptr;
    PartySuggestions m_suggestions;

    User m_currentUser;
    bool m_userLoaded = false;
    QString m_networkTimeStamp;
    bool m_billTo = false;
    bool m_hasCredit = false;
    bool m_singlePayment = true;
    bool m_convertToSale = false;
    QStringList m_modeFields{QString()};
    QStringList m_amountFields{QString()};
    QStringList m_modeErrors{QString()};
    QStringList m_amountErrors{QString()};
    bool m_sharePreference = false;
    bool m_preferenceLoading = false;
    QString m_receiverName;
    QString m_businessName;
    QString m_businessAddress;
    QString m_gstin;
    QString m_dlNumber;
    QString m_partyText;
    QString m_partyError;

    bool m_submitting = false;
    bool m_saved = false;
    /** What the order was stored as, and under which number: documents print that number. */
    std::optional<tavlo::documents::CountKind> m_savedKind;
    std::optional<qint64> m_savedNumber;

    User m_shareAccount;
    bool m_shareAfterSubmit = false;
    bool m_printing = false;
    QString m_numberError;
};
