#include "reportdecoder.h"

#include "reportrows.h"

#include <QDate>
#include <QHash>

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstring>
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

    static bool isNull(const std::optional<element> &value)
    {
        return !value || value->type() == element_type::NULL_VALUE;
    }

    /** The text form of a scalar ("null" when absent or null, "120", "120.0", a text as it is). */
    QString textForm(const object &o, std::string_view key)
    {
        const auto value = member(o, key);
        if (isNull(value))
            return QStringLiteral("null");
        switch (value->type()) {
        case element_type::STRING:
            return qText(std::string_view(*value));
        case element_type::INT64:
            return QString::number(std::int64_t(*value));
        case element_type::UINT64:
            return QString::number(std::uint64_t(*value));
        case element_type::DOUBLE:
            return tavlo::shortForm(double(*value));
        case element_type::BOOL:
            return bool(*value) ? QStringLiteral("true") : QStringLiteral("false");
        default:
            sure = false;
            return {};
        }
    }

    /** `textForm`, a short text kept once for the whole answer (the texts of lines repeat). */
    QString sharedTextForm(const object &o, std::string_view key)
    {
        const auto value = member(o, key);
        if (!isNull(value) && value->type() == element_type::STRING) {
            const std::string_view text(*value);
            if (text.size() > 32)
                return qText(text);
            const auto known = m_shared.texts.find(text);
            if (known != m_shared.texts.end())
                return known->second;
            return m_shared.texts.emplace(std::string(text), qText(text)).first->second;
        }
        return textForm(o, key);
    }

    /** A text, or nothing when absent or null. */
    std::optional<QString> textOrNull(const object &o, std::string_view key)
    {
        const auto value = member(o, key);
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
        const auto value = member(o, key);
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
        const auto value = member(o, key);
        if (isNull(value))
            return whenAbsent;
        if (value->type() == element_type::STRING) {
            double parsed = 0;
            if (tavlo::parseNumber(qText(std::string_view(*value)), parsed))
                return parsed;
            sure = false;
            return whenAbsent;
        }
        return numberOrNull(o, key).value_or(whenAbsent);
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

    std::shared_ptr<OrderItemInput> line(const element &value)
    {
        if (value.type() != element_type::OBJECT) {
            sure = false;
            return nullptr;
        }
        const object o(value);
        auto l = std::make_shared<OrderItemInput>();
        // "price" is required, as a number or a numeric text.
        const auto price = member(o, "price");
        if (isNull(price))
            sure = false;
        else if (price->type() == element_type::STRING)
            l->price = numberOrNumericText(o, "price", 0);
        else
            l->price = numberOrNull(o, "price").value_or(0);
        l->quantity = numberOrNull(o, "quantity").value_or(0);
        if (const auto product = member(o, "product");
            product && product->type() == element_type::OBJECT)
            l->product = knownProduct(*product);
        l->saleCGST = sharedTextForm(o, "saleCGST");
        l->saleSGST = sharedTextForm(o, "saleSGST");
        l->baseSellingPrice = sharedTextForm(o, "baseSellingPrice");
        l->saleIGST = sharedTextForm(o, "saleIGST");
        l->discountAmt = sharedTextForm(o, "discountAmt");
        // Only checked: a number or a numeric text (the form the app itself sends).
        if (const auto original = member(o, "originalbaseSellingPrice"); !isNull(original))
            numberOrNumericText(o, "originalbaseSellingPrice", 0);
        return l;
    }

    std::shared_ptr<Order> order(const element &value)
    {
        if (value.type() != element_type::OBJECT) {
            sure = false;
            return nullptr;
        }
        const object o(value);
        auto order = std::make_shared<Order>();
        order->kotId = textForm(o, "kotId");
        order->_id = textForm(o, "_id");
        const auto lines = member(o, "orderItems");
        if (!lines || lines->type() != element_type::ARRAY) {
            sure = false;
            return nullptr;
        }
        for (const element item : simdjson::dom::array(*lines))
            order->orderItems.append(line(item));
        if (const auto payments = member(o, "modeOfPayment"); !isNull(payments)) {
            if (payments->type() != element_type::ARRAY) {
                sure = false;
            } else {
                for (const element payment : simdjson::dom::array(*payments)) {
                    if (payment.type() != element_type::OBJECT)
                        sure = false;
                    else
                        order->modeOfPayment.push_back(tree(payment));
                }
            }
        }
        order->id = textOrNull(o, "id");
        // Party and shop are small: their own decoders read them.
        if (const auto party = member(o, "party"); party && party->type() == element_type::OBJECT) {
            order->party = known(m_shared.parties, *party,
                                 [this](const element &e) { return Party::fromMap(tree(e)); });
            sure = sure && order->party.has_value();
        }
        if (const auto user = member(o, "user"); user && user->type() == element_type::OBJECT) {
            order->user = known(m_shared.users, *user,
                                [this](const element &e) { return User::fromMMap(tree(e)); });
            sure = sure && order->user.has_value();
        }
        order->invoiceNum = textOrNull(o, "invoiceNum");
        order->estimateNum = textForm(o, "estimateNum");
        order->createdAt = createdAt(o);
        order->total = textForm(o, "total");
        order->businessName = textOrNull(o, "businessName").value_or(QString());
        order->businessAddress = textOrNull(o, "businessAddress").value_or(QString());
        order->reciverName = textOrNull(o, "reciverName").value_or(QString());
        order->gst = textOrNull(o, "gst").value_or(QString());
        order->tableNo = textForm(o, "tableNo");
        return order;
    }

    /** A record read by `read`, or the one read before from the same JSON text. */
    template <typename Record, typename Read>
    std::optional<Record> known(TextMap<Record> &records, const element &value, Read read)
    {
        const std::string_view text = jsonText(value);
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
    std::shared_ptr<Product> knownProduct(const element &value)
    {
        // Reading the product leaves the text's buffer alone.
        const std::string_view text = jsonText(value);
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

/** The orders of some of a list's entries, or what kept them from being read. */
struct OrdersRead
{
    QList<std::shared_ptr<Order>> orders;
    /** An entry is not well-formed JSON. */
    bool malformed = false;
    /** The first entry the records' decoders refused (-1: none), and why. */
    qsizetype failedAt = -1;
    QString error;
    /** Entries read by the records' decoders. */
    std::size_t readByRecords = 0;
};

/** Reads the entries `from` to `to` of `list`; after a refused entry, the rest are only checked. */
void readOrders(const std::vector<std::string_view> &list, std::size_t from, std::size_t to,
                OrdersRead &read)
{
    simdjson::dom::parser parser;
    SharedValues shared;
    read.orders.reserve(static_cast<qsizetype>(to - from));
    for (std::size_t index = from; index < to; ++index) {
        const std::string_view entryText = list[index];
        element entry;
        if (parser.parse(entryText.data(), entryText.size(), false).get(entry) !=
            simdjson::SUCCESS) {
            read.malformed = true;
            return;
        }
        if (read.failedAt >= 0)
            continue;
        EntryReader reader(shared);
        std::shared_ptr<Order> order = reader.order(entry);
        if (!order || !reader.sure) {
            ++read.readByRecords;
            QString error;
            auto exact = Order::fromMap(treeOf(entryText), &error);
            if (!exact) {
                read.failedAt = static_cast<qsizetype>(index);
                read.error = error;
                read.orders = {};
                continue;
            }
            order = std::make_shared<Order>(std::move(*exact));
        }
        read.orders.append(std::move(order));
    }
}

/** The orders of all of `list`, in parts read side by side when the list is long. */
std::vector<OrdersRead> readOrders(const std::vector<std::string_view> &list)
{
    std::size_t parts = 1;
    if (list.size() >= readInParallelFrom)
        parts = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<OrdersRead> read(parts);
    std::vector<std::thread> helpers;
    const auto bound = [&](std::size_t part) {
        return list.size() * part / parts;
    };
    // The first part on this thread, the others beside it.
    for (std::size_t part = 1; part < parts; ++part)
        helpers.emplace_back(
            [&, part] { readOrders(list, bound(part), bound(part + 1), read[part]); });
    readOrders(list, 0, bound(1), read[0]);
    for (std::thread &helper : helpers)
        helper.join();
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

/**
 * Finds where the entries of one list of the answer lie, without parsing
 * them: each entry is then parsed on its own with a small parser, so that no
 * parsed document of the whole answer (several times its size) is ever held
 * beside the records.
 *
 * The answer must be an object, followed in memory by a zero byte (the
 * parser's padding); the scan follows strings and brackets only.
 * Every piece it skips or hands out (each key, each other member's value,
 * each entry) is later parsed in full by simdjson, so a malformed answer is
 * still refused.
 */
class ListScanner
{
public:
    explicit ListScanner(std::string_view text) : m_text(text) {}

    /** The root's keys, its other members' values, and the wanted list's entries. */
    std::vector<std::string_view> keys;
    std::vector<std::string_view> others;
    std::vector<std::string_view> entries;
    /** The first member under the wanted key is a list. */
    bool listFound = false;

    /** Scans the root object; false when its structure is broken. `isKey` tells the wanted key. */
    template <typename IsKey> bool scan(IsKey isKey)
    {
        std::size_t p = skipSpace(0);
        if (!at(p, '{'))
            return false;
        p = skipSpace(p + 1);
        bool seen = false;
        if (at(p, '}'))
            return skipSpace(p + 1) == m_text.size();
        while (true) {
            const std::size_t keyEnd = skipString(p);
            if (keyEnd == npos)
                return false;
            const std::string_view key = m_text.substr(p, keyEnd - p);
            keys.push_back(key);
            p = skipSpace(keyEnd);
            if (!at(p, ':'))
                return false;
            p = skipSpace(p + 1);
            // The first member under the key is the list, when it is one.
            const bool wanted = !seen && isKey(key);
            seen = seen || wanted;
            if (wanted && at(p, '[')) {
                listFound = true;
                p = scanList(p);
                if (p == npos)
                    return false;
            } else {
                const std::size_t end = skipValue(p);
                if (end == npos)
                    return false;
                others.push_back(m_text.substr(p, end - p));
                p = end;
            }
            p = skipSpace(p);
            if (at(p, ','))
                p = skipSpace(p + 1);
            else if (at(p, '}'))
                return skipSpace(p + 1) == m_text.size();
            else
                return false;
        }
    }

private:
    static constexpr std::size_t npos = std::string_view::npos;

    [[nodiscard]] bool at(std::size_t p, char c) const
    {
        return p < m_text.size() && m_text[p] == c;
    }

    [[nodiscard]] std::size_t skipSpace(std::size_t p) const
    {
        while (p < m_text.size() &&
               (m_text[p] == ' ' || m_text[p] == '\n' || m_text[p] == '\r' || m_text[p] == '\t'))
            ++p;
        return p;
    }

    /** Steps over a zero byte inside the text; false at the padding past its end. */
    [[nodiscard]] bool pastZero(std::size_t &p) const
    {
        if (p >= m_text.size())
            return false;
        ++p;
        return true;
    }

    /** Past the string starting at `p` (its opening quote); npos when it does not end. */
    [[nodiscard]] std::size_t skipString(std::size_t p) const
    {
        if (!at(p, '"'))
            return npos;
        // The text is followed by zero bytes (its padding): the scan stops there.
        const auto *data = reinterpret_cast<const unsigned char *>(m_text.data());
        const std::size_t size = m_text.size();
        ++p;
        while (true) {
            while (kInString[data[p]] == plain)
                ++p;
            switch (kInString[data[p]]) {
            case quote:
                return p + 1;
            case backslash:
                p += 2;
                if (p > size)
                    return npos;
                break;
            default:
                if (!pastZero(p))
                    return npos;
                break;
            }
        }
    }

    /** Past the value starting at `p`; npos when it does not end. */
    [[nodiscard]] std::size_t skipValue(std::size_t p) const
    {
        const auto *data = reinterpret_cast<const unsigned char *>(m_text.data());
        const std::size_t size = m_text.size();
        if (p >= size)
            return npos;
        const char first = m_text[p];
        if (first == '"')
            return skipString(p);
        if (first != '{' && first != '[') {
            const std::size_t start = p;
            while (p < size && data[p] != ',' && data[p] != '}' && data[p] != ']' &&
                   data[p] != ' ' && data[p] != '\n' && data[p] != '\r' && data[p] != '\t')
                ++p;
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
                if (!pastZero(p))
                    return npos;
                break;
            }
        }
    }

    /** Records the entries of the list starting at `p`; past its end, or npos. */
    std::size_t scanList(std::size_t p)
    {
        p = skipSpace(p + 1);
        if (at(p, ']'))
            return p + 1;
        while (true) {
            const std::size_t end = skipValue(p);
            if (end == npos)
                return npos;
            entries.push_back(m_text.substr(p, end - p));
            p = skipSpace(end);
            if (at(p, ','))
                p = skipSpace(p + 1);
            else if (at(p, ']'))
                return p + 1;
            else
                return npos;
        }
    }

    std::string_view m_text;
};

/** The bytes with simdjson's padding readable past their end, kept in the same buffer when it has room. */
QByteArray withPadding(QByteArray bytes)
{
    const qsizetype size = bytes.size();
    bytes.reserve(size + qsizetype(simdjson::SIMDJSON_PADDING));
    bytes.detach();
    // Readable, zeroed bytes past the end: simdjson reads up to its padding beyond the text.
    std::memset(bytes.data() + size, 0, simdjson::SIMDJSON_PADDING);
    return bytes;
}

} // namespace

Decoded decode(ReportType type, QByteArray bytes)
{
    Decoded decoded;
    const char *key = keyOf(type);
    const auto noList = [&decoded, key] {
        decoded.problem = QStringLiteral("The report holds no \"%1\" list").arg(QLatin1String(key));
        return decoded;
    };
    // Parsed in place, entry by entry: a parsed document of the whole answer
    // would take more memory than the records made from it.
    bytes = withPadding(std::move(bytes));
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    simdjson::dom::parser parser;
    const auto parse = [&parser](std::string_view piece, element &value) {
        return parser.parse(piece.data(), piece.size(), false).get(value) == simdjson::SUCCESS;
    };
    const auto isKey = [&](std::string_view raw) {
        const std::string_view inner = raw.substr(1, raw.size() - 2);
        if (inner.find('\\') == std::string_view::npos)
            return inner == key;
        element value;
        return parse(raw, value) && value.type() == element_type::STRING &&
               std::string_view(value) == key;
    };
    ListScanner scanner(text);
    if (!scanner.scan(isKey))
        return noList();
    // What lies beside the list is checked as a whole document would be.
    for (const auto &pieces : {scanner.keys, scanner.others}) {
        for (const std::string_view piece : pieces) {
            element value;
            if (!parse(piece, value))
                return noList();
        }
    }
    if (!scanner.listFound)
        return noList();
    const std::vector<std::string_view> &list = scanner.entries;
    // An entry that the records' decoders refuse fails the report, unless the
    // answer is not even well formed: that says so, as for a broken document.
    const auto entryFailed = [&](qsizetype index, const QString &error) {
        for (std::size_t later = std::size_t(index) + 1; later < list.size(); ++later) {
            element value;
            if (!parse(list[later], value))
                return noList();
        }
        decoded.problem = entryProblem(index, error);
        return decoded;
    };

    SharedValues shared;
    qsizetype index = 0;
    switch (type) {
    case ReportType::expense: {
        QList<Expense> expenses;
        expenses.reserve(static_cast<qsizetype>(list.size()));
        for (const std::string_view entryText : list) {
            element entry;
            if (!parse(entryText, entry))
                return noList();
            QString error;
            auto expense = Expense::fromMap(treeOf(entryText), &error);
            if (!expense)
                return entryFailed(index, error);
            expenses.append(std::move(*expense));
            ++index;
        }
        bytes = QByteArray();
        decoded.rows = std::make_shared<const ReportRows>(ReportRows::ofExpenses(expenses));
        decoded.expenses = std::move(expenses);
        break;
    }
    case ReportType::stock: {
        ProductList products;
        products.reserve(static_cast<qsizetype>(list.size()));
        for (const std::string_view entryText : list) {
            element entry;
            if (!parse(entryText, entry))
                return noList();
            EntryReader reader(shared);
            std::shared_ptr<Product> product;
            if (entry.type() == element_type::OBJECT)
                product = reader.product(object(entry));
            if (!product || !reader.sure) {
                ++decoded.entriesReadByRecords;
                QString error;
                auto exact = Product::fromMap(treeOf(entryText), &error);
                if (!exact)
                    return entryFailed(index, error);
                product = std::make_shared<Product>(std::move(*exact));
            }
            products.append(std::move(product));
            ++index;
        }
        bytes = QByteArray();
        decoded.rows = std::make_shared<const ReportRows>(ReportRows::ofProducts(products));
        decoded.products = std::move(products);
        break;
    }
    default: {
        std::vector<OrdersRead> parts = readOrders(list);
        bytes = QByteArray();
        for (const OrdersRead &part : parts) {
            if (part.malformed)
                return noList();
        }
        QList<std::shared_ptr<Order>> orders;
        orders.reserve(static_cast<qsizetype>(list.size()));
        for (OrdersRead &part : parts) {
            if (part.failedAt >= 0) {
                decoded.problem = entryProblem(part.failedAt, part.error);
                return decoded;
            }
            orders.append(std::move(part.orders));
            decoded.entriesReadByRecords += part.readByRecords;
            part.orders = {};
        }
        parts.clear();
        decoded.rows = std::make_shared<const ReportRows>(ReportRows::ofOrders(type, orders));
        decoded.orders = std::move(orders);
        break;
    }
    }
    return decoded;
}

} // namespace reportdecoder
