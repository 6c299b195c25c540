/*
 * Checks the functions that give the texts and amounts on printed documents against fixed expected
 * results. Most tests are table driven: a data slot adds rows of input and expected output, and
 * the slot with the same name minus the suffix builds an order, product or JSON value from one row
 * and compares the result. Counts and the current day are passed in, so the outcome does not
 * depend on when the tests run. The local time test changes the TZ variable of the process and
 * puts it back before it compares.
 */
#include "documentfixtures.h"
#include "documents/documenttexts.h"

#include <QTest>

using namespace tavlo::documents;
using documentfixtures::Json;

/** The numbers, dates, address rows and line figures that the printed documents share. */
class TestDocumentTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numberTexts_data();
    void numberTexts();
    void addressRows_data();
    void addressRows();
    void invoiceDate_data();
    void invoiceDate();
    void createdTextIsLocal();
    void momentTexts();
    void nameCell_data();
    void nameCell();
    void lineFigures_data();
    void lineFigures();
    void brokenBasePrice();
};

void TestDocumentTexts::numberTexts_data()
{
    QTest::addColumn<OrderType>("kind");
    QTest::addColumn<QString>("invoiceNum");
    QTest::addColumn<QString>("estimateNum");
    QTest::addColumn<bool>("converting");
    QTest::addColumn<bool>("afterSubmit");
    QTest::addColumn<QString>("a4");
    QTest::addColumn<QString>("receipt");

    // Counts as read: 12 sales, 7 purchases, 3 estimates.
    QTest::newRow("sale before saving")
        << OrderType::sale << QString() << QString() << false << false << "Invoice No: 13"
        << "13";
    // After submitting, the count of 12 is taken to include this sale, so 12 itself is printed;
    // before that it is the next number, 12 + 1.
    QTest::newRow("sale after saving")
        << OrderType::sale << QString() << QString() << false << true << "Invoice No: 12"
        << "12";
    QTest::newRow("sale with its own number")
        << OrderType::sale << "42" << QString() << false << true << "Invoice No: 42"
        << "42";
    // The text "null" counts as no number at all.
    QTest::newRow("sale numbered \"null\"")
        << OrderType::sale << "null" << QString() << false << false << "Invoice No: 13"
        << "13";
    // A purchase ignores its own number 42: both texts show the purchase count plus one, 7 + 1.
    QTest::newRow("purchase") << OrderType::purchase << "42" << QString() << false << false
                              << "Invoice No: 8"
                              << "8";
    // The two texts use different counts for an estimate: 3 estimates + 1 gives 4 on the A4 text,
    // 7 purchases + 1 gives 8 on the receipt.
    QTest::newRow("new estimate") << OrderType::estimate << QString() << "null" << false << false
                                  << "Estimate No: 4"
                                  << "8";
    // The stored number 2 shows on the A4 text only; the receipt still uses the purchase count.
    QTest::newRow("stored estimate")
        << OrderType::estimate << QString() << "2" << false << true << "Estimate No: 2"
        << "7";
    // Converting turns the A4 text into an invoice with the next sale number, 12 + 1. The receipt
    // function takes no converting flag and stays at 7 + 1.
    QTest::newRow("estimate converted")
        << OrderType::estimate << QString() << "2" << true << false << "Invoice No: 13"
        << "8";
    QTest::newRow("sales return") << OrderType::saleReturn << QString() << QString() << false
                                  << false << ""
                                  << "";
}

void TestDocumentTexts::numberTexts()
{
    QFETCH(OrderType, kind);
    QFETCH(QString, invoiceNum);
    QFETCH(QString, estimateNum);
    QFETCH(bool, converting);
    QFETCH(bool, afterSubmit);
    Order order;
    // A null QString in the row leaves the field unset, which is a different case from a field
    // holding the text "null".
    if (!invoiceNum.isNull())
        order.invoiceNum = invoiceNum;
    if (!estimateNum.isNull())
        order.estimateNum = estimateNum;
    // Neither text function is told about afterSubmit, so it has to be worked into the counts
    // before both calls.
    const DocumentCounts counts = countsForPrinting(DocumentCounts{12, 7, 3}, afterSubmit);
    QFETCH(QString, a4);
    QFETCH(QString, receipt);
    QCOMPARE(invoiceNumberText(kind, order, converting, counts), a4);
    QCOMPARE(receiptNumberText(kind, order, counts), receipt);
}

void TestDocumentTexts::addressRows_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("object of four")
        << R"({"locality": "12 MG Road", "city": "Navi Mumbai",
        "state": "Maharashtra", "country": "India"})"
        << QStringList{"12 MG Road", "Navi Mumbai", "Maharashtra", "India"};
    // Values of an object are taken whole, so this comma makes no extra row. In plain text the
    // same "Shop 5, MG Road" is split in two, as a later row shows.
    QTest::newRow("comma inside a value")
        << R"({"locality": "Shop 5, MG Road", "city": "Pune", "state": "MH", "country": "India"})"
        << QStringList{"Shop 5, MG Road", "Pune", "MH", "India"};
    QTest::newRow("object with gaps")
        << R"({"locality": "", "city": "Pune", "state": null, "country": "India"})"
        << QStringList{"Pune", "India"};
    QTest::newRow("text of two parts") << R"("MG Road, Pune")" << QStringList{"MG Road", "Pune"};
    // A JSON string that holds keys and braces as text: only the values become rows.
    QTest::newRow("stored text form")
        << R"("{locality: 12 MG Road, city: Pune, state: Maharashtra, country: India}")"
        << QStringList{"12 MG Road", "Pune", "Maharashtra", "India"};
    QTest::newRow("more than four parts")
        << R"("Shop 5, MG Road, Camp, Pune, Maharashtra, India")"
        << QStringList{"Shop 5", "MG Road", "Camp", "Pune", "Maharashtra", "India"};
    QTest::newRow("empty parts") << R"(" , Pune,, ")" << QStringList{"Pune"};
    QTest::newRow("absent") << "null" << QStringList{};
}

void TestDocumentTexts::addressRows()
{
    QFETCH(QString, address);
    QFETCH(QStringList, rows);
    // The qualified name is needed: inside the class, a plain addressRows would find the test
    // slot.
    QCOMPARE(tavlo::documents::addressRows(jsonfixtures::parse(address)), rows);
}

void TestDocumentTexts::invoiceDate_data()
{
    QTest::addColumn<QString>("created");
    QTest::addColumn<bool>("converting");
    QTest::addColumn<QString>("date");

    // A stored time gives a padded day and month, while the given day, 7 January 2025, is printed
    // without padding.
    QTest::newRow("stored order") << "2024-03-05 14:07:09.123" << false << "05/03/2024";
    // createdText returns "null" for an order without a creation time, so that word must be
    // handled like an empty text.
    QTest::newRow("no creation time") << "null" << false << "7/1/2025";
    QTest::newRow("empty") << "" << false << "7/1/2025";
    QTest::newRow("estimate converted today") << "2024-03-05 14:07:09.123" << true << "7/1/2025";
}

void TestDocumentTexts::invoiceDate()
{
    QFETCH(QString, created);
    QFETCH(bool, converting);
    QFETCH(QString, date);
    QCOMPARE(invoiceDateText(created, converting, QDate(2025, 1, 7)), date);
}

void TestDocumentTexts::createdTextIsLocal()
{
    // 20:00 UTC on 4 March is already 5 March in India; the date printed is the shop's.
    const QByteArray zone = qgetenv("TZ");
    // POSIX zone strings count westward, so the minus sign means 5:30 ahead of UTC.
    qputenv("TZ", "IST-5:30"); // India, without needing the zone database
    Order order;
    order.createdAt = *tavlo::DateTime::parse(QStringLiteral("2024-03-04T20:00:00.000Z"));
    const QString text = createdText(order);
    // The zone is restored before the first comparison, because a failing QCOMPARE leaves the slot
    // at once and later tests would run in the wrong zone.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    QCOMPARE(text, QStringLiteral("2024-03-05 01:30:00.000"));
    QCOMPARE(createdText(Order()), QStringLiteral("null"));
}

void TestDocumentTexts::momentTexts()
{
    const QDateTime morning(QDate(2024, 3, 5), QTime(9, 5, 7));
    QCOMPARE(receiptDateText(morning), QStringLiteral("05/03/24"));
    QCOMPARE(receiptTimeText(morning), QStringLiteral("09:05"));
    QCOMPARE(kotDateText(morning), QStringLiteral("Mar 5, 2024\n09:05:07 AM"));
    const QDateTime afternoon(QDate(2024, 12, 25), QTime(14, 30, 5));
    QCOMPARE(receiptTimeText(afternoon), QStringLiteral("14:30"));
    QCOMPARE(kotDateText(afternoon), QStringLiteral("Dec 25, 2024\n02:30:05 PM"));
}

void TestDocumentTexts::nameCell_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cell");
    // Both rows end at 30 characters: 4 letters plus 26 spaces here, the first 30 of 40 below.
    QTest::newRow("short, padded") << "Chai" << QStringLiteral("Chai") + QString(26, u' ');
    QTest::newRow("40 characters, cut") << "Darjeeling First Flush Tea Leaves 500 gm"
                                        << "Darjeeling First Flush Tea Lea";
}

void TestDocumentTexts::nameCell()
{
    QFETCH(QString, name);
    QCOMPARE(nameCellText(name).size(), 30);
    QFETCH(QString, cell);
    QCOMPARE(nameCellText(name), cell);
}

void TestDocumentTexts::lineFigures_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<OrderType>("kind");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("gst");
    QTest::addColumn<QString>("amount");

    using documentfixtures::kBiscuit;
    using documentfixtures::kChai;
    // The rate is one unit before GST, 100 / 1.18, and the GST is for one unit too. The amount
    // covers the whole quantity with GST: 2 x 100 = 200.0.
    QTest::newRow("sale with GST") << kChai << OrderType::sale << 2.0 << "84.7457627118644"
                                   << "15.25"
                                   << "200.0";
    QTest::newRow("purchase with GST") << kChai << OrderType::purchase << 2.0 << "50.0"
                                       << "9.00"
                                       << "118.0";
    QTest::newRow("sale without GST") << kBiscuit << OrderType::sale << 1.5 << "10.0"
                                      << "N/A"
                                      << "15.0";
    QTest::newRow("purchase without GST") << kBiscuit << OrderType::purchase << 3.0 << "8.0"
                                          << "N/A"
                                          << "24.0";
    // In doubles 3 x 33.3 is 99.89999999999999, and the amount must still read 99.9.
    QTest::newRow("binary noise") << R"({"name": "Dal", "sellingPrice": 33.3,
        "createdAt": "2024-01-15T11:45:00.000Z"})"
                                  << OrderType::sale << 3.0 << "33.3"
                                  << "N/A"
                                  << "99.9";
    // A zero price makes rate and amount 0, but the GST per unit stays at 9.00.
    QTest::newRow("purchase price 0") << kChai << OrderType::purchase << 1.0 << "0.0"
                                      << "9.00"
                                      << "0.0";
}

void TestDocumentTexts::lineFigures()
{
    QFETCH(QString, product);
    QFETCH(OrderType, kind);
    QFETCH(QString, rate);
    // The expected rate doubles as a switch: "0.0" makes the fixture override the purchase price,
    // and the other rows override nothing.
    const QString set = rate == QLatin1String("0.0") ? QStringLiteral(R"({"purchasePrice": 0})")
                                                     : QStringLiteral("{}");
    auto p = documentfixtures::product(product.toUtf8().constData(), set);
    QVERIFY(p);
    QFETCH(double, quantity);
    QFETCH(QString, gst);
    QFETCH(QString, amount);
    const auto item = documentfixtures::line(p, quantity);
    // An absent rate becomes -1, which matches no expected text.
    QCOMPARE(tavlo::shortForm(unitRate(kind, *p).value_or(-1)), rate);
    QCOMPARE(unitGstText(kind, *p), gst);
    QCOMPARE(tavlo::shortForm(lineAmount(kind, *item)), amount);
    QCOMPARE(lineAmount(kind, OrderItemInput()), 0.0);
}

void TestDocumentTexts::brokenBasePrice()
{
    auto p = documentfixtures::product(
        documentfixtures::kChai, R"({"baseSellingPrice": "84,75", "basePurchasePrice": "x"})");
    QVERIFY(p);
    // Neither "84,75" with its comma nor "x" reads as a number; the result is then empty, not 0
    // and not the full price.
    QVERIFY(!unitRate(OrderType::sale, *p));
    QVERIFY(!unitRate(OrderType::purchase, *p));
    // With the GST rate reading "null" the base price is not used: its broken text is still there,
    // yet the rate is the selling price, 100.
    p->GSTRate = QStringLiteral("null");
    QCOMPARE(unitRate(OrderType::sale, *p), std::optional<double>(100.0));
}

QTEST_GUILESS_MAIN(TestDocumentTexts)
#include "tst_documenttexts.moc"
