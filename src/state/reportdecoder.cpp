#include "reportdecoder.h"

#include "reportrows.h"

#include <QHash>

#include <simdjson.h>

#include <cstring>
#include <string_view>

namespace reportdecoder {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/**
 * Reads the fields of one entry. Whatever it does not expect makes it unsure
 * (`sure` false): the entry is then read by the records' own decoders.
 */
class EntryReader
{
public:
    /** `dates` and `products` are shared by the entries of one answer. */
    EntryReader(QHash<QString, tavlo::DateTime> &dates,
                QHash<QString, std::shared_ptr<Product>> &products)
        : m_dates(dates), m_products(products)
    {}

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

    tavlo::DateTime dateTime(const QString &text)
    {
        const auto known = m_dates.constFind(text);
        if (known != m_dates.constEnd())
            return *known;
        const auto parsed = tavlo::DateTime::parse(text);
        if (!parsed) {
            sure = false;
            return {};
        }
        m_dates.insert(text, *parsed);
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
        if (!isNull(member(o, "expiryDate")))
            sure = false; // a date of its own form: left to the record's decoder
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
        if (const auto product = member(o, "product"); product && product->type() == element_type::OBJECT)
            l->product = shared(this->product(object(*product)));
        l->saleCGST = textForm(o, "saleCGST");
        l->saleSGST = textForm(o, "saleSGST");
        l->baseSellingPrice = textForm(o, "baseSellingPrice");
        l->saleIGST = textForm(o, "saleIGST");
        l->discountAmt = textForm(o, "discountAmt");
        if (const auto original = member(o, "originalbaseSellingPrice"); !isNull(original))
            numberOrNull(o, "originalbaseSellingPrice");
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
            order->party = Party::fromMap(tree(*party));
            sure = sure && order->party.has_value();
        }
        if (const auto user = member(o, "user"); user && user->type() == element_type::OBJECT) {
            order->user = User::fromMMap(tree(*user));
            sure = sure && order->user.has_value();
        }
        order->invoiceNum = textOrNull(o, "invoiceNum");
        order->estimateNum = textForm(o, "estimateNum");
        const QString created = textForm(o, "createdAt");
        order->createdAt = tavlo::isNullText(created) ? tavlo::DateTime::now() : dateTime(created);
        order->total = textForm(o, "total");
        order->businessName = textOrNull(o, "businessName").value_or(QString());
        order->businessAddress = textOrNull(o, "businessAddress").value_or(QString());
        order->reciverName = textOrNull(o, "reciverName").value_or(QString());
        order->gst = textOrNull(o, "gst").value_or(QString());
        order->tableNo = textForm(o, "tableNo");
        return order;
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
        auto &known = m_products[*product->_id];
        if (known && *known == *product)
            return known;
        known = product;
        return product;
    }

private:
    QHash<QString, tavlo::DateTime> &m_dates;
    QHash<QString, std::shared_ptr<Product>> &m_products;
};

/** An entry as the tree library reads it, for the records' own decoders. */
tavlo::Json treeOf(const element &value)
{
    return tavlo::Json::parse(simdjson::to_string(value), nullptr, false);
}

QString entryProblem(qsizetype index, const QString &error)
{
    return QStringLiteral("Entry %1 of the report could not be read: %2").arg(index + 1).arg(error);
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
    auto parser = std::make_unique<simdjson::dom::parser>();
    // Parsed in place: no second copy of a large answer. The answer's bytes go as
    // soon as they are parsed (the document holds its own copy of the texts), and
    // the parsed document before the rows are made.
    bytes = withPadding(std::move(bytes));
    element root;
    const auto parsed = parser->parse(bytes.constData(), static_cast<std::size_t>(bytes.size()), false)
                            .get(root);
    bytes = QByteArray();
    const auto release = [&parser] { parser.reset(); };
    simdjson::dom::array list;
    if (parsed != simdjson::SUCCESS || root.type() != element_type::OBJECT ||
        root.at_key(key).get(list) != simdjson::SUCCESS) {
        decoded.problem = QStringLiteral("The report holds no \"%1\" list").arg(QLatin1String(key));
        return decoded;
    }

    QHash<QString, tavlo::DateTime> dates;
    QHash<QString, std::shared_ptr<Product>> sharedProducts;
    qsizetype index = 0;
    switch (type) {
    case ReportType::expense: {
        QList<Expense> expenses;
        expenses.reserve(static_cast<qsizetype>(list.size()));
        for (const element entry : list) {
            QString error;
            auto expense = Expense::fromMap(treeOf(entry), &error);
            if (!expense) {
                decoded.problem = entryProblem(index, error);
                return decoded;
            }
            expenses.append(std::move(*expense));
            ++index;
        }
        release();
        decoded.rows = std::make_shared<const ReportRows>(ReportRows::ofExpenses(expenses));
        decoded.expenses = std::move(expenses);
        break;
    }
    case ReportType::stock: {
        ProductList products;
        products.reserve(static_cast<qsizetype>(list.size()));
        for (const element entry : list) {
            EntryReader reader(dates, sharedProducts);
            std::shared_ptr<Product> product;
            if (entry.type() == element_type::OBJECT)
                product = reader.product(object(entry));
            if (!product || !reader.sure) {
                QString error;
                auto exact = Product::fromMap(treeOf(entry), &error);
                if (!exact) {
                    decoded.problem = entryProblem(index, error);
                    return decoded;
                }
                product = std::make_shared<Product>(std::move(*exact));
            }
            products.append(std::move(product));
            ++index;
        }
        release();
        decoded.rows = std::make_shared<const ReportRows>(ReportRows::ofProducts(products));
        decoded.products = std::move(products);
        break;
    }
    default: {
        QList<std::shared_ptr<Order>> orders;
        orders.reserve(static_cast<qsizetype>(list.size()));
        for (const element entry : list) {
            EntryReader reader(dates, sharedProducts);
            std::shared_ptr<Order> order = reader.order(entry);
            if (!order || !reader.sure) {
                QString error;
                auto exact = Order::fromMap(treeOf(entry), &error);
                if (!exact) {
                    decoded.problem = entryProblem(index, error);
                    return decoded;
                }
                order = std::make_shared<Order>(std::move(*exact));
            }
            orders.append(std::move(order));
            ++index;
        }
        release();
        decoded.rows = std::make_shared<const ReportRows>(ReportRows::ofOrders(type, orders));
        decoded.orders = std::move(orders);
        break;
    }
    }
    return decoded;
}

} // namespace reportdecoder
