/*
 * Checks how Kot and Item records are decoded from JSON and encoded again. Decoding returns an
 * optional and writes the reason for a refusal into the string passed to it, so the tests look at
 * both. The data rows hold the JSON of one line, which is tried alone and then inside a log.
 */
#include "jsonfixtures.h"
#include "models/kot.h"

#include <QTest>

using namespace jsonfixtures;

/** The kitchen order ticket records: decoding the log, the line forms sent, the print marker. */
class TestKot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromMap();
    void itemFromMap_data();
    void itemFromMap();
    void toMap();
};

void TestKot::fromMap()
{
    QString error;
    // The lines cover a time with microseconds, a print marker, and a negative quantity with a UTC
    // time. The numeric dateTime must not stop the decoding.
    const auto kot = Kot::fromMap(parse(QStringLiteral(R"({
        "_id": "k1", "kotId": "2024-03-05 14:07:09.123456", "dateTime": 17,
        "item": [{"name": "Tea", "quantity": 2, "createdAt": "2024-03-05 14:07:09.123456"},
                 {"name": "Printed", "quantity": 0.0, "createdAt": "2024-03-05 14:09:00.000"},
                 {"name": "Samosa", "quantity": -1.5, "createdAt": "2024-03-05T14:10:00.000Z"}]})")),
                                  &error);
    QVERIFY2(kot, qPrintable(error));
    QCOMPARE(kot->_id, std::optional<QString>(QStringLiteral("k1")));
    QCOMPARE(kot->kotId, QStringLiteral("2024-03-05 14:07:09.123456"));
    QCOMPARE(kot->item.size(), 3);
    QCOMPARE(kot->item[0].name, QStringLiteral("Tea"));
    QCOMPARE(kot->item[0].quantity, 2.0);
    QCOMPARE(kot->item[0].createdAt.toText(), QStringLiteral("2024-03-05 14:07:09.123456"));
    QVERIFY(kot->item[1].isPrintMarker());
    QCOMPARE(kot->item[2].quantity, -1.5);
    QVERIFY(kot->item[2].createdAt.isUtc());

    // Only kotId is given: missing lines mean an empty log, and a missing _id stays unset. The
    // error argument may be left out.
    const auto empty = Kot::fromMap(parse(QStringLiteral(R"({"kotId": "x"})")));
    QVERIFY(empty && empty->item.isEmpty() && !empty->_id);
}

void TestKot::itemFromMap_data()
{
    QTest::addColumn<QString>("json");
    // The text that the error must contain; empty means that the line must decode.
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("no time") << R"({"name": "Tea", "quantity": 1})"
                             << "createdAt";
    QTest::newRow("bad time") << R"({"name": "Tea", "quantity": 1, "createdAt": "today"})"
                              << "createdAt";
    QTest::newRow("quantity as text")
        << R"({"name": "Tea", "quantity": "1", "createdAt": "2024-03-05 14:07:09.123"})"
        << "quantity";
    // A number is accepted as a name and becomes the text "42", whereas a quantity given as text
    // is refused.
    QTest::newRow("name as number")
        << R"({"name": 42, "quantity": 1, "createdAt": "2024-03-05 14:07:09.123"})"
        << "";
}

void TestKot::itemFromMap()
{
    QFETCH(QString, json);
    QFETCH(QString, errorPart);
    QString error;
    const auto item = Item::fromMap(parse(json), &error);
    if (errorPart.isEmpty()) {
        QVERIFY(item);
        QCOMPARE(item->name, QStringLiteral("42"));
        return;
    }
    QVERIFY(!item);
    QVERIFY2(error.contains(errorPart), qPrintable(error));
    // A bad line fails the whole log.
    Json kot = parse(QStringLiteral(R"({"kotId": "k", "item": []})"));
    // The log around the line is valid, so a refusal can only come from the line itself.
    kot["item"].push_back(parse(json));
    QVERIFY(!Kot::fromMap(kot));
}

void TestKot::toMap()
{
    Kot kot;
    kot.kotId = QStringLiteral("2024-03-05 14:07:09.123");
    const tavlo::DateTime at = *tavlo::DateTime::parse(QStringLiteral("2024-03-05 14:08:00.250"));
    kot.item = {Item{QStringLiteral("Tea"), 2.0, at}, Item::printMarker(at)};
    // Compared as text because key order and number form matter: 2.0 must not shrink to 2, and the
    // unset _id must not appear at all.
    QCOMPARE(dump(kot.toMap()),
             QStringLiteral(
                 R"({"kotId":"2024-03-05 14:07:09.123","item":[)"
                 R"({"name":"Tea","quantity":2.0,"createdAt":"2024-03-05 14:08:00.250"},)"
                 R"({"name":"Printed","quantity":0.0,"createdAt":"2024-03-05 14:08:00.250"}]})"));
    // Decoding the encoded form must give an equal record, times included.
    QCOMPARE(Kot::fromMap(kot.toMap()), std::optional<Kot>(kot));
}

QTEST_GUILESS_MAIN(TestKot)
#include "tst_kot.moc"
