/*
 * Runs the checkout screen: it takes an order as route argument, lets the user complete receiver,
 * party and payments, stores the order and then offers printing and sharing. setArguments() has to
 * come before opening; opened() then prepares the order, the account, the share preference and the
 * cubit that saving needs. submit() validates, writes the payments into the order, reads the
 * counts, saves according to the order type and, on success, opens the share modal. The order in
 * m_args is the shared state: the setters write into it, and saving, documents and the WhatsApp
 * message read from it. The m_submitting, m_saved and m_printing flags keep these asynchronous
 * steps from overlapping or repeating.
 */
#include "checkoutpage.h"

#include "app/appconfig.h"
#include "app/globalservices.h"
#include "app/navigator.h"
#include "app/routes.h"
#include "core/delays.h"
#include "core/locator.h"
#include "core/logging.h"
#include "core/textforms.h"
#include "core/typednumber.h"
#include "documents/documentdelivery.h"
#include "documents/invoicemessage.h"
#include "models/partyargs.h"
#include "platform/networktime.h"
#include "platform/preferences.h"
#include "platform/urllauncher.h"
#include "services/counts.h"
#include "services/partyservice.h"
#include "services/userservice.h"
#include "state/billingcubit.h"
#include "state/pagedlistmodel.h"

#include <QCoroTimer>
#include <QDate>

#include <cmath>

using namespace tavlo::documents;

namespace {

/** Present, not empty and not the text "null". */
bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty() && !tavlo::isNullText(*text);
}

// Compared letter for letter by checkCredit(), so a mode spelled differently would not make a
// party mandatory.
const QString kCredit = QStringLiteral("Credit");

/** The account of a "/me" answer; nothing when it failed or does not decode. */
std::optional<User> accountFrom(const ApiResponse &response)
{
    // The modal opens only for an answer below 300.
    if (response.failed() || response.status() >= 300 || !response.body.is_object() ||
        !response.body.contains("user"))
        return std::nullopt;
    return User::fromMap(response.body["user"]);
}

/** An amount text of a payment row as a number; "" counts 0, anything unreadable nothing. */
std::optional<double> amountOf(const QString &text)
{
    // Keeps "nothing typed" apart from "not a number": validate() accepts an empty amount and
    // checkAmounts() adds 0 for it, while an empty optional becomes an error text.
    if (text.trimmed().isEmpty())
        return 0.0;
    return tavlo::TypedNumber::read(text).value;
}

/** Exactly ten digits (blanks around them aside): a number WhatsApp can be opened for. */
bool isTenDigits(const QString &text)
{
    const QString number = text.trimmed();
    // Only blanks at the ends were trimmed: "98765 43210" still has 11 characters and is refused.
    if (number.size() != 10)
        return false;
    // Compares with '0' to '9' because QChar::isDigit() would also accept the digits of other
    // scripts.
    return std::all_of(number.begin(), number.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

/**
 * A count for the documents: the number the order was stored under for the
 * kind it was stored as, every other count from the backend.
 */
QCoro::Task<std::optional<qint64>> countOrSaved(CountReader read,
                                                std::optional<CountKind> savedKind,
                                                std::optional<qint64> savedNumber, CountKind kind)
{
    // With a sale stored as 42, a request for the sales count gives 42 without a backend call,
    // while a request for purchases still goes to the backend. The parameters are taken by value
    // so that they live in the coroutine frame until the answer arrives.
    if (savedKind && savedNumber && *savedKind == kind)
        co_return savedNumber;
    co_return co_await read(kind);
}

} // namespace

/** The party suggestions of the field: one page, replaced by every search; the latest answer wins. */
CheckoutPage::CheckoutPage(QObject *parent)
    : PageObject(parent), m_suggestions(this, [this] {
          // A callback rather than a fixed kind, since the order type is not known at
          // construction; it arrives later through setArguments().
          return orderType() == OrderType::purchase ? PartyKind::supplier : PartyKind::customer;
      })
{}

CheckoutPage::~CheckoutPage() = default;

PagedListModelBase *CheckoutPage::suggestions() const
{
    return m_suggestions.model();
}

// The arguments are copied, but the order in them is held by pointer: edits on this screen go to
// the same Order object that the sender of the arguments holds. A variant of another type is
// ignored and the earlier arguments stay.
void CheckoutPage::setArguments(const QVariant &arguments)
{
    if (!arguments.canConvert<CheckoutPageArgs>() || isOpen())
        return; // the order of an open checkout does not change
    m_args = arguments.value<CheckoutPageArgs>();
    Q_EMIT argumentsChanged();
    Q_EMIT layoutChanged();
    Q_EMIT totalsChanged();
}

QString CheckoutPage::kind() const
{
    switch (m_args.orderType) {
    case OrderType::sale:
        return QStringLiteral("sale");
    case OrderType::purchase:
        return QStringLiteral("purchase");
    case OrderType::estimate:
        return QStringLiteral("estimate");
    case OrderType::saleReturn:
        return QStringLiteral("saleReturn");
    case OrderType::none:
        break;
    }
    // Reached for `none`. The switch has no default label, so a compiler with switch warnings on
    // can point out an order type that was added but not handled here.
    return QString();
}

// The estimate number is what tells a stored estimate from a new one. saveByKind() uses this to
// choose between creating, updating and converting, and setConvertToSale() to allow the conversion
// at all.
bool CheckoutPage::existingEstimate() const
{
    return m_args.orderType == OrderType::estimate && m_args.order &&
           hasText(m_args.order->estimateNum);
}

// The order is made non-null first, because the code below, calculate() and saving dereference it.
// The account and the network time are only launched here: they arrive later, and nothing in this
// method may count on them.
void CheckoutPage::opened()
{
    if (!m_args.order)
        m_args.order = std::make_shared<Order>(); // opened without an order: nothing to save
    launch(getUserData());
    init();
    // _onTapSubmit() does nothing as long as this is null.
    m_cubit = new CheckoutCubit(this);
    launch(fetchNTPTime());
    const Order &order = *m_args.order;
    // The receiver's name decides for the whole section: an order with a business name but no
    // receiver name leaves the section closed and its fields empty. A stored text "null" is shown
    // as an empty field.
    if (hasText(order.reciverName)) {
        m_billTo = true;
        m_receiverName = order.reciverName.value_or(QString());
        m_businessName = hasText(order.businessName) ? *order.businessName : QString();
        m_businessAddress = hasText(order.businessAddress) ? *order.businessAddress : QString();
        m_gstin = hasText(order.gst) ? *order.gst : QString();
        Q_EMIT billToChanged();
        Q_EMIT receiverChanged();
    }
    if (order.party && order.party->name) {
        // A party chosen earlier (a stored sale) shows in the field.
        m_partyText = *order.party->name;
        Q_EMIT partyChanged();
    }
    // An order that cannot be edited gets its tax parts derived again from the line prices, so
    // that they fit the prices shown.
    if (!editable())
        calculate();
    Q_EMIT layoutChanged();
}

// A failed request leaves m_userLoaded false. afterSaved() looks at that flag before it falls back
// to this account for sharing.
QCoro::Task<> CheckoutPage::getUserData()
{
    const ApiResponse response = co_await guarded(UserService().me());
    if (auto user = accountFrom(response)) {
        m_currentUser = *user;
        m_userLoaded = true;
    }
}

// showShare() hides the button while the flag is up. No signal is sent here; opened() emits
// layoutChanged() at its end, which makes the value read here visible.
void CheckoutPage::init()
{
    m_preferenceLoading = true;
    m_sharePreference = locator().get<Preferences>().shareButton();
    m_preferenceLoading = false;
}

// Launched at opening and awaited once more by saveByKind() when a sales return is saved while the
// stamp is still empty.
QCoro::Task<> CheckoutPage::fetchNTPTime()
{
    const QString server = locator().get<AppConfig>().timeServer;
    const QDateTime now = co_await guarded(NetworkTime::now(server, Delays::networkTime));
    assign(m_networkTimeStamp, NetworkTime::stamp(now), &CheckoutPage::networkTimeStampChanged);
}

// Needs a non-null order. The price goes through text with two decimals because _onTotalChange()
// takes a typed price; 12.5 becomes "12.50". Lines without a product are skipped, and the totals
// signal is sent once, after all lines are done.
void CheckoutPage::calculate()
{
    for (const auto &line : m_args.order->orderItems) {
        if (line && line->product)
            _onTotalChange(QString::asprintf("%.2f", line->price), *line->product);
    }
    Q_EMIT totalsChanged();
}

// Changes the product in place, so the order's line carries the new values. A price that cannot be
// read leaves the product untouched; a missing or unreadable GST rate counts as 0, which makes the
// whole price the base.
void CheckoutPage::_onTotalChange(const QString &priceText, Product &product)
{
    double p = 0;
    if (!tavlo::parseNumber(priceText, p))
        return;
    product.sellingPrice = p;
    double rate = 0;
    if (tavlo::isNullText(product.GSTRate) || !tavlo::parseNumber(product.GSTRate, rate))
        rate = 0.0;
    // The price includes the tax. For a price of 118 and a rate of 18 the base is 118 * 100 / 118
    // = 100, the IGST 18, and the CGST and SGST 9 each.
    const double base = p * 100 / (100 + rate);
    product.baseSellingPrice = tavlo::shortForm(base);
    product.saleIGST = tavlo::fixed2(p - base);
    product.saleCGST = tavlo::fixed2((p - base) / 2);
    product.saleSGST = tavlo::fixed2((p - base) / 2);
}

// Calculated anew from the order's lines on each call, with no cached copy to keep up to date.
// Code that needs several figures takes one result and reads them from it, as documentInput()
// does.
OrderTotals CheckoutPage::totals() const
{
    if (!m_args.order)
        return {};
    return OrderTotals::of(m_args.order->orderItems, m_args.orderType);
}

QString CheckoutPage::totalPrice() const
{
    return totals().totalPriceText();
}

QString CheckoutPage::totalbasePrice() const
{
    return totals().totalbasePriceText();
}

QString CheckoutPage::totalgstPrice() const
{
    return totals().totalgstPriceText();
}

QString CheckoutPage::totalDiscount() const
{
    return totals().totalDiscountText();
}

// --- Receiver ---------------------------------------------------------------

void CheckoutPage::setBillTo(bool on)
{
    // Turning it off only hides the fields: what was typed stays in the order.
    assign(m_billTo, on, &CheckoutPage::billToChanged);
}

// Locked once the order is stored, because the success texts, the buttons and the documents still
// read this flag afterwards and have to describe what was saved.
void CheckoutPage::setConvertToSale(bool on)
{
    if (!existingEstimate() || m_saved)
        return;
    assign(m_convertToSale, on, &CheckoutPage::layoutChanged);
}

// The member pointer selects the Order field, so the four setters share one way of keeping the
// page's text and the order in step. Unchanged text returns early: a bound field that echoes its
// value causes no further signal, and a field that was never filled stays unset in the order.
void CheckoutPage::writeReceiver(std::optional<QString> Order::*field, QString &mine,
                                 const QString &text)
{
    if (mine == text)
        return;
    mine = text;
    if (m_args.order)
        (*m_args.order).*field = text;
    Q_EMIT receiverChanged();
}

void CheckoutPage::setReceiverName(const QString &text)
{
    writeReceiver(&Order::reciverName, m_receiverName, text);
}

void CheckoutPage::setBusinessName(const QString &text)
{
    writeReceiver(&Order::businessName, m_businessName, text);
}

void CheckoutPage::setBusinessAddress(const QString &text)
{
    writeReceiver(&Order::businessAddress, m_businessAddress, text);
}

void CheckoutPage::setGstin(const QString &text)
{
    writeReceiver(&Order::gst, m_gstin, text);
}

// Unlike the other receiver fields this one is not written to the order; it reaches the documents
// through documentInput().
void CheckoutPage::setDlNumber(const QString &text)
{
    assign(m_dlNumber, text, &CheckoutPage::receiverChanged);
}

// --- Layout -----------------------------------------------------------------

bool CheckoutPage::showPartyColumn() const
{
    // An estimate has no party column until it is being converted to a sale; the other order types
    // have one while they can be edited.
    return (m_args.orderType != OrderType::estimate && editable()) || m_convertToSale;
}

bool CheckoutPage::showPaymentRows() const
{
    // A sales return takes no payment rows, which matches saveByKind(), where a return is stored
    // without checkAmounts().
    return showPartyColumn() && m_args.orderType != OrderType::saleReturn;
}

bool CheckoutPage::showSubmit() const
{
    // Together with showSave() this offers at most one of the two buttons: m_convertToSale decides
    // which, and both disappear once the order is stored.
    return m_convertToSale && !m_saved;
}

bool CheckoutPage::showShare() const
{
    // With the preference on, sharing is offered except during a conversion; with it off, only for
    // an order that cannot be edited.
    if (m_preferenceLoading)
        return false;
    return (m_sharePreference && !m_convertToSale) || (!m_sharePreference && !editable());
}

bool CheckoutPage::showSave() const
{
    return editable() && !m_convertToSale && !m_saved;
}

// --- Payment rows -----------------------------------------------------------

void CheckoutPage::_addPaymentMethodField()
{
    if (!canAddPayment() || m_saved)
        return;
    // The four lists run in parallel, one entry per row. Adding and removing must touch all of
    // them, or a row index valid for one would be out of range for another.
    m_modeFields.append(QString());
    m_amountFields.append(QString());
    m_modeErrors.append(QString());
    m_amountErrors.append(QString());
    m_singlePayment = paymentRowCount() <= 1;
    Q_EMIT paymentsChanged();
}

void CheckoutPage::_removePaymentMethodField()
{
    if (paymentRowCount() <= 1 || m_saved)
        return;
    m_modeFields.removeLast();
    m_amountFields.removeLast();
    m_modeErrors.removeLast();
    m_amountErrors.removeLast();
    // Back at a single row, the typed amount no longer counts: includePayments() puts the grand
    // total there. An old partial amount and its error would only mislead.
    if (paymentRowCount() == 1) {
        m_singlePayment = true;
        m_amountFields[0].clear();
        m_amountErrors[0].clear();
    }
    checkCredit(); // the removed row may have been the credit one
    Q_EMIT paymentsChanged();
}

void CheckoutPage::setMode(int row, const QString &mode)
{
    if (row < 0 || row >= paymentRowCount())
        return;
    m_modeFields[row] = mode;
    m_modeErrors[row].clear();
    // Done before the signal below so that its listeners find m_hasCredit up to date.
    checkCredit();
    Q_EMIT paymentsChanged();
}

void CheckoutPage::setAmount(int row, const QString &amount)
{
    if (row < 0 || row >= paymentRowCount() || m_amountFields.at(row) == amount)
        return;
    m_amountFields[row] = amount;
    m_amountErrors[row].clear();
    Q_EMIT paymentsChanged();
}

// Looks at all rows instead of the changed one: with two credit rows, removing one leaves the flag
// set. The party error goes together with the last credit row, since a party is demanded only for
// credit.
void CheckoutPage::checkCredit()
{
    const bool credit = m_modeFields.contains(kCredit);
    if (m_hasCredit == credit)
        return;
    m_hasCredit = credit;
    if (!credit && !m_partyError.isEmpty()) {
        m_partyError.clear();
        Q_EMIT partyChanged();
    }
    Q_EMIT paymentsChanged();
}

// Replaces the order's payment list as a whole, so calling it again, as numberConfirmed() does
// after a save, adds no duplicates.
void CheckoutPage::includePayments()
{
    if (!m_args.order)
        return;
    std::vector<tavlo::Json> payments;
    // The only payment covers the whole order. Its stored amount is the numeric total; the row
    // gets the same total as text.
    if (m_singlePayment) {
        const OrderTotals sums = totals();
        m_amountFields[0] = sums.totalPriceText();
        payments.push_back(
            {{"mode", m_modeFields.at(0).toStdString()}, {"amount", sums.totalPrice}});
        Q_EMIT paymentsChanged();
    } else {
        for (int row = 0; row < paymentRowCount(); ++row) {
            const QString &mode = m_modeFields.at(row);
            // A row without a mode is left out. For the others a readable amount such as "250.5"
            // is stored as the number 250.5, an empty or unreadable one as the text "0", so a
            // reader of the list has to cope with both JSON types.
            if (mode.isEmpty())
                continue;
            const QString &amount = m_amountFields.at(row);
            double value = 0;
            if (amount.trimmed().isEmpty())
                payments.push_back({{"mode", mode.toStdString()}, {"amount", "0"}});
            else if (tavlo::parseNumber(amount, value))
                payments.push_back({{"mode", mode.toStdString()}, {"amount", value}});
            else
                payments.push_back({{"mode", mode.toStdString()}, {"amount", "0"}});
        }
    }
    m_args.order->modeOfPayment = std::move(payments);
}

bool CheckoutPage::checkAmounts()
{
    // includePayments() sets a single payment to the total, so there is nothing to compare.
    if (m_singlePayment)
        return true;
    // For a total of 100, rows of 60 and 39.5 differ by 0.5 and pass; rows of 60 and 39 differ by
    // 1 and are refused with the message.
    double sum = 0;
    for (const QString &text : std::as_const(m_amountFields))
        sum += amountOf(text).value_or(0);
    // A difference of up to 0.99 passes (a little slack for the binary sum).
    if (std::abs(sum - totals().totalPrice) <= 0.99 + 1e-9)
        return true;
    globals().errorSnackBar(QStringLiteral("Payment amount mismatch. Check grand total."));
    return false;
}

// --- Party ------------------------------------------------------------------

void CheckoutPage::partyEdited(const QString &text)
{
    // Protects a picked party: chooseSuggestion() has already put the name into m_partyText, so
    // the field reporting that same text back ends here instead of resetting the party below.
    if (text == m_partyText)
        return;
    m_partyText = text;
    m_partyError.clear();
    // A credit sale goes only to the party picked from the suggestions.
    if (m_args.order)
        m_args.order->party.reset();
    Q_EMIT partyChanged();
    m_suggestions.typed(text);
}

void CheckoutPage::chooseSuggestion(int row)
{
    if (!m_args.order)
        return;
    // Without a party for this row the text, the party and the open suggestions stay as they are.
    const std::optional<Party> picked = m_suggestions.pick(row);
    if (!picked)
        return;
    const Party &party = *picked;
    m_args.order->party = party;
    // Must be set before partyChanged() is sent, or partyEdited() would take the new name in the
    // field for typing and drop the party again.
    m_partyText = party.name.value_or(QString());
    m_partyError.clear();
    Q_EMIT partyChanged();
    m_suggestions.close();
}

void CheckoutPage::createParty()
{
    // The same rule as for the suggestions: a supplier for a purchase, a customer for everything
    // else.
    const PartyKind kind =
        m_args.orderType == OrderType::purchase ? PartyKind::supplier : PartyKind::customer;
    navigator().pushNamed(Routes::createParty,
                          QVariant::fromValue(CreatePartyArguments::newParty(kind)));
}

// --- Submission -------------------------------------------------------------

void CheckoutPage::setSubmitting(bool on)
{
    assign(m_submitting, on, &CheckoutPage::submittingChanged);
}

// Checks only what the screen shows and goes through all of it before answering, so that the user
// sees every error at once. The sum of the payments is not compared here; saveByKind() does that
// through checkAmounts().
bool CheckoutPage::validate()
{
    bool valid = true;
    if (showPaymentRows()) {
        for (int row = 0; row < paymentRowCount(); ++row) {
            QString modeError;
            if (m_modeFields.at(row).isEmpty())
                modeError = QStringLiteral("Please select a mode of payment");
            QString amountError;
            // Row 1's amount is not editable (nor checked) while it is the only payment.
            const QString &amount = m_amountFields.at(row);
            // The comma is tested first to get its own message: "1,000" is refused for the comma,
            // not as unreadable. An empty amount passes as 0, 99999 is the highest accepted value
            // and 100000 is too much.
            if (row > 0 || !m_singlePayment) {
                if (amount.contains(QLatin1Char(',')))
                    amountError = QStringLiteral("(,) character are not allowed");
                else if (!amountOf(amount))
                    amountError = QStringLiteral("Enter a valid amount");
                else if (*amountOf(amount) > 99999)
                    amountError = row == 0 ? QStringLiteral("Maximum value is 99999")
                                           : QStringLiteral("Amount not correct");
            }
            m_modeErrors[row] = modeError;
            m_amountErrors[row] = amountError;
            valid = valid && modeError.isEmpty() && amountError.isEmpty();
        }
        Q_EMIT paymentsChanged();
    }
    if (showPartyColumn() && m_hasCredit) {
        // Typing a name is not enough, as partyEdited() drops the party with each change. The
        // party must be set, carry the name shown in the field, and that name must not be blank.
        const bool picked = m_args.order && m_args.order->party &&
                            m_args.order->party->name.value_or(QString()) == m_partyText &&
                            !m_partyText.trimmed().isEmpty();
        const QString error =
            picked ? QString() : QStringLiteral("Please select a party for credit order");
        if (error != m_partyError) {
            m_partyError = error;
            Q_EMIT partyChanged();
        }
        valid = valid && picked;
    }
    return valid;
}

void CheckoutPage::submit()
{
    launch(_onTapSubmit());
}

QCoro::Task<> CheckoutPage::_onTapSubmit()
{
    // One submission at a time, and a stored order is never saved again.
    if (m_submitting || m_saved || !m_cubit || !m_args.order)
        co_return;
    // An order that cannot be edited may be saved only as an estimate being converted.
    if (!editable() && !m_convertToSale)
        co_return;
    if (!validate())
        co_return;
    const BusyScope busy(this);
    setSubmitting(true);
    // Lowers the submitting flag on each way out, including the early co_return statements below.
    // It holds a QPointer because the page may be destroyed while the coroutine waits.
    struct Done
    {
        QPointer<CheckoutPage> page;
        ~Done()
        {
            if (page)
                page->setSubmitting(false);
        }
    } done{this};

    // Has to come before saving: saveByKind() sends a copy of the order, and the copy must already
    // contain the payments.
    includePayments();
    // The counts are read one after the other, each only if the one before succeeded. That way
    // lastCountResponse() below belongs to the request that ended the chain.
    const auto sales = co_await guarded(m_cubit->getSalesNum());
    std::optional<qint64> purchases;
    std::optional<qint64> estimates;
    if (sales)
        purchases = co_await guarded(m_cubit->getPurchasesNum());
    if (sales && purchases)
        estimates = co_await guarded(m_cubit->getEstimateNum());
    if (!sales || !purchases || !estimates) {
        // A failed request was reported by the backend client; an answer without its number was not.
        if (m_cubit->lastCountResponse().isSuccess())
            globals().errorSnackBar(
                QStringLiteral("The order number could not be read. Please save again."));
        co_return;
    }
    co_await guarded(saveByKind(*sales, *purchases, *estimates));
    // saveByKind() also returns when the payments do not add up and nothing was sent, so the
    // cubit's state decides whether there is a stored order to continue with.
    if (m_cubit->kind() == CheckoutCubit::Kind::Success)
        co_await guarded(afterSaved());
}

QCoro::Task<> CheckoutPage::saveByKind(qint64 sales, qint64 purchases, qint64 estimates)
{
    // A copy, so that a receiver text or party changed while the request is running does not alter
    // what is being saved.
    const Order order = *m_args.order;
    switch (m_args.orderType) {
    case OrderType::purchase:
        if (!checkAmounts())
            co_return;
        // Set after the amounts were accepted and before the request. documents() combines it with
        // the saved number to give the stored order its own number. The next number is the count
        // plus one: 41 purchases give "42".
        m_savedKind = CountKind::purchases;
        co_await guarded(m_cubit->createPurchaseOrder(order, QString::number(purchases + 1)));
        break;
    case OrderType::saleReturn: {
        // The time request launched at opening may not have finished or may have failed, so it is
        // made once more before the return is stored.
        if (m_networkTimeStamp.isEmpty())
            co_await guarded(fetchNTPTime());
        // A return is not stored under one of the counted kinds; with no kind set, countOrSaved()
        // asks the backend for each count.
        m_savedKind.reset();
        co_await guarded(m_cubit->createSalesReturn(order, m_networkTimeStamp, totalPrice()));
        break;
    }
    case OrderType::estimate:
        // A new estimate takes the next estimate number, a conversion the next sales number, and
        // an update sends no new number. Only the conversion involves payments, hence its check of
        // the amounts.
        if (!existingEstimate()) {
            m_savedKind = CountKind::estimates;
            co_await guarded(m_cubit->createEstimateOrder(order, QString::number(estimates + 1)));
        } else if (m_convertToSale) {
            if (!checkAmounts())
                co_return;
            m_savedKind = CountKind::sales;
            co_await guarded(m_cubit->convertEstimateToSales(order, QString::number(sales + 1)));
        } else {
            m_savedKind = CountKind::estimates;
            co_await guarded(m_cubit->updateEstimateOrder(order));
        }
        break;
    case OrderType::sale:
    case OrderType::none:
        if (!checkAmounts())
            co_return;
        m_savedKind = CountKind::sales;
        co_await guarded(m_cubit->createSalesOrder(order, QString::number(sales + 1)));
        break;
    }
}

QString CheckoutPage::successMessage(bool modal) const
{
    if (m_args.orderType == OrderType::estimate) {
        if (!existingEstimate())
            return modal ? QStringLiteral("Estimate created successfully")
                         : QStringLiteral("Estimate Created Successfully");
        if (m_convertToSale)
            return modal ? QStringLiteral("Estimate converted to Sale")
                         : QStringLiteral("Estimate Converted to Sale");
        return modal ? QStringLiteral("Estimate updated successfully")
                     : QStringLiteral("Estimate Updated successfully");
    }
    return modal ? QStringLiteral("Order created successfully")
                 : QStringLiteral("Order was created successfully");
}

QCoro::Task<> CheckoutPage::afterSaved()
{
    // Raised before the first wait in this method, so that a second submission cannot store the
    // order again.
    m_saved = true;
    m_savedNumber.reset();
    // A number that is not a plain integer, such as "A-7", leaves m_savedNumber empty, and the
    // documents then read the count from the backend.
    if (const auto number = m_cubit->savedNumber()) {
        bool ok = false;
        const qint64 value = number->toLongLong(&ok);
        if (ok)
            m_savedNumber = value;
    }
    Q_EMIT layoutChanged();
    globals().successSnackBar(successMessage(false));

    // The bill of the table is closed once its sale is stored (never before).
    if (m_args.orderType == OrderType::sale && hasText(m_args.order->kotId))
        launch(deletePendingBill(this, *m_args.order->kotId));

    // The save stands whatever this request brings. A fresh account is preferred, then the one
    // from opening; with neither, the modal is skipped and the app goes home.
    const ApiResponse response = co_await guarded(UserService().me());
    if (auto account = accountFrom(response)) {
        openShareModal(*account, true);
    } else if (m_userLoaded) {
        // The order is stored: share with the account loaded at opening.
        openShareModal(m_currentUser, true);
    } else {
        goHome();
    }
}

// The page is reached only through the QPointer, and kotId is a copy, because the page and its
// order may be gone when the request returns.
QCoro::Task<> CheckoutPage::deletePendingBill(QPointer<CheckoutPage> page, QString kotId)
{
    // Runs to its end when the screen closed meanwhile: the bill must not stay open unsaid.
    BillingCubit cubit;
    co_await cubit.deleteBillingOrder(kotId);
    const bool deleted = cubit.kind() == BillingCubit::Kind::Success;
    if (!deleted) {
        qCWarning(lcPages) << "the pending bill of a stored sale was not deleted";
        globals().errorSnackBar(
            QStringLiteral("The sale is saved, but its pending bill could not be closed. "
                           "Delete it from the pending bills."));
    }
    if (page)
        Q_EMIT page->pendingBillDeleted(deleted);
}

void CheckoutPage::goHome()
{
    navigator().pushNamedAndRemoveAll(Routes::home);
}

// --- Sharing ----------------------------------------------------------------

void CheckoutPage::share()
{
    launch(shareTask());
}

// Without a usable account answer no modal opens; unlike afterSaved() this does not fall back to
// the account loaded at opening.
QCoro::Task<> CheckoutPage::shareTask()
{
    const ApiResponse response = co_await guarded(UserService().me());
    if (auto account = accountFrom(response))
        openShareModal(*account, false);
}

// The state is stored before the signals because their listeners read it. The account goes into
// the WhatsApp message; the flag steers the title, the confirmation text and whether closing leads
// home.
void CheckoutPage::openShareModal(const User &account, bool afterSubmit)
{
    m_shareAccount = account;
    m_shareAfterSubmit = afterSubmit;
    Q_EMIT shareChanged();
    Q_EMIT shareModalRequested();
}

// Empty only for an editable order that was just submitted, where shareConfirmation() supplies the
// text instead.
QString CheckoutPage::shareTitle() const
{
    return !editable() || !m_shareAfterSubmit ? QStringLiteral("Share Invoice") : QString();
}

QString CheckoutPage::shareConfirmation() const
{
    return m_shareAfterSubmit ? successMessage(true) : QString();
}

CheckoutDocumentInput CheckoutPage::documentInput() const
{
    CheckoutDocumentInput input;
    input.orderType = m_args.orderType;
    input.order = m_args.order;
    input.convertToSale = m_convertToSale;
    input.dlNumber = m_dlNumber;
    // One set of totals feeds the three texts, so they agree with each other. The order itself is
    // passed by pointer, not copied.
    const OrderTotals sums = totals();
    input.totalbasePrice = sums.totalbasePriceText();
    input.totalgstPrice = sums.totalgstPriceText();
    input.totalPrice = sums.totalPriceText();
    input.currentUser = m_currentUser;
    input.savedOrder = !editable();
    input.upiId = locator().get<Preferences>().upiId();
    return input;
}

CheckoutDocuments CheckoutPage::documents() const
{
    CountReader backend = tavlo::backendCountReader();
    const auto savedKind = m_savedKind;
    // m_savedKind is set before the save request, so it may belong to a save that failed. The
    // number is therefore passed on only once m_saved is true.
    const auto savedNumber = m_saved ? m_savedNumber : std::nullopt;
    // Captures copies instead of the page, so the reader stays usable if the page is closed while
    // a document is being made.
    CountReader read = [backend, savedKind, savedNumber](CountKind kind) {
        return countOrSaved(backend, savedKind, savedNumber, kind);
    };
    return CheckoutDocuments(std::move(read), DocumentDelivery::applicationOutput());
}

QCoro::Task<bool> CheckoutPage::printA4()
{
    // Held in a local so that it outlives the awaited call made on it.
    const CheckoutDocuments docs = documents();
    const DocumentResult result = co_await guarded(
        docs._viewPdfwithoutgst(documentInput(), m_currentUser, m_shareAfterSubmit));
    if (!result.ok)
        globals().errorSnackBar(QStringLiteral("The invoice could not be made: ") + result.error);
    co_return result.ok;
}

QCoro::Task<bool> CheckoutPage::printReceipt(RollWidth width)
{
    const CheckoutDocuments docs = documents();
    const DeliveryResult result = co_await guarded(docs.printBill(
        documentInput(), m_shareAfterSubmit, DocumentDelivery::fromApplication(), width));
    // A print that failed was reported by the delivery; a PDF that could not be made is said here.
    if (!result.delivered && !result.toPrinter)
        globals().errorSnackBar(QStringLiteral("The receipt could not be made: ") +
                                result.pdf.error);
    co_return result.delivered;
}

void CheckoutPage::print()
{
    launch(printTask());
}

QCoro::Task<> CheckoutPage::printTask()
{
    if (m_printing)
        co_return;
    // Estimates are printed on A4 whatever the preference says; other orders use the stored
    // default size, if there is one.
    const std::optional<QString> size = m_args.orderType == OrderType::estimate
                                            ? std::optional<QString>(QStringLiteral("A4"))
                                            : locator().get<Preferences>().defaultBill();
    // Leaves before m_printing is raised; otherwise chooseSizeTask(), which answers this dialog,
    // would turn the choice away as a print already running.
    if (!size) {
        Q_EMIT sizeDialogRequested();
        co_return;
    }
    // An unknown stored size ends here without printing, so the width below can take everything
    // other than A4 and 57mm as 80mm.
    if (*size != QLatin1String("A4") && *size != QLatin1String("57mm") &&
        *size != QLatin1String("80mm"))
        co_return;
    assign(m_printing, true, &CheckoutPage::printingChanged);
    const bool a4 = *size == QLatin1String("A4");
    const RollWidth width = *size == QLatin1String("57mm") ? RollWidth::mm57 : RollWidth::mm80;
    bool done = false;
    if (a4)
        done = co_await guarded(printA4());
    else
        done = co_await guarded(printReceipt(width));
    assign(m_printing, false, &CheckoutPage::printingChanged);
    // Only a successful A4 print after a submission leads home, after a short pause. After a
    // receipt, or when sharing was opened without a submission, the screen stays.
    if (done && m_shareAfterSubmit && a4) {
        co_await guarded(QCoro::sleepFor(Delays::afterInvoicePrint));
        goHome();
    }
}

void CheckoutPage::chooseSize(const QString &size)
{
    launch(chooseSizeTask(size));
}

QCoro::Task<> CheckoutPage::chooseSizeTask(QString size)
{
    if (m_printing)
        co_return;
    assign(m_printing, true, &CheckoutPage::printingChanged);
    // The dialog says "58mm" where the stored preference says "57mm"; both stand for
    // RollWidth::mm57. A size not listed here prints nothing but still runs the steps after it.
    if (size == QLatin1String("58mm"))
        co_await guarded(printReceipt(RollWidth::mm57));
    else if (size == QLatin1String("80mm"))
        co_await guarded(printReceipt(RollWidth::mm80));
    else if (size == QLatin1String("A4"))
        co_await guarded(printA4());
    assign(m_printing, false, &CheckoutPage::printingChanged);
    // Taken whether or not the print succeeded: after a submission the app goes home, otherwise
    // only the dialog is told that it is done.
    if (m_shareAfterSubmit)
        goHome();
    else
        Q_EMIT sizeDialogDone();
}

void CheckoutPage::whatsApp()
{
    // Clears the error of an earlier attempt before the dialog is shown again.
    setNumberError({});
    Q_EMIT numberDialogRequested();
}

void CheckoutPage::setNumberError(const QString &error)
{
    assign(m_numberError, error, &CheckoutPage::numberErrorChanged);
}

void CheckoutPage::numberSubmitted(const QString &text)
{
    if (!isTenDigits(text)) {
        setNumberError(QStringLiteral("Enter a 10-digit number"));
        return;
    }
    setNumberError({});
    _launchUrl(text.trimmed());
}

void CheckoutPage::numberConfirmed(const QString &text)
{
    if (!isTenDigits(text)) {
        setNumberError(QStringLiteral("Enter a 10-digit number"));
        return;
    }
    setNumberError({});
    // This is what sets it apart from numberSubmitted(): the payment rows are written to the order
    // first, because the message takes its payments from there.
    includePayments();
    _launchUrl(text.trimmed());
}

// Relies on openShareModal() having set m_shareAccount. The link is returned even when it could
// not be opened, so a returned link does not prove that WhatsApp started.
QUrl CheckoutPage::_launchUrl(const QString &phone)
{
    InvoiceMessage message;
    message.account = m_shareAccount;
    message.payments = m_args.order ? m_args.order->modeOfPayment : std::vector<tavlo::Json>{};
    const OrderTotals sums = totals();
    message.subTotal = sums.totalbasePriceText();
    message.gstTotal = sums.totalgstPriceText();
    message.discount = sums.totalDiscountText();
    message.grandTotal = sums.totalPriceText();
    if (m_args.order)
        message.lines = m_args.order->orderItems;
    message.today = QDate::currentDate();
    const QUrl link = invoiceMessageLink(locator().get<AppConfig>().whatsAppBase, phone, message);
    UrlLauncher &launcher = locator().get<UrlLauncher>();
    if (!launcher.canLaunch(link) || !launcher.launch(link))
        qCWarning(lcPages) << "Could not launch" << link.toString();
    return link;
}

void CheckoutPage::closeShareModal()
{
    launch(closeShareModalTask());
}

QCoro::Task<> CheckoutPage::closeShareModalTask()
{
    // Sent before the wait so that the modal can close first; the change to the home screen
    // follows after the delay, and only after a submission.
    Q_EMIT shareModalDone();
    if (!m_shareAfterSubmit)
        co_return;
    co_await guarded(QCoro::sleepFor(Delays::shareModalClose));
    goHome();
}
