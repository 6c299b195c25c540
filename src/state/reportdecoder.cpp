#include "reportdecoder.h"

#include "reportrows.h"

#include <QDate>
#include <QHash>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <simdjson.h>

#include "models/reportline.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace reportdecoder {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

/** What a byte is to the scan: most bytes are nothing to it. */
enum Kind : unsigned char { plain, quote, backslash, open, close, stop };

constexpr std::array<unsigned char, 256> kinds(bool inString)
{
    std::array<unsigned char, 256> table{};
    table['"'] = quote;
    // A zero byte is the padding past the end (a text holds none unescaped).
    table[0] = stop;
    if (inString) {
        table['\\'] = backslash;
    } else {
        table['{'] = table['['] = open;
        table['}'] = table[']'] = close;
    }
    return table;
}
constexpr std::array<unsigned char, 256> kInString = kinds(true);
constexpr std::array<unsigned char, 256> kInValue = kinds(false);

constexpr std::size_t npos = std::string_view::npos;

/**
 * The ends of strings and values in a text that may still be arriving: the
 * text is followed in memory by zero bytes (simdjson's padding), where every
 * scan stops. npos: the piece does not end within the text (not yet, or
 * never: the caller knows whether more will come).
 */
class Span
{
public:
    Span(const char *data, std::size_t size, bool final)
        : m_data(data), m_size(size), m_final(final)
    {}

    [[nodiscard]] std::size_t size() const { return m_size; }

    [[nodiscard]] bool at(std::size_t p, char c) const { return p < m_size && m_data[p] == c; }

    [[nodiscard]] std::size_t skipSpace(std::size_t p) const
    {
        while (p < m_size &&
               (m_data[p] == ' ' || m_data[p] == '\n' || m_data[p] == '\r' || m_data[p] == '\t'))
            ++p;
        return p;
    }

    /** Past the string starting at `p` (its opening quote). */
    [[nodiscard]] std::size_t skipString(std::size_t p) const
    {
        if (!at(p, '"'))
            return npos;
        const auto *data = reinterpret_cast<const unsigned char *>(m_data);
        ++p;
        while (true) {
            while (kInString[data[p]] == plain)
                ++p;
            switch (kInString[data[p]]) {
            case quote:
                return p + 1;
            case backslash:
                p += 2;
                if (p > m_size)
                    return npos;
                break;
            default:
                // A zero byte inside the text is stepped over; the padding ends the scan.
                if (p >= m_size)
                    return npos;
                ++p;
                break;
            }
        }
    }

    /** Past the value starting at `p`. */
    [[nodiscard]] std::size_t skipValue(std::size_t p) const
    {
        const auto *data = reinterpret_cast<const unsigned char *>(m_data);
        if (p >= m_size)
            return npos;
        const char first = m_data[p];
        if (first == '"')
            return skipString(p);
        if (first != '{' && first != '[') {
            const std::size_t start = p;
            while (p < m_size && data[p] != ',' && data[p] != '}' && data[p] != ']' &&
                   data[p] != ' ' && data[p] != '\n' && data[p] != '\r' && data[p] != '\t')
                ++p;
            // A number or word running into the end may go on in the next piece.
            if (p == m_size && !m_final)
                return npos;
            return p > start ? p : npos;
        }
        std::size_t depth = 0;
        while (true) {
            while (kInValue[data[p]] == plain)
                ++p;
            switch (kInValue[data[p]]) {
            case quote:
                p = skipString(p);
                if (p == npos)
                    return npos;
                break;
            case open:
                ++depth;
                ++p;
                break;
            case close:
                if (--depth == 0)
                    return p + 1;
                ++p;
                break;
            default:
                if (p >= m_size)
                    return npos;
                ++p;
                break;
            }
        }
    }

    [[nodiscard]] std::string_view text(std::size_t from, std::size_t to) const
    {
        return {m_data + from, to - from};
    }

    /**
     * Walks the object at `p` (after spaces), once through its text: for each
     * member in the order written, `onMember(key, from)` reads or skips the
     * value at `from` and returns where it ends. Returns where the object
     * ends; npos when the text is no whole object, a key holds an escape (its
     * text is not the key), or `onMember` returns npos.
     */
    template <typename OnMember>
    [[nodiscard]] std::size_t walkObject(std::size_t p, OnMember onMember) const
    {
        return walk(p, '{', '}', [&](std::size_t from) {
            const std::size_t keyEnd = skipString(from);
            if (keyEnd == npos)
                return npos;
            const std::string_view key = text(from + 1, keyEnd - 1);
            const std::size_t colon = skipSpace(keyEnd);
            if (key.find('\\') != npos || !at(colon, ':'))
                return npos;
            return onMember(key, skipSpace(colon + 1));
        });
    }

    /** Walks the list at `p` as `walkObject` walks an object: `onItem(from)` for each item. */
    template <typename OnItem>
    [[nodiscard]] std::size_t walkList(std::size_t p, OnItem onItem) const
    {
        return walk(p, '[', ']', onItem);
    }

private:
    /** The entries between `open` and `close` at `p`, separated by commas, each by `onEntry`. */
    template <typename OnEntry>
    [[nodiscard]] std::size_t walk(std::size_t p, char open, char close, OnEntry onEntry) const
    {
        p = skipSpace(p);
        if (!at(p, open))
            return npos;
        p = skipSpace(p + 1);
        if (at(p, close))
            return p + 1;
        while (true) {
            p = onEntry(p);
            if (p == npos)
                return npos;
            p = skipSpace(p);
            if (at(p, close))
                return p + 1;
            if (!at(p, ','))
                return npos;
            p = skipSpace(p + 1);
        }
    }

    const char *m_data;
    std::size_t m_size;
    bool m_final;
};

/**
 * Where an order's shared values stand in its text as received: the party, the
 * shop and each line's product (empty: none). Equal texts are equal values, so
 * a value met before is found by its text without writing it out again.
 */
struct OrderTexts
{
    std::string_view party;
    std::string_view user;
    std::vector<std::string_view> products;
};

/**
 * The `OrderTexts` of a well-formed order's text; nothing when a key the
 * reader looks up is written twice or with an escape (the parser's choice
 * of member could then differ from this walk's).
 */
std::optional<OrderTexts> orderTexts(std::string_view order)
{
    const Span span(order.data(), order.size(), true);
    OrderTexts texts;
    bool items = false, party = false, user = false;
    // The text of an object value (empty for any other value), and where it ends.
    const auto objectText = [&span](std::size_t from, std::string_view &text, bool &seen) {
        const std::size_t end = span.skipValue(from);
        if (std::exchange(seen, true) || end == npos)
            return npos;
        text = span.at(from, '{') ? span.text(from, end) : std::string_view();
        return end;
    };
    const auto product = [&](std::size_t itemFrom) {
        if (!span.at(itemFrom, '{'))
            return span.skipValue(itemFrom);
        std::string_view text;
        bool seen = false;
        const std::size_t end =
            span.walkObject(itemFrom, [&](std::string_view key, std::size_t from) {
                return key == "product" ? objectText(from, text, seen) : span.skipValue(from);
            });
        texts.products.push_back(text);
        return end;
    };
    const std::size_t end = span.walkObject(0, [&](std::string_view key, std::size_t from) {
        if (key == "party")
            return objectText(from, texts.party, party);
        if (key == "user")
            return objectText(from, texts.user, user);
        if (key != "orderItems")
            return span.skipValue(from);
        if (std::exchange(items, true))
            return npos;
        return span.at(from, '[') ? span.walkList(from, product) : span.skipValue(from);
    });
    if (end == npos)
        return std::nullopt;
    return texts;
}

QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/** Hashes a text by its bytes (for lookups by std::string_view without a copy). */
struct TextHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const
    {
        return std::hash<std::string_view>{}(text);
    }
};

template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

/**
 * What the entries of one answer share: a year's report repeats the same
 * products, parties, shop and small texts on thousands of lines, and each is
 * read and kept once (the same object, or a text sharing its characters).
 */
struct SharedValues
{
    QHash<QString, tavlo::DateTime> dates;
    /** Products by "_id": equal records are kept once. */
    QHash<QString, std::shared_ptr<Product>> products;
    /** Products, parties and shops by their exact JSON text (read once, then reused). */
    TextMap<std::shared_ptr<Product>> productTexts;
    TextMap<Party> parties;
    TextMap<User> users;
    /** Short texts of the lines ("0.76", "18", "null"). */
    TextMap<QString> texts;
    /** The lines' texts, made once. */
    reportlines::LineTextPool lineTexts;
    /** Where a value's JSON text is written for a look-up (one buffer for all). */
    simdjson::internal::string_builder<> jsonText;
};

/** "2024-03-05T14:07:09.123Z", the form the backend writes, read without a pattern. */
std::optional<tavlo::DateTime> backendUtcTime(std::string_view text)
{
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != '.' || text[23] != 'Z')
        return std::nullopt;
    const auto number = [&text](std::size_t from, std::size_t count, int &out) {
        out = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
        !number(14, 2, minute) || !number(17, 2, second) || !number(20, 3, millis))
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millis);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return tavlo::DateTime(QDateTime(date, time, Qt::UTC), 0);
}

/**
 * Reads the fields of one entry. Whatever it does not expect makes it unsure
 * (`sure` false): the entry is then read by the records' own decoders.
 */
class EntryReader
{
public:
    /** `shared` is shared by the entries of one answer. */
    explicit EntryReader(SharedValues &shared) : m_shared(shared) {}

    bool sure = true;

    /** The member `key` of `o`; nothing when absent. */
    static std::optional<element> member(const object &o, std::string_view key)
    {
        element value;
        if (o.at_key(key).get(value) != simdjson::SUCCESS)
            return std::nullopt;
        return value;
    }

    using Value = std::optional<element>;

    static bool isNull(const std::optional<element> &value)
    {
        return !value || value->type() == element_type::NULL_VALUE;
    }

    /** The text form of a scalar ("null" when absent or null, "120", "120.0", a text as it is). */
    QString textForm(const object &o, std::string_view key) { return textForm(member(o, key)); }

    /** The text form of a scalar; nothing for an array or an object. */
    static std::optional<QString> scalarText(const element &value)
    {
        switch (value.type()) {
        case element_type::STRING:
            return qText(std::string_view(value));
        case element_type::INT64:
            return QString::number(std::int64_t(value));
        case element_type::UINT64:
            return QString::number(std::uint64_t(value));
        case element_type::DOUBLE:
            return tavlo::shortForm(double(value));
        case element_type::BOOL:
            return bool(value) ? QStringLiteral("true") : QStringLiteral("false");
        case element_type::NULL_VALUE:
            return QStringLiteral("null");
        default:
            return std::nullopt;
        }
    }

    /** `textForm` of a member already found; unsure for a list or an object. */
    QString textForm(const Value &value)
    {
        if (isNull(value))
            return QStringLiteral("null");
        auto text = scalarText(*value);
        if (!text)
            sure = false;
        return std::move(text).value_or(QString());
    }

    /** Checks what `textForm` reads (absent, null or a scalar) without making the text. */
    void checkTextForm(const object &o, std::string_view key) { checkTextForm(member(o, key)); }

    void checkTextForm(const Value &value)
    {
        if (!isNull(value) &&
            (value->type() == element_type::ARRAY || value->type() == element_type::OBJECT))
            sure = false;
    }

    /** Checks what `textOrNull` reads (absent, null or a text) without making the text. */
    void checkTextOrNull(const object &o, std::string_view key) { checkTextOrNull(member(o, key)); }

    void checkTextOrNull(const Value &value)
    {
        if (!isNull(value) && value->type() != element_type::STRING)
            sure = false;
    }

    /** `textForm`, a short text kept once for the whole answer (the texts of lines repeat). */
    QString sharedTextForm(const object &o, std::string_view key)
    {
        return sharedTextForm(member(o, key));
    }

    QString sharedTextForm(const Value &value)
    {
        if (!isNull(value) && value->type() == element_type::STRING) {
            const std::string_view text(*value);
            if (text.size() > 32)
                return qText(text);
            const auto known = m_shared.texts.find(text);
            if (known != m_shared.texts.end())
                return known->second;
            return m_shared.texts.emplace(std::string(text), qText(text)).first->second;
        }
        return textForm(value);
    }

    /** A text, or nothing when absent or null. */
    std::optional<QString> textOrNull(const object &o, std::string_view key)
    {
        return textOrNull(member(o, key));
    }

    std::optional<QString> textOrNull(const Value &value)
    {
        if (isNull(value))
            return std::nullopt;
        if (value->type() != element_type::STRING) {
            sure = false;
            return std::nullopt;
        }
        return qText(std::string_view(*value));
    }

    /** A JSON number, or nothing when absent or null. */
    std::optional<double> numberOrNull(const object &o, std::string_view key)
    {
        return numberOrNull(member(o, key));
    }

    std::optional<double> numberOrNull(const Value &value)
    {
        if (isNull(value))
            return std::nullopt;
        switch (value->type()) {
        case element_type::INT64:
            return double(std::int64_t(*value));
        case element_type::UINT64:
            return double(std::uint64_t(*value));
        case element_type::DOUBLE:
            return double(*value);
        default:
            sure = false;
            return std::nullopt;
        }
    }

    /** A number or a numeric text; `whenAbsent` when absent or null. */
    double numberOrNumericText(const object &o, std::string_view key, double whenAbsent)
    {
        return numberOrNumericText(member(o, key), whenAbsent);
    }

    double numberOrNumericText(const Value &value, double whenAbsent)
    {
        if (isNull(value))
            return whenAbsent;
        if (value->type() == element_type::STRING) {
            double parsed = 0;
            if (tavlo::parseNumber(qText(std::string_view(*value)), parsed))
                return parsed;
            sure = false;
            return whenAbsent;
        }
        return numberOrNull(value).value_or(whenAbsent);
    }

    /** The time in a text ("null" when absent or null is the present time); unsure when it is none. */
    tavlo::DateTime createdAt(const object &o)
    {
        const auto value = member(o, "createdAt");
        if (value && value->type() == element_type::STRING) {
            if (const auto time = backendUtcTime(std::string_view(*value)))
                return *time;
        }
        const QString text = textForm(o, "createdAt");
        return tavlo::isNullText(text) ? tavlo::DateTime::now() : dateTime(text);
    }

    tavlo::DateTime dateTime(const QString &text)
    {
        const auto known = m_shared.dates.constFind(text);
        if (known != m_shared.dates.constEnd())
            return *known;
        const auto parsed = tavlo::DateTime::parse(text);
        if (!parsed) {
            sure = false;
            return {};
        }
        m_shared.dates.insert(text, *parsed);
        return *parsed;
    }

    /** The payments of the last order read (its "modeOfPayment" entries). */
    std::shared_ptr<const ReportPayments> payments;

    /**
     * One "modeOfPayment" entry as `ReportPayment::of` reads it, without the
     * tree; an entry holding a list or an object in its fields goes through
     * the tree. Like the tree, the last of repeated keys counts.
     */
    ReportPayment payment(const element &entry)
    {
        std::optional<element> mode, amount, id;
        for (const auto field : object(entry)) {
            if (field.key == "mode")
                mode = field.value;
            else if (field.key == "amount")
                amount = field.value;
            else if (field.key == "_id")
                id = field.value;
        }
        const auto modeText = mode ? scalarText(*mode) : QStringLiteral("null");
        const auto amountText = amount ? scalarText(*amount) : QString();
        const auto idText = id ? scalarText(*id) : QString();
        if (!modeText || !amountText || !idText)
            return ReportPayment::of(tree(entry));
        ReportPayment p;
        p.mode = *modeText;
        p.modeIsText = mode && mode->type() == element_type::STRING;
        if (amount) {
            p.amount = *amountText;
            double value = 0;
            if (amount->is_number())
                p.amountValue = double(*amount);
            else if (amount->type() == element_type::STRING && tavlo::parseNumber(p.amount, value))
                p.amountValue = value;
        }
        if (id) {
            p.id = id->type() == element_type::STRING ? std::string(std::string_view(*id))
                                                      : idText->toStdString();
        }
        p.complete = mode && amount && id;
        return p;
    }

    /** A small JSON value as the tree library holds it (payment entries). */
    tavlo::Json tree(const element &value)
    {
        switch (value.type()) {
        case element_type::OBJECT: {
            tavlo::Json o = tavlo::Json::object();
            for (const auto field : object(value))
                o[std::string(field.key)] = tree(field.value);
            return o;
        }
        case element_type::ARRAY: {
            tavlo::Json a = tavlo::Json::array();
            for (const element item : simdjson::dom::array(value))
                a.push_back(tree(item));
            return a;
        }
        case element_type::STRING:
            return std::string(std::string_view(value));
        case element_type::INT64:
            return std::int64_t(value);
        case element_type::UINT64:
            return std::uint64_t(value);
        case element_type::DOUBLE:
            return double(value);
        case element_type::BOOL:
            return bool(value);
        case element_type::NULL_VALUE:
            break;
        }
        return nullptr;
    }

    std::shared_ptr<Product> product(const object &o)
    {
        auto p = std::make_shared<Product>();
        p->name = textOrNull(o, "name");
        p->sellingPrice = numberOrNumericText(o, "sellingPrice", 0);
        p->barCode = textOrNull(o, "barCode");
        p->quantity = numberOrNull(o, "quantity").value_or(0);
        p->purchasePrice = numberOrNumericText(o, "purchasePrice", 0);
        p->user = textOrNull(o, "user");
        p->image = textOrNull(o, "image");
        p->_id = textOrNull(o, "_id");
        p->hsn = textOrNull(o, "hsn");
        p->mrp = numberOrNull(o, "mrp");
        if (const auto created = textOrNull(o, "createdAt"))
            p->createdAt = dateTime(*created);
        else
            sure = false; // required: the record's decoder says why
        if (const auto version = member(o, "__v"); !isNull(version)) {
            if (version->type() == element_type::INT64)
                p->_v = std::int64_t(*version);
            else
                sure = false;
        }
        p->GSTRate = textForm(o, "GSTRate");
        p->saleCGST = textForm(o, "saleCGST");
        p->saleIGST = textForm(o, "saleIGST");
        p->saleSGST = textForm(o, "saleSGST");
        p->baseSellingPrice = textForm(o, "baseSellingPrice");
        p->purchaseCGST = textForm(o, "purchaseCGST");
        p->purchaseIGST = textForm(o, "purchaseIGST");
        p->purchaseSGST = textForm(o, "purchaseSGST");
        p->basePurchasePrice = textForm(o, "basePurchasePrice");
        p->quantityToBeSold = numberOrNull(o, "quantityToBeSold");
        p->sellerName = textForm(o, "sellerName");
        p->batchNumber = textOrNull(o, "batchNumber");
        if (const auto expiry = member(o, "expiryDate"); !isNull(expiry)) {
            // Read as the record's decoder reads it: the day the text starts with.
            // Anything else (no text, no such day) is left to that decoder.
            if (expiry->type() == element_type::STRING) {
                const QString text = qText(std::string_view(*expiry));
                p->expiryDate = text.size() >= 10
                                    ? QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"))
                                    : QDate();
            }
            if (!p->expiryDate || !p->expiryDate->isValid())
                sure = false;
        }
        return p;
    }

    /** `productText`: the product's text as received; empty when not known. */
    std::shared_ptr<OrderItemInput> line(const element &value, std::string_view productText)
    {
        if (value.type() != element_type::OBJECT) {
            sure = false;
            return nullptr;
        }
        // One pass over the line's members; the first of repeated keys counts,
        // as with a look-up by key.
        Value price, quantity, product, saleCGST, saleSGST, baseSellingPrice, saleIGST, discountAmt,
            original;
        const std::array<std::pair<std::string_view, Value *>, 9> wanted{{
            {"price", &price},
            {"quantity", &quantity},
            {"product", &product},
            {"saleCGST", &saleCGST},
            {"saleSGST", &saleSGST},
            {"baseSellingPrice", &baseSellingPrice},
            {"saleIGST", &saleIGST},
            {"discountAmt", &discountAmt},
            {"originalbaseSellingPrice", &original},
        }};
        for (const auto field : object(value)) {
            const auto found = std::find_if(wanted.begin(), wanted.end(), [&field](const auto &w) {
                return w.first == field.key;
            });
            if (found != wanted.end() && !*found->second)
                *found->second = field.value;
        }
        auto l = std::make_shared<OrderItemInput>();
        // "price" is required, as a number or a numeric text.
        if (isNull(price))
            sure = false;
        else if (price->type() == element_type::STRING)
            l->price = numberOrNumericText(price, 0);
        else
            l->price = numberOrNull(price).value_or(0);
        l->quantity = numberOrNull(quantity).value_or(0);
        if (product && product->type() == element_type::OBJECT)
            l->product = knownProduct(*product, productText);
        l->saleCGST = sharedTextForm(saleCGST);
        l->saleSGST = sharedTextForm(saleSGST);
        l->baseSellingPrice = sharedTextForm(baseSellingPrice);
        l->saleIGST = sharedTextForm(saleIGST);
        l->discountAmt = sharedTextForm(discountAmt);
        // Only checked: a number or a numeric text (the form the app itself sends).
        if (!isNull(original))
            numberOrNumericText(original, 0);
        return l;
    }

    /**
     * The order as a report shows it; the fields no report shows are checked
     * and left empty. `texts`: where its values stand in the order's text,
     * when known.
     */
    std::shared_ptr<Order> order(const element &value, const OrderTexts *texts = nullptr)
    {
        if (value.type() != element_type::OBJECT) {
            sure = false;
            return nullptr;
        }
        const object o(value);
        auto order = std::make_shared<Order>();
        // The report shows an order's time, party, numbers, shop, payments and
        // lines: its other fields are only checked as its decoder reads them.
        checkTextForm(o, "kotId");
        checkTextForm(o, "_id");
        const auto lines = member(o, "orderItems");
        if (!lines || lines->type() != element_type::ARRAY) {
            sure = false;
            return nullptr;
        }
        const simdjson::dom::array items(*lines);
        if (texts && texts->products.size() != items.size())
            texts = nullptr;
        std::size_t index = 0;
        for (const element item : items) {
            order->orderItems.append(line(item, texts ? texts->products[index] : ""));
            ++index;
        }
        // The payments go straight to the report's form; the order keeps none.
        auto read = std::make_shared<ReportPayments>();
        if (const auto entries = member(o, "modeOfPayment"); !isNull(entries)) {
            if (entries->type() != element_type::ARRAY) {
                sure = false;
            } else {
                for (const element entry : simdjson::dom::array(*entries)) {
                    if (entry.type() != element_type::OBJECT)
                        sure = false;
                    else
                        read->push_back(payment(entry));
                }
            }
        }
        payments = std::move(read);
        checkTextOrNull(o, "id");
        // Party and shop are small: their own decoders read them.
        if (const auto party = member(o, "party"); party && party->type() == element_type::OBJECT) {
            order->party = known(m_shared.parties, *party, texts ? texts->party : "",
                                 [this](const element &e) { return Party::fromMap(tree(e)); });
            sure = sure && order->party.has_value();
        }
        if (const auto user = member(o, "user"); user && user->type() == element_type::OBJECT) {
            order->user = known(m_shared.users, *user, texts ? texts->user : "",
                                [this](const element &e) { return User::fromMMap(tree(e)); });
            sure = sure && order->user.has_value();
        }
        order->invoiceNum = textOrNull(o, "invoiceNum");
        order->estimateNum = textForm(o, "estimateNum");
        order->createdAt = createdAt(o);
        checkTextForm(o, "total");
        checkTextOrNull(o, "businessName");
        checkTextOrNull(o, "businessAddress");
        checkTextOrNull(o, "reciverName");
        checkTextOrNull(o, "gst");
        checkTextForm(o, "tableNo");
        return order;
    }

    /**
     * A record read by `read`, or the one read before from the same JSON text
     * (`received`, the value's text as received, or else written out).
     */
    template <typename Record, typename Read>
    std::optional<Record> known(TextMap<Record> &records, const element &value,
                                std::string_view received, Read read)
    {
        const std::string_view text = received.empty() ? jsonText(value) : received;
        const auto found = records.find(text);
        if (found != records.end())
            return found->second;
        std::optional<Record> record = read(value);
        if (record)
            records.emplace(std::string(text), *record);
        return record;
    }

    /** The JSON text of `value`, valid until the next call. */
    std::string_view jsonText(const element &value)
    {
        m_shared.jsonText.clear();
        m_shared.jsonText.append(value);
        return m_shared.jsonText.str();
    }

    /**
     * A line's product: the one read before from the same JSON text, else read
     * and shared with an equal one (`shared`). Only a product read without
     * doubt is kept for later lines.
     */
    std::shared_ptr<Product> knownProduct(const element &value, std::string_view received)
    {
        // Reading the product leaves the text's buffer alone.
        const std::string_view text = received.empty() ? jsonText(value) : received;
        const auto found = m_shared.productTexts.find(text);
        if (found != m_shared.productTexts.end())
            return found->second;
        const bool sureBefore = sure;
        sure = true;
        auto product = shared(this->product(object(value)));
        if (sure)
            m_shared.productTexts.emplace(std::string(text), product);
        sure = sure && sureBefore;
        return product;
    }

    /**
     * The product object an earlier line of the report already holds when it is
     * the same (a shop sells its few thousand products again and again): a
     * year's report then keeps each product once, not once per line.
     */
    std::shared_ptr<Product> shared(std::shared_ptr<Product> product)
    {
        if (!product || !product->_id)
            return product;
        auto &known = m_shared.products[*product->_id];
        if (known && *known == *product)
            return known;
        known = product;
        return product;
    }

private:
    SharedValues &m_shared;
};

/** An entry as the tree library reads it, for the records' own decoders. */
tavlo::Json treeOf(std::string_view text)
{
    return tavlo::Json::parse(text.begin(), text.end(), nullptr, false);
}

QString entryProblem(qsizetype index, const QString &error)
{
    return QStringLiteral("Entry %1 of the report could not be read: %2").arg(index + 1).arg(error);
}

/** The lines of one batch of a list's entries, or what kept them from being read. */
struct BatchRead
{
    std::vector<ReportLine> lines;
    QString taxFiling;
    /** An entry is not well-formed JSON. */
    bool malformed = false;
    /** The first entry the records' decoders refused (-1: none), and why. */
    qsizetype failedAt = -1;
    QString error;
    /** Entries read by the records' decoders. */
    std::size_t readByRecords = 0;
};

/** Some of a list's entries, in a buffer of their own (with simdjson's padding). */
struct Batch
{
    QByteArray bytes;
    /** Each entry's place in `bytes`. */
    std::vector<std::pair<std::size_t, std::size_t>> entries;
    /** The index of the first entry in the list. */
    qsizetype first = 0;
};

/**
 * Reads a batch of orders and prepares their lines; the orders are dropped
 * with the batch. `shared` holds what earlier batches read (products,
 * parties, shops): a shop's few thousand products are read once per thread,
 * not once per batch. After a refused entry, the rest are only checked.
 */
BatchRead readBatch(const Batch &batch, ReportType kind, SharedValues &shared)
{
    BatchRead read;
    simdjson::dom::parser parser;
    QList<std::shared_ptr<Order>> orders;
    orders.reserve(static_cast<qsizetype>(batch.entries.size()));
    // Each order's payments, read with it (none: read from the order).
    std::vector<std::shared_ptr<const ReportPayments>> payments;
    payments.reserve(batch.entries.size());
    qsizetype index = batch.first;
    for (const auto &[at, size] : batch.entries) {
        const std::string_view entryText(batch.bytes.constData() + at, size);
        element entry;
        if (parser.parse(entryText.data(), entryText.size(), false).get(entry) !=
            simdjson::SUCCESS) {
            read.malformed = true;
            return read;
        }
        const qsizetype entryIndex = index++;
        if (read.failedAt >= 0)
            continue;
        EntryReader reader(shared);
        const auto texts = orderTexts(entryText);
        std::shared_ptr<Order> order = reader.order(entry, texts ? &*texts : nullptr);
        if (!order || !reader.sure) {
            ++read.readByRecords;
            QString error;
            auto exact = Order::fromMap(treeOf(entryText), &error);
            if (!exact) {
                read.failedAt = entryIndex;
                read.error = error;
                orders = {};
                payments = {};
                continue;
            }
            order = std::make_shared<Order>(std::move(*exact));
            reader.payments = nullptr;
        }
        orders.append(std::move(order));
        payments.push_back(std::move(reader.payments));
    }
    if (read.failedAt >= 0)
        return read;
    const ReportSide side = kind == ReportType::purchase || kind == ReportType::saleReturn
                                ? ReportSide::buying
                                : ReportSide::selling;
    read.lines =
        reportlines::prepareBlock(orders, side, read.taxFiling, shared.lineTexts, payments);
    return read;
}

} // namespace

const char *keyOf(ReportType type)
{
    switch (type) {
    case ReportType::sale:
    case ReportType::saleReturn:
        return "sales";
    case ReportType::purchase:
        return "purchase";
    case ReportType::expense:
        return "expense";
    case ReportType::stock:
        return "inventories";
    case ReportType::estimate:
        return "estimates";
    }
    return "";
}

namespace {

/**
 * The threads that read batches, the same ones from report to report: each
 * thread's allocations come from its own pool of the allocator, and a thread
 * per batch would leave free memory behind in a new pool every time.
 */
QThreadPool &batchThreads()
{
    static QThreadPool *threads = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
        return pool;
    }();
    return *threads;
}

} // namespace

struct Reader::Private
{
    /** Where the scan of the answer stands: what it expects next. */
    enum class Stage {
        start,
        firstMember,
        member,
        afterMember,
        firstEntry,
        entry,
        afterEntry,
        end
    };

    explicit Private(ReportType type) : type(type), key(keyOf(type)) {}

    ReportType type;
    std::string_view key;

    /** The answer's bytes not yet consumed, followed by simdjson's padding (zeros). */
    std::vector<char> buffer = std::vector<char>(simdjson::SIMDJSON_PADDING, 0);
    std::size_t size = 0;
    /** Where the scan resumes. */
    std::size_t pos = 0;
    Stage stage = Stage::start;
    bool seen = false;
    bool listFound = false;
    bool broken = false;
    qsizetype entries = 0;
    simdjson::dom::parser parser;

    // Orders: entries waiting for their batch, batches being read. Batch n
    // reads with the values of slot n % slotCount: at most that many batches are
    // read at once, so no two at once share a slot.
    std::vector<std::pair<std::size_t, std::size_t>> waiting;
    std::size_t slotCount = std::size_t(batchThreads().maxThreadCount());
    std::vector<SharedValues> sharedSlots = std::vector<SharedValues>(slotCount);
    std::size_t batches = 0;
    std::deque<QFuture<BatchRead>> reading;
    ReportLineList lines;
    QString taxFiling;
    bool malformedEntry = false;
    qsizetype failedAt = -1;
    QString error;
    std::size_t readByRecords = 0;

    // Expenses and stock: read as their entries are found.
    QList<Expense> expenses;
    ProductList products;
    SharedValues shared;

    [[nodiscard]] bool ordersKind() const
    {
        return type != ReportType::expense && type != ReportType::stock;
    }

    bool parse(std::string_view piece, element &value)
    {
        return parser.parse(piece.data(), piece.size(), false).get(value) == simdjson::SUCCESS;
    }

    bool isKey(std::string_view raw)
    {
        const std::string_view inner = raw.substr(1, raw.size() - 2);
        if (inner.find('\\') == std::string_view::npos)
            return inner == key;
        element value;
        return parse(raw, value) && value.type() == element_type::STRING &&
               std::string_view(value) == key;
    }

    void add(QByteArrayView piece)
    {
        const auto length = static_cast<std::size_t>(piece.size());
        // What was scanned and handed out is dropped before the buffer grows.
        const std::size_t kept = waiting.empty() ? pos : waiting.front().first;
        if (kept > 0 && size + length + simdjson::SIMDJSON_PADDING > buffer.size()) {
            std::memmove(buffer.data(), buffer.data() + kept, size - kept);
            size -= kept;
            pos -= kept;
            for (auto &entry : waiting)
                entry.first -= kept;
        }
        if (size + length + simdjson::SIMDJSON_PADDING > buffer.size())
            buffer.resize(std::max(buffer.size() * 2, size + length + simdjson::SIMDJSON_PADDING));
        std::memcpy(buffer.data() + size, piece.data(), length);
        size += length;
        std::memset(buffer.data() + size, 0, simdjson::SIMDJSON_PADDING);
    }

    /**
     * After a member or an entry at `p`: a comma goes on to `next`, `closer`
     * to `closed`; false for anything else.
     */
    bool separated(const Span &text, std::size_t p, char closer, Stage next, Stage closed)
    {
        if (!text.at(p, ',') && !text.at(p, closer))
            return false;
        stage = text.at(p, ',') ? next : closed;
        pos = p + 1;
        return true;
    }

    /** At the start of an object or a list: `closer` at once goes to `closed`, else `first`. */
    void emptyOr(const Span &text, std::size_t p, char closer, Stage first, Stage closed)
    {
        if (text.at(p, closer)) {
            pos = p + 1;
            stage = closed;
        } else {
            stage = first;
        }
    }

    /** Scans what has arrived; false when the answer is broken. */
    bool scan(bool final)
    {
        const Span text(buffer.data(), size, final);
        while (true) {
            const std::size_t p = text.skipSpace(pos);
            // Nothing but spaces may follow the answer.
            if (stage == Stage::end)
                return p >= text.size();
            if (p >= text.size())
                return !final;
            switch (stage) {
            case Stage::start:
                if (!text.at(p, '{'))
                    return false;
                pos = p + 1;
                stage = Stage::firstMember;
                break;
            case Stage::firstMember:
                emptyOr(text, p, '}', Stage::member, Stage::end);
                break;
            case Stage::member: {
                const std::size_t keyEnd = text.skipString(p);
                if (keyEnd == npos)
                    return !final && text.at(p, '"');
                const std::size_t colon = text.skipSpace(keyEnd);
                if (colon >= text.size())
                    return !final;
                if (!text.at(colon, ':'))
                    return false;
                const std::size_t value = text.skipSpace(colon + 1);
                if (value >= text.size())
                    return !final;
                const std::string_view keyText(buffer.data() + p, keyEnd - p);
                const bool wanted = !seen && isKey(keyText);
                if (wanted && text.at(value, '[')) {
                    element ignored;
                    if (!parse(keyText, ignored))
                        return false;
                    seen = true;
                    listFound = true;
                    pos = value + 1;
                    stage = Stage::firstEntry;
                    break;
                }
                const std::size_t end = text.skipValue(value);
                if (end == npos)
                    return !final;
                // What lies beside the list is checked as a whole document would be.
                element ignored;
                if (!parse(keyText, ignored) ||
                    !parse(std::string_view(buffer.data() + value, end - value), ignored))
                    return false;
                seen = seen || wanted;
                pos = end;
                stage = Stage::afterMember;
                break;
            }
            case Stage::afterMember:
                if (!separated(text, p, '}', Stage::member, Stage::end))
                    return false;
                break;
            case Stage::firstEntry:
                emptyOr(text, p, ']', Stage::entry, Stage::afterMember);
                break;
            case Stage::entry: {
                const std::size_t end = text.skipValue(p);
                if (end == npos)
                    return !final;
                if (!found(p, end - p))
                    return false;
                pos = end;
                stage = Stage::afterEntry;
                break;
            }
            case Stage::afterEntry:
                if (!separated(text, p, ']', Stage::entry, Stage::afterMember))
                    return false;
                break;
            case Stage::end:
                break;
            }
        }
    }

    /** An entry of the list at `at`; false when it is malformed. */
    bool found(std::size_t at, std::size_t length)
    {
        const qsizetype index = entries++;
        if (ordersKind()) {
            waiting.emplace_back(at, length);
            if (waiting.size() >= std::max<std::size_t>(entriesPerBatch, 1))
                startBatch(false);
            return true;
        }
        const std::string_view entryText(buffer.data() + at, length);
        element entry;
        if (!parse(entryText, entry))
            return false;
        if (failedAt >= 0)
            return true;
        QString problem;
        if (type == ReportType::expense) {
            auto expense = Expense::fromMap(treeOf(entryText), &problem);
            if (expense)
                expenses.append(std::move(*expense));
        } else {
            EntryReader reader(shared);
            std::shared_ptr<Product> product;
            if (entry.type() == element_type::OBJECT)
                product = reader.product(object(entry));
            if (!product || !reader.sure) {
                ++readByRecords;
                auto exact = Product::fromMap(treeOf(entryText), &problem);
                product = exact ? std::make_shared<Product>(std::move(*exact)) : nullptr;
            }
            if (product)
                products.append(std::move(product));
        }
        if (!problem.isEmpty()) {
            failedAt = index;
            error = problem;
        }
        return true;
    }

    /** Hands the waiting entries to a batch of their own, read beside this thread. */
    void startBatch(bool last)
    {
        if (waiting.empty())
            return;
        Batch batch;
        batch.first = entries - qsizetype(waiting.size());
        const std::size_t from = waiting.front().first;
        const std::size_t to = waiting.back().first + waiting.back().second;
        batch.bytes.reserve(qsizetype(to - from + simdjson::SIMDJSON_PADDING));
        batch.bytes.append(buffer.data() + from, qsizetype(to - from));
        batch.bytes.append(QByteArray(qsizetype(simdjson::SIMDJSON_PADDING), '\0'));
        batch.entries.reserve(waiting.size());
        for (const auto &[at, length] : waiting)
            batch.entries.emplace_back(at - from, length);
        waiting.clear();
        // A report of one batch is read on this thread; longer ones side by side.
        const auto kind = type;
        SharedValues &values = sharedSlots[batches++ % slotCount];
        if (last && reading.empty()) {
            join(readBatch(batch, kind, values));
            return;
        }
        while (reading.size() >= slotCount)
            joinFirst();
        reading.push_back(
            QtConcurrent::run(&batchThreads(), [batch = std::move(batch), kind, &values] {
                return readBatch(batch, kind, values);
            }));
    }

    void joinFirst()
    {
        BatchRead read = reading.front().takeResult();
        reading.pop_front();
        join(std::move(read));
    }

    void join(BatchRead read)
    {
        readByRecords += read.readByRecords;
        malformedEntry = malformedEntry || read.malformed;
        if (failedAt < 0 && read.failedAt >= 0) {
            failedAt = read.failedAt;
            error = read.error;
        }
        if (failedAt >= 0 || malformedEntry) {
            lines = {};
            return;
        }
        if (!read.taxFiling.isEmpty())
            taxFiling = read.taxFiling;
        lines.appendJoined(std::move(read.lines));
    }
};

Reader::Reader(ReportType type) : d(std::make_unique<Private>(type)) {}

Reader::~Reader()
{
    // Batches still being read are waited for: they hold nothing of this reader's.
    while (!d->reading.empty()) {
        d->reading.front().waitForFinished();
        d->reading.pop_front();
    }
}

void Reader::append(QByteArrayView piece)
{
    // A large piece is taken a slice at a time: the buffer then holds no more
    // than a slice and the entries not yet handed to a batch.
    constexpr qsizetype slice = 1024 * 1024;
    for (qsizetype at = 0; at < piece.size() && !d->broken; at += slice) {
        d->add(QByteArrayView(piece.data() + at, std::min(slice, piece.size() - at)));
        d->broken = !d->scan(false);
    }
}

Decoded Reader::finish()
{
    Decoded decoded;
    const auto noList = [&decoded, this] {
        decoded.problem =
            QStringLiteral("The report holds no \"%1\" list").arg(QLatin1String(d->key));
        return decoded;
    };
    if (!d->broken)
        d->broken = !d->scan(true) || d->stage != Private::Stage::end;
    if (!d->broken)
        d->startBatch(true);
    while (!d->reading.empty())
        d->joinFirst();
    d->buffer = {};
    decoded.entriesReadByRecords = d->readByRecords;
    // A malformed answer says so, whatever else is wrong with it.
    if (d->broken || d->malformedEntry || !d->listFound)
        return noList();
    if (d->failedAt >= 0) {
        decoded.problem = entryProblem(d->failedAt, d->error);
        return decoded;
    }
    switch (d->type) {
    case ReportType::expense:
        decoded.rows = std::make_shared<const ReportRows>(ReportRows::ofExpenses(d->expenses));
        decoded.expenses = std::move(d->expenses);
        break;
    case ReportType::stock:
        decoded.rows = std::make_shared<const ReportRows>(ReportRows::ofProducts(d->products));
        decoded.products = std::move(d->products);
        break;
    default: {
        PreparedReport prepared;
        prepared.lines = std::move(d->lines);
        if (!d->taxFiling.isEmpty())
            prepared.taxFiling = d->taxFiling;
        decoded.rows =
            std::make_shared<const ReportRows>(ReportRows::ofLines(d->type, std::move(prepared)));
        break;
    }
    }
    return decoded;
}

Decoded decode(ReportType type, QByteArrayView bytes)
{
    Reader reader(type);
    reader.append(bytes);
    return reader.finish();
}

} // namespace reportdecoder
