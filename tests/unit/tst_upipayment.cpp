/*
 * Checks a UPI payment request step by step: the link text, the id check, the sum still owed on an
 * order, the assembled request, and the QR code drawn from the link. Most tests are tables whose
 * rows give the input and the exact result, so a change in rounding, escaping or parameter order
 * shows up as a failed row. The last test goes the whole way round: it draws the code into a
 * one-bit raster, decodes it and expects the same link back.
 */
#include "documentfixtures.h"
#include "documents/docrenderer.h"
#include "documents/thermalraster.h"
#include "documents/upipayment.h"
#include "qrreadback.h"

#include <QTest>

using namespace tavlo::documents;
using documentfixtures::kChai;
using documentfixtures::line;
using documentfixtures::order;
using documentfixtures::product;

namespace {

// Each element of the JSON array becomes one recorded payment; "[]" adds none. The two chai lines
// never vary, while the rows pass grand totals from 0.00 to 225.00, so the expected due follows
// the total's text and the payments, not the items.
std::shared_ptr<Order> paidWith(const char *payments)
{
    auto o = order({line(product(kChai), 2)});
    for (const auto &payment : tavlo::Json::parse(payments))
        o->modeOfPayment.push_back(payment);
    return o;
}

} // namespace

/** The UPI payment request: who may ask, for how much, the link, and its QR code read back. */
class TestUpiPayment : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs each slot with the one of the same name ending in _data: that one runs first
    // to build the table, then the test runs once per row. Renaming one of a pair means renaming
    // the other.
    void link_data();
    void link();
    void upiId_data();
    void upiId();
    void amountDue_data();
    void amountDue();
    void noRequestWithoutUpiIdOrDue();
    void qrCodeReadsBackAsTheLink_data();
    void qrCodeReadsBackAsTheLink();
};

void TestUpiPayment::link_data()
{
    QTest::addColumn<QString>("upiId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("link");

    QTest::newRow("shop")
        << "chaipoint@okhdfcbank"
        << "Chai Point" << 225.0 << "Invoice 13"
        << "upi://pay?pa=chaipoint@okhdfcbank&pn=Chai%20Point&am=225.00&cu=INR&tn=Invoice%2013";
    // Left raw, the & would end pn and the # would cut off the rest of the link, losing the
    // amount. The @ in pa stays unescaped.
    QTest::newRow("reserved characters in the name")
        << "sharma.sons@ybl"
        << "Sharma & Sons=1?#" << 10.5 << "Invoice 7"
        << "upi://pay?pa=sharma.sons@ybl&pn=Sharma%20%26%20Sons%3D1%3F%23&am=10.50&cu=INR"
           "&tn=Invoice%207";
    // Three code points of three UTF-8 bytes each give nine escapes. The empty note drops tn
    // altogether instead of leaving it blank.
    QTest::newRow("name in Devanagari")
        << "chai@upi"
        << "चाय" << 1.0 << ""
        << "upi://pay?pa=chai@upi&pn=%E0%A4%9A%E0%A4%BE%E0%A4%AF&am=1.00&cu=INR";
    // 0.125 is exact in binary, so this is a true tie: rounding half to even would print 0.12. The
    // empty name leaves pn out.
    QTest::newRow("half paisa rounds away from zero") << "chai@upi"
                                                      << "" << 0.125 << ""
                                                      << "upi://pay?pa=chai@upi&am=0.13&cu=INR";
}

void TestUpiPayment::link()
{
    QFETCH(QString, upiId);
    QFETCH(QString, name);
    QFETCH(double, amount);
    QFETCH(QString, note);
    QFETCH(QString, link);
    QCOMPARE(upiPaymentLink(upiId, name, amount, note), link);
}

void TestUpiPayment::upiId_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("valid");
    QTest::newRow("bank handle") << "chaipoint@okhdfcbank" << true;
    QTest::newRow("phone number") << "9876543210@paytm" << true;
    QTest::newRow("dots and dashes") << "chai.point-1_a@ybl" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no handle") << "chaipoint" << false;
    QTest::newRow("two at signs") << "chai@point@ybl" << false;
    QTest::newRow("blank inside") << "chai point@ybl" << false;
    // Put into a link, this id would end pa at the & and bring in an am of its own.
    QTest::newRow("link characters") << "chai@ybl&am=1" << false;
}

void TestUpiPayment::upiId()
{
    QFETCH(QString, id);
    QFETCH(bool, valid);
    QCOMPARE(isUpiId(id), valid);
}

void TestUpiPayment::amountDue_data()
{
    QTest::addColumn<OrderType>("kind");
    QTest::addColumn<QString>("payments");
    QTest::addColumn<QString>("grandTotal");
    QTest::addColumn<double>("due"); // 0: nothing owed

    QTest::newRow("no payment recorded yet") << OrderType::sale << "[]"
                                             << "225.00" << 225.0;
    QTest::newRow("paid by UPI") << OrderType::sale << R"([{"mode": "UPI", "amount": 225}])"
                                 << "225.00" << 225.0;
    QTest::newRow("paid in cash") << OrderType::sale << R"([{"mode": "Cash", "amount": 225}])"
                                  << "225.00" << 0.0;
    QTest::newRow("bank transfer")
        << OrderType::sale << R"([{"mode": "Bank Transfer", "amount": 225}])"
        << "225.00" << 0.0;
    // Cash settles 60 of the 100.50, so the request asks for the UPI share alone, 40.50.
    QTest::newRow("cash and UPI")
        << OrderType::sale << R"([{"mode": "Cash", "amount": 60}, {"mode": "UPI", "amount": 40.5}])"
        << "100.50" << 40.5;
    // Credit is a promise and not money received, so the whole total stays due, unlike cash or a
    // bank transfer.
    QTest::newRow("on credit") << OrderType::sale << R"([{"mode": "Credit", "amount": 225}])"
                               << "225.00" << 225.0;
    // The amount comes as the text "0" and not as a number. A UPI entry of zero must not fall back
    // to asking for the full 5.00.
    QTest::newRow("empty amount text")
        << OrderType::sale << R"([{"mode": "UPI", "amount": "0"}, {"mode": "Cash", "amount": 5}])"
        << "5.00" << 0.0;
    QTest::newRow("purchase") << OrderType::purchase << "[]"
                              << "225.00" << 0.0;
    QTest::newRow("sales return") << OrderType::saleReturn << "[]"
                                  << "225.00" << 0.0;
    QTest::newRow("estimate") << OrderType::estimate << "[]"
                              << "225.00" << 0.0;
    QTest::newRow("total not a number") << OrderType::sale << "[]"
                                        << "null" << 0.0;
    QTest::newRow("nothing to pay") << OrderType::sale << "[]"
                                    << "0.00" << 0.0;
}

void TestUpiPayment::amountDue()
{
    QFETCH(OrderType, kind);
    QFETCH(QString, payments);
    QFETCH(QString, grandTotal);
    QFETCH(double, due);
    const auto o = paidWith(payments.toUtf8().constData());
    // Needs the full qualification: inside this class the plain name finds the test slot, which
    // hides the free function.
    const auto owed = tavlo::documents::amountDue(kind, *o, grandTotal);
    // An empty result and a due of zero both compare as 0.0, so the table needs no separate flag
    // for "no request".
    QCOMPARE(owed.value_or(0.0), due);
}

void TestUpiPayment::noRequestWithoutUpiIdOrDue()
{
    const auto o = paidWith("[]");
    // Each of these three calls breaks one condition and keeps the others good: no id, a malformed
    // id, then a kind of order that asks for no money.
    QVERIFY(!upiPaymentRequest(QString(), "Chai Point", OrderType::sale, *o, "225.00", "13"));
    QVERIFY(!upiPaymentRequest("not an id", "Chai Point", OrderType::sale, *o, "225.00", "13"));
    QVERIFY(!upiPaymentRequest("chai@upi", "Chai Point", OrderType::purchase, *o, "225.00", "13"));
    // The blanks around the id are trimmed, as the link below shows, while a blank inside one is
    // refused. The bare number "13" turns into the note "Invoice 13".
    const auto request =
        upiPaymentRequest(" chai@upi ", "Chai Point", OrderType::sale, *o, "225.00", "13");
    // Has to come before the request is dereferenced; on failure it leaves the test at once.
    QVERIFY(request);
    QCOMPARE(request->amountText, QStringLiteral("225.00"));
    QCOMPARE(
        request->link,
        QStringLiteral("upi://pay?pa=chai@upi&pn=Chai%20Point&am=225.00&cu=INR&tn=Invoice%2013"));
}

void TestUpiPayment::qrCodeReadsBackAsTheLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("shop") << upiPaymentLink("chaipoint@okhdfcbank", "Chai Point", 225,
                                            "Invoice 13");
    // Every Devanagari letter or sign takes nine characters once escaped, so this link needs a far
    // denser code than the first row in the same 30 mm.
    QTest::newRow("long name") << upiPaymentLink("sri.venkateswara.sweets.and.bakery@okicici",
                                                 "श्री वेंकटेश्वर स्वीट्स & बेकरी", 99999.99,
                                                 "Invoice 1234567");
}

void TestUpiPayment::qrCodeReadsBackAsTheLink()
{
    QFETCH(QString, link);
    const auto code = qrCode(link.toUtf8(), 30 * kPointsPerMm);
    QVERIFY(code);
    // 21 modules a side is the smallest standard QR code.
    QVERIFY(code->size >= 21);
    Layout layout;
    // The page is laid out for the 80 mm roll but rastered below at the dot width of 58 mm paper,
    // so the code has to stay readable on the narrower strip.
    layout.pageWidth = rollWidthPoints(RollWidth::mm80);
    layout.margin = 5 * kPointsPerMm;
    layout.blocks.emplace_back(*code);
    // On the printer's one-bit strip, at 203 dpi.
    QCOMPARE(qrreadback::decode(thermalRaster(layout, printableDots(PaperWidth::mm58))), link);
}

QTEST_MAIN(TestUpiPayment)
#include "tst_upipayment.moc"
