#include "reportline.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <ctime>
#include <optional>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace reportlines {

namespace {

const QString kNA = QStringLiteral("N/A");

/** A decoded text that holds a value: not absent and not the text "null". */
bool present(const QString &text)
{
    return !text.isEmpty() && !tavlo::isNullText(text);
}

bool present(const std::optional<QString> &text)
{
    return text && present(*text);
}

/** The number in a decoded text; nothing when absent or not a number. */
std::optional<double> numberIn(const QString &text)
{
    double value = 0;
    if (!present(text) || !tavlo::parseNumber(text, value))
        return std::nullopt;
    return value;
}

QString paymentTexts(const ReportPayments *payments, QLatin1String separator, bool modeMayBeAbsent)
{
    if (payments == nullptr)
        return {};
    QString text;
    for (const ReportPayment &payment : *payments) {
        if (!text.isEmpty())
            text += QLatin1String(", ");
        text += modeMayBeAbsent && tavlo::isNullText(payment.mode) ? kNA : payment.mode;
        text += separator;
        text += payment.amount;
    }
    return text;
}

} // namespace

/**
 * The texts of a report's lines, each made once: a year's lines repeat a few
 * hundred amounts and a few thousand products, and lines sharing a text
 * share its characters. Without a pool every text is made anew.
 */
class LineTexts
{
public:
    explicit LineTexts(bool pooled) : m_pooled(pooled) {}

    QString money(double value)
    {
        if (!m_pooled || !std::isfinite(value))
            return reportlines::money(value);
        auto &text = m_money[bitsOf(value)];
        if (text.isNull())
            text = reportlines::money(value);
        return text;
    }

    /**
     * "2 x Tea" (the quantity and the product's name, "" without one) and
     * "18%" (the product's rate, "N/A%" without one).
     */
    std::pair<QString, QString> productAndRate(double quantity,
                                               const std::shared_ptr<Product> &held)
    {
        const Product *product = held.get();
        const auto name = [&] {
            return tavlo::shortForm(quantity) + QStringLiteral(" x ") +
                   (product && present(product->name) ? *product->name : QString());
        };
        const auto rate = [&] {
            return (product && present(product->GSTRate) ? product->GSTRate : kNA) +
                   QLatin1Char('%');
        };
        if (!m_pooled)
            return {name(), rate()};
        // Texts are found by the product's address: every product met is kept
        // alive while the pool is, so that no other product takes its address.
        auto &texts = m_productTexts[product];
        if (texts.rate.isNull()) {
            texts.kept = held;
            texts.rate = rate();
        }
        if (!std::isfinite(quantity))
            return {name(), texts.rate};
        auto &text = m_products[{bitsOf(quantity), product}];
        if (text.isNull())
            text = name();
        return {text, texts.rate};
    }

    /** `dateText` and `timeText` of an order's time; the texts of one day or one minute made once. */
    std::pair<QString, QString> dateAndTime(const tavlo::DateTime &time)
    {
        if (!m_pooled || !time.isValid())
            return {dateText(time), timeText(time)};
        // Made once per minute of UTC: a zone whose offset is whole minutes
        // changes it only on a minute's boundary.
        const qint64 msecs = time.qDateTime().toMSecsSinceEpoch();
        const qint64 utcMinute = floorDiv(msecs, 60000);
        if (const auto known = m_utcMinutes.find(utcMinute); known != m_utcMinutes.end())
            return known->second;
        const auto [local, offset] = localTime(time, msecs);
        const QDate day = local.date();
        const QTime clock = local.time();
        auto &date = m_dates[day.toJulianDay()];
        if (date.isNull())
            date = local.toString(QStringLiteral("dd MMM, yyyy"));
        auto &minute = m_minutes[clock.hour() * 60 + clock.minute()];
        if (minute.isNull())
            minute = local.toString(QStringLiteral("hh:mm AP"));
        if (offset % 60 == 0)
            m_utcMinutes.emplace(utcMinute, std::pair{date, minute});
        return {date, minute};
    }

private:
    bool m_pooled;
    /** A product met, kept alive, and its rate's text. */
    struct ProductTexts
    {
        std::shared_ptr<const Product> kept;
        QString rate;
    };
    std::unordered_map<const Product *, ProductTexts> m_productTexts;
    std::unordered_map<qint64, QString> m_dates;
    std::unordered_map<int, QString> m_minutes;
    /** Date and time texts by the minute of UTC they show. */
    std::unordered_map<qint64, std::pair<QString, QString>> m_utcMinutes;
    static qint64 floorDiv(qint64 value, qint64 by)
    {
        return value >= 0 ? value / by : -((-value + by - 1) / by);
    }
#ifdef Q_OS_UNIX
    bool m_zoneRead = false;
#endif

    /**
     * The local date and time of `time` (its fields in a zone-less value, for
     * the texts) and the offset from UTC in seconds. The C library converts
     * it: Qt's own conversion takes a process-wide lock and reads the zone's
     * file again for every time, and lines are read on several threads.
     */
    std::pair<QDateTime, int> localTime(const tavlo::DateTime &time, qint64 msecs)
    {
#ifdef Q_OS_UNIX
        if (!std::exchange(m_zoneRead, true))
            tzset();
        const auto seconds = static_cast<time_t>(floorDiv(msecs, 1000));
        tm fields{};
        if (localtime_r(&seconds, &fields) != nullptr) {
            const QDate day(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday);
            const QTime clock(fields.tm_hour, fields.tm_min, fields.tm_sec);
            if (day.isValid() && clock.isValid())
                return {QDateTime(day, clock, Qt::UTC), int(fields.tm_gmtoff)};
        }
#else
        Q_UNUSED(msecs);
#endif
        const QDateTime local = time.toLocal().qDateTime();
        return {local, local.offsetFromUtc()};
    }
    /** Numbers are told apart by their bits (-0.0 is not 0.0). */
    static quint64 bitsOf(double value)
    {
        return std::bit_cast<quint64>(value);
    }

    struct QuantityOf
    {
        quint64 quantity;
        const Product *product;
        bool operator==(const QuantityOf &) const = default;
    };
    struct QuantityOfHash
    {
        std::size_t operator()(const QuantityOf &key) const
        {
            return std::hash<quint64>{}(key.quantity) * 31 +
                   std::hash<const Product *>{}(key.product);
        }
    };

    std::unordered_map<quint64, QString> m_money;
    // The products stay alive (kept in m_productTexts) while the pool is used.
    std::unordered_map<QuantityOf, QString, QuantityOfHash> m_products;
};

namespace {

/** A per-unit amount of the line times its quantity, as money; nothing when absent. */
std::optional<QString> timesQuantity(const QString &perUnit, double quantity, LineTexts &texts)
{
    if (const auto value = numberIn(perUnit))
        return texts.money(*value * quantity);
    return std::nullopt;
}

/** The line of `item`, its texts from `texts`. */
ReportLine makeLine(const ReportLine &shared, const OrderItemInput &item, ReportSide side,
                    LineTexts &texts);

} // namespace

QString money(double value)
{
    if (!std::isfinite(value))
        return tavlo::fixed2(value);
    if (std::fabs(value) >= 1e13)
        return tavlo::fixed2(value);
    // Whole eighths (10.0, 10.5, 0.125, ...) have at most three decimals, and a
    // hundred times them is exact: rounded halves away from zero, as money is.
    const double eighths = std::fabs(value) * 8;
    if (eighths == std::floor(eighths)) {
        MoneySum exact;
        exact.addValue(value);
        return exact.text();
    }
    // Otherwise the shortest correctly rounded two-decimal text of the exact value.
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, 2);
    if (error != std::errc())
        return tavlo::fixed2(value);
    QString text = QString::fromLatin1(buffer.data(), static_cast<qsizetype>(end - buffer.data()));
    if (text == QLatin1String("-0.00"))
        text = QStringLiteral("0.00");
    return text;
}

void MoneySum::add(const QString &text)
{
    // Money texts ("-12.50") are read exactly, as whole paise, without a
    // floating-point parse; any other number is read as a number.
    const qsizetype n = text.size();
    if (n >= 4 && text[n - 3] == QLatin1Char('.')) {
        qint64 paise = 0;
        bool ok = true;
        const bool negative = text[0] == QLatin1Char('-');
        for (qsizetype i = negative ? 1 : 0; i < n && ok; ++i) {
            if (i == n - 3)
                continue;
            const char16_t c = text[i].unicode();
            ok = c >= u'0' && c <= u'9' && paise < (qint64(1) << 56);
            paise = paise * 10 + (c - u'0');
        }
        if (ok && (n - (negative ? 1 : 0)) >= 4) {
            m_paise += negative ? -paise : paise;
            return;
        }
    }
    if (const auto value = numberIn(text))
        addValue(*value);
}

void MoneySum::addValue(double value)
{
    if (std::isfinite(value))
        m_paise += std::llround(value * 100);
}

QString MoneySum::text() const
{
    const qint64 whole = m_paise / 100;
    const qint64 cents = std::abs(m_paise % 100);
    const QString sign = m_paise < 0 && whole == 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(whole) + QLatin1Char('.') +
           QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
}

QString dateText(const tavlo::DateTime &time)
{
    if (!time.isValid())
        return {};
    return time.toLocal().qDateTime().toString(QStringLiteral("dd MMM, yyyy"));
}

QString timeText(const tavlo::DateTime &time)
{
    if (!time.isValid())
        return {};
    return time.toLocal().qDateTime().toString(QStringLiteral("hh:mm AP"));
}

namespace {

std::shared_ptr<const ReportPayments> paymentsOf(const Order &order)
{
    auto payments = std::make_shared<ReportPayments>();
    payments->reserve(order.modeOfPayment.size());
    for (const tavlo::Json &entry : order.modeOfPayment)
        payments->push_back(ReportPayment::of(entry));
    return payments;
}

/** The texts the lines of `order` share; `payments` when read already, else the order's. */
ReportLine orderTexts(const std::shared_ptr<const Order> &order, LineTexts &texts,
                      std::shared_ptr<const ReportPayments> payments = {})
{
    ReportLine line;
    line.payments = payments ? std::move(payments) : paymentsOf(*order);
    std::tie(line.date, line.time) = texts.dateAndTime(order->createdAt);
    line.party = order->party && present(order->party->name) ? *order->party->name : kNA;
    line.invoiceNo = present(order->invoiceNum) ? *order->invoiceNum : kNA;
    line.estimateNo = present(order->estimateNum) ? *order->estimateNum : kNA;
    return line;
}

} // namespace

ReportLine orderTexts(const std::shared_ptr<const Order> &order)
{
    LineTexts texts(false);
    return orderTexts(order, texts);
}

namespace {

ReportLine makeLine(const ReportLine &shared, const OrderItemInput &item, ReportSide side,
                    LineTexts &texts)
{
    ReportLine line = shared;
    const double quantity = item.quantity;
    const Product *product = item.product.get();

    std::tie(line.product, line.gstRate) = texts.productAndRate(quantity, item.product);
    line.hsn = product && present(product->hsn) ? *product->hsn : kNA;
    line.rate = product ? texts.money(product->sellingPrice) : kNA;
    if (const auto discount = numberIn(item.discountAmt))
        line.discount = texts.money(*discount);
    else
        line.discount = present(item.discountAmt) ? item.discountAmt : kNA;

    // Taxes are per unit on the wire: a line shows them for all its units.
    const auto taxOf = [&](const QString &fromLine, const QString Product::*fromProduct) {
        if (const auto value = timesQuantity(fromLine, quantity, texts))
            return *value;
        if (product != nullptr) {
            if (const auto value = timesQuantity(product->*fromProduct, quantity, texts))
                return *value;
        }
        return kNA;
    };
    const QString none = QStringLiteral("null");
    if (side == ReportSide::selling) {
        line.taxableValue = taxOf(item.baseSellingPrice, &Product::baseSellingPrice);
        line.cgst = taxOf(item.saleCGST, &Product::saleCGST);
        line.sgst = taxOf(item.saleSGST, &Product::saleSGST);
        line.igst = taxOf(item.saleIGST, &Product::saleIGST);
    } else {
        line.taxableValue = taxOf(none, &Product::basePurchasePrice);
        line.cgst = taxOf(none, &Product::purchaseCGST);
        line.sgst = taxOf(none, &Product::purchaseSGST);
        line.igst = taxOf(none, &Product::purchaseIGST);
    }
    // The price saved on the line: what was sold, bought or returned at the
    // time, whatever the product record says today (or whether it still exists).
    line.unitPrice = texts.money(item.price);
    line.lineTotal = texts.money(quantity * item.price);
    return line;
}

} // namespace

ReportLine lineOf(const ReportLine &shared, const OrderItemInput &item, ReportSide side)
{
    LineTexts texts(false);
    return makeLine(shared, item, side, texts);
}

namespace {

/**
 * The lines of `orders[from, to)`, a blank row before each new time (always
 * before the first); `taxFiling` is set from each order with lines.
 */
std::vector<ReportLine>
prepareRange(const QList<std::shared_ptr<Order>> &orders, qsizetype from, qsizetype to,
             ReportSide side, QString &taxFiling, LineTexts &texts,
             const std::vector<std::shared_ptr<const ReportPayments>> &payments = {})
{
    std::vector<ReportLine> lines;
    std::size_t most = 0;
    for (qsizetype index = from; index < to; ++index)
        if (orders[index])
            most += std::size_t(orders[index]->orderItems.size()) + 1;
    lines.reserve(most);
    std::optional<QString> previousTime;
    for (qsizetype index = from; index < to; ++index) {
        const auto &order = orders[index];
        if (!order || order->orderItems.isEmpty())
            continue;
        const ReportLine shared = orderTexts(
            order, texts, payments.empty() ? nullptr : payments[static_cast<std::size_t>(index)]);
        taxFiling = order->user && present(order->user->taxFile) ? *order->user->taxFile
                                                                 : QStringLiteral("notdone");
        for (const auto &item : order->orderItems) {
            if (!previousTime || shared.time != *previousTime)
                lines.emplace_back(); // the blank row
            previousTime = shared.time;
            lines.push_back(item ? makeLine(shared, *item, side, texts) : shared);
        }
    }
    return lines;
}

} // namespace

LineTextPool::LineTextPool() : d(std::make_unique<LineTexts>(true)) {}

LineTextPool::~LineTextPool() = default;

std::vector<ReportLine>
prepareBlock(const QList<std::shared_ptr<Order>> &orders, ReportSide side, QString &taxFiling,
             LineTextPool &pool, const std::vector<std::shared_ptr<const ReportPayments>> &payments)
{
    return prepareRange(orders, 0, orders.size(), side, taxFiling, *pool.d, payments);
}

PreparedReport prepare(const QList<std::shared_ptr<Order>> &orders, ReportSide side)
{
    PreparedReport report;
    const qsizetype parts =
        orders.size() >= preparedInParallelFrom
            ? std::clamp<qsizetype>(qsizetype(std::thread::hardware_concurrency()), 1, 4)
            : 1;
    const auto bound = [&](qsizetype part) {
        return orders.size() * part / parts;
    };
    std::vector<std::vector<ReportLine>> blocks(static_cast<std::size_t>(parts));
    std::vector<QString> taxFilings(static_cast<std::size_t>(parts));
    const auto run = [&](qsizetype part) {
        LineTexts texts(true);
        blocks[std::size_t(part)] = prepareRange(orders, bound(part), bound(part + 1), side,
                                                 taxFilings[std::size_t(part)], texts);
    };
    std::vector<std::thread> helpers;
    for (qsizetype part = 1; part < parts; ++part)
        helpers.emplace_back(run, part);
    run(0);
    for (std::thread &helper : helpers)
        helper.join();
    for (std::vector<ReportLine> &block : blocks)
        report.lines.appendJoined(std::move(block));
    for (const QString &taxFiling : taxFilings) {
        if (!taxFiling.isEmpty())
            report.taxFiling = taxFiling;
    }
    return report;
}

} // namespace reportlines

ReportPayment ReportPayment::of(const tavlo::Json &entry)
{
    ReportPayment payment;
    payment.mode = tavlo::textFormOf(entry, "mode");
    if (!entry.is_object())
        return payment;
    const auto mode = entry.find("mode");
    const auto amount = entry.find("amount");
    const auto id = entry.find("_id");
    payment.modeIsText = mode != entry.end() && mode->is_string();
    if (amount != entry.end()) {
        payment.amount = tavlo::textForm(*amount);
        double value = 0;
        if (tavlo::numberFrom(*amount, value))
            payment.amountValue = value;
    }
    if (id != entry.end())
        payment.id = id->is_string() ? id->get_ref<const std::string &>()
                                     : tavlo::textForm(*id).toStdString();
    payment.complete = mode != entry.end() && amount != entry.end() && id != entry.end();
    return payment;
}

QString ReportLine::paymentText() const
{
    return reportlines::paymentTexts(payments.get(), QLatin1String(" : "), true);
}

QString ReportLine::purchasePaymentText() const
{
    return reportlines::paymentTexts(payments.get(), QLatin1String(": "), false);
}

bool ReportLine::paidBy(const QString &mode) const
{
    if (!payments)
        return false;
    return std::any_of(payments->begin(), payments->end(), [&mode](const ReportPayment &payment) {
        return payment.modeIsText && payment.mode == mode;
    });
}

void ReportLineList::append(std::vector<ReportLine> block)
{
    if (block.empty())
        return;
    m_starts.push_back(m_size);
    m_size += block.size();
    m_blocks.push_back(std::move(block));
}

void ReportLineList::appendJoined(std::vector<ReportLine> block)
{
    // The block's first line is its blank row; the line after it shows its time.
    if (!empty() && block.size() >= 2 && block.front().isBlank() && !back().isBlank() &&
        back().time == block[1].time)
        block.erase(block.begin());
    append(std::move(block));
}

void ReportLineList::appendJoined(ReportLineList other)
{
    for (std::vector<ReportLine> &block : other.m_blocks)
        appendJoined(std::move(block));
}

const ReportLine &ReportLineList::operator[](std::size_t index) const
{
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), index);
    const auto block = std::size_t(after - m_starts.begin()) - 1;
    return m_blocks[block][index - m_starts[block]];
}
