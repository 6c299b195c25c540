/*
 * Checks how JSON documents decode into Party and User values and how Party and PartyInput are
 * written back as JSON text. The two fromMap tests start from one complete document, storedParty()
 * or storedUser(), and let edited() apply a row's changes, so a row names only what differs. A
 * failed decode must give no value and name the offending key in its error. The encoding tests
 * compare dumped text, so key order, explicit nulls and number forms count as well as values.
 */
#include "jsonfixtures.h"
#include "models/party.h"
#include "models/user.h"

#include <QFile>
#include <QTest>

using tavlo::Json;

// Qt Test runs a slot once per row of the slot with the same name plus _data, and once if there is
// none. The class holds no state, so rows and tests cannot affect each other.
class TestParty : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void partyFromMap_data();
    void partyFromMap();
    void partyToMap_data();
    void partyToMap();
    void ledgerEntryBody();
    void partyInputToMap_data();
    void partyInputToMap();
    void userFromMap_data();
    void userFromMap();
    void userFixture();
    void userShortForm_data();
    void userShortForm();
};

using namespace jsonfixtures;

namespace {

// The complete party that rows modify. It mixes number forms on purpose of the decoder: total is
// an integer, balance a decimal and totalSettleAmount a numeric text. It has no modeOfPayment,
// which partyFromMap() relies on.
Json storedParty()
{
    // The adjacent raw literals join into one text before parsing, so a comma lost at a seam
    // breaks the whole document.
    return parse(QStringLiteral(
        R"({"_id": "pa1", "name": "Ravi Kumar", "phoneNumber": "9876543210", "type": "customer",)"
        R"( "address": "12 MG Road, Pune", "createdAt": "2024-02-01T08:00:00.000Z",)"
        R"( "balance": 120.5, "total": 250, "totalCreditAmount": 1000,)"
        R"( "totalSettleAmount": "879.5", "__v": 0})"));
}

// The complete user that rows modify. The phone number is a JSON integer here, not a text as in
// storedParty(), and 9822012345 does not fit in 32 bits.
Json storedUser()
{
    return parse(QStringLiteral(
        R"({"email": "owner@shop.in", "password": "hash", "address": "Station Road, Nashik",)"
        R"( "role": "user", "businessName": "Sharma Stores", "businessType": "Retail",)"
        R"( "phoneNumber": 9822012345, "_id": "u1", "createdAt": "2023-11-20T06:15:30.500Z",)"
        R"( "updatedAt": "2024-03-01T10:00:00.000Z", "__v": 0, "taxFile": "monthly",)"
        R"( "GstIN": "27AAPFS1234K1Z9", "dlNum": "MH-NSK-12345"})"));
}

} // namespace

// Rows that expect a failure still need a value in each column, but their phone, balance and total
// are placeholders: partyFromMap() returns before it fetches them.
void TestParty::partyFromMap_data()
{
    // The set column is a JSON object with the fields to put in, and remove lists the keys to take
    // out; "{}" with an empty list leaves the stored party as it is.
    QTest::addColumn<QString>("set");
    QTest::addColumn<QStringList>("remove");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("errorKey");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<double>("balance");
    QTest::addColumn<double>("total");

    QTest::newRow("stored party") << "{}" << QStringList{} << true << ""
                                  << "9876543210" << 120.5 << 250.0;
    // An absent amount counts as 0, whereas an amount that is present but unreadable fails, as the
    // rows below show.
    QTest::newRow("no balance and no total give 0")
        << "{}" << QStringList{"balance", "total"} << true << ""
        << "9876543210" << 0.0 << 0.0;
    QTest::newRow("phone as number gives its digits")
        << R"({"phoneNumber": 9876543210})" << QStringList{} << true << ""
        << "9876543210" << 120.5 << 250.0;
    // A missing phone number decodes to the four-letter text "null", not to an empty optional, so
    // code that shows or dials it has to test for that text.
    QTest::newRow("phone absent is the null text")
        << "{}" << QStringList{"phoneNumber"} << true << ""
        << "null" << 120.5 << 250.0;
    QTest::newRow("balance as numeric text")
        << R"({"balance": "-40.25"})" << QStringList{} << true << ""
        << "9876543210" << -40.25 << 250.0;
    QTest::newRow("balance word fails")
        << R"({"balance": "due"})" << QStringList{} << false << "balance"
        << "" << 0.0 << 0.0;
    QTest::newRow("total word fails") << R"({"total": "abc"})" << QStringList{} << false << "total"
                                      << "" << 0.0 << 0.0;
    // The two credit sums are not compared after a good decode, yet a bad one must still reject
    // the party.
    QTest::newRow("credit sum word fails")
        << R"({"totalCreditAmount": "x"})" << QStringList{} << false << "totalCreditAmount"
        << "" << 0.0 << 0.0;
    // A lone minus sign starts like the accepted "-40.25" but holds no number.
    QTest::newRow("settle sum word fails")
        << R"({"totalSettleAmount": "-"})" << QStringList{} << false << "totalSettleAmount"
        << "" << 0.0 << 0.0;
    // Unlike the amounts, createdAt has no default: without it there is no party.
    QTest::newRow("createdAt missing fails")
        << "{}" << QStringList{"createdAt"} << false << "createdAt"
        << "" << 0.0 << 0.0;
    QTest::newRow("createdAt malformed fails")
        << R"({"createdAt": "yesterday"})" << QStringList{} << false << "createdAt"
        << "" << 0.0 << 0.0;
    // Only the phone number is turned into text from a number. For name, type, address and _id, a
    // value of another kind is an error.
    QTest::newRow("name number fails") << R"({"name": 1})" << QStringList{} << false << "name"
                                       << "" << 0.0 << 0.0;
    QTest::newRow("type flag fails") << R"({"type": true})" << QStringList{} << false << "type"
                                     << "" << 0.0 << 0.0;
    QTest::newRow("address object fails")
        << R"({"address": {"city": "Pune"}})" << QStringList{} << false << "address"
        << "" << 0.0 << 0.0;
    QTest::newRow("id number fails") << R"({"_id": 7})" << QStringList{} << false << "_id"
                                     << "" << 0.0 << 0.0;
}

void TestParty::partyFromMap()
{
    QFETCH(QString, set);
    QFETCH(QStringList, remove);
    QFETCH(bool, ok);
    QFETCH(QString, errorKey);
    const Json json = edited(storedParty(), set, remove);

    QString error;
    const auto party = Party::fromMap(json, &error);
    // A mismatch makes QCOMPARE leave the function, so the dereferences further down run only when
    // a party exists.
    QCOMPARE(party.has_value(), ok);
    if (!ok) {
        // The quote marks around the key matter: an error about "totalCreditAmount" contains the
        // word total, but not "total" with its closing quote.
        QVERIFY2(error.contains(QLatin1Char('"') + errorKey + QLatin1Char('"')), qPrintable(error));
        return;
    }
    QFETCH(QString, phone);
    QFETCH(double, balance);
    QFETCH(double, total);
    QCOMPARE(party->phoneNumber, phone);
    QCOMPARE(party->balance, balance);
    QCOMPARE(party->total, total);
    QCOMPARE(party->name, QStringLiteral("Ravi Kumar"));
    // The document sends __v as the integer 0, and the party keeps it as text.
    QCOMPARE(party->_v, QStringLiteral("0"));
    QVERIFY(!party->modeOfPayment);
}

// The expected texts fix the whole output: total is written twice, as amount and as total,
// modeOfPayment is written even when unset, and the two credit sums are left out.
void TestParty::partyToMap_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    // The integer 250 comes back as 250.0 because it passes through a double, and __v comes back
    // as the text "0".
    QTest::newRow("stored party")
        << QString::fromStdString(storedParty().dump())
        << R"({"name":"Ravi Kumar","phoneNumber":"9876543210","_id":"pa1","type":"customer",)"
           R"("createdAt":"2024-02-01T08:00:00.000Z","modeOfPayment":null,"amount":250.0,)"
           R"("total":250.0,"address":"12 MG Road, Pune","balance":120.5,"__v":"0"})";
    // Only createdAt is given. 13:30:00.5 at +05:30 is 08:00:00.500 in UTC, and the fraction is
    // filled up to three digits. Name, _id, type and address become JSON null, while phoneNumber
    // and __v become the text "null".
    QTest::newRow("bare party")
        << R"({"createdAt": "2024-02-01T13:30:00.5+05:30"})"
        << R"({"name":null,"phoneNumber":"null","_id":null,"type":null,)"
           R"("createdAt":"2024-02-01T08:00:00.500Z","modeOfPayment":null,"amount":0.0,)"
           R"("total":0.0,"address":null,"balance":0.0,"__v":"null"})";
}

void TestParty::partyToMap()
{
    QFETCH(QString, json);
    QFETCH(QString, expected);
    QString error;
    const auto party = Party::fromMap(parse(json), &error);
    QVERIFY2(party, qPrintable(error));
    QCOMPARE(dump(party->toMap()), expected);
}

void TestParty::ledgerEntryBody()
{
    // The ledger's new entry: only the party id, mode, amount and time are set.
    Party entry;
    entry._id = QStringLiteral("pa1");
    entry.modeOfPayment = QStringLiteral("Settle");
    entry.total = 250;
    // A local time is written with its own clock digits and no Z or offset, unlike the decoded UTC
    // times in partyToMap_data().
    entry.createdAt =
        tavlo::DateTime(QDateTime(QDate(2024, 3, 5), QTime(15, 4, 5, 123), Qt::LocalTime));
    // In a Party built by hand, unset fields are JSON null, even phoneNumber, __v and balance.
    // Decoding an empty document instead fills these with "null", "null" and 0.
    QCOMPARE(dump(entry.toMap()),
             QStringLiteral(R"({"name":null,"phoneNumber":null,"_id":"pa1","type":null,)"
                            R"("createdAt":"2024-03-05T15:04:05.123","modeOfPayment":"Settle",)"
                            R"("amount":250.0,"total":250.0,"address":null,"balance":null,)"
                            R"("__v":null})"));

    // A decoded party with the entry's amount set posts it twice.
    auto party = Party::fromMap(storedParty());
    QVERIFY(party);
    party->modeOfPayment = QStringLiteral("Credit");
    // Overwrites the decoded 250; toMap() must take both amount and total from this one field, so
    // both read 99.5 below.
    party->total = 99.5;
    const Json body = party->toMap();
    QCOMPARE(dump(body.at("amount")), QStringLiteral("99.5"));
    QCOMPARE(dump(body.at("total")), QStringLiteral("99.5"));
    QCOMPARE(dump(body.at("modeOfPayment")), QStringLiteral(R"("Credit")"));
}

// The form's body uses the key id, not _id as in Party, and sends unset fields as null instead of
// dropping them.
void TestParty::partyInputToMap_data()
{
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QString>("expected");
    QTest::newRow("new customer") << true
                                  << R"({"name":"Ravi","id":"pa1","type":"customer",)"
                                     R"("phoneNumber":"9876543210","address":"MG Road"})";
    QTest::newRow("empty form") << false
                                << R"({"name":null,"id":null,"type":null,"phoneNumber":null,)"
                                   R"("address":null})";
}

void TestParty::partyInputToMap()
{
    QFETCH(bool, filled);
    QFETCH(QString, expected);
    PartyInput input;
    if (filled) {
        // The fields are assigned in another order than the expected keys, since the output order
        // belongs to toMap().
        input.id = QStringLiteral("pa1");
        input.name = QStringLiteral("Ravi");
        input.phoneNumber = QStringLiteral("9876543210");
        input.address = QStringLiteral("MG Road");
        input.type = QStringLiteral("customer");
    }
    QCOMPARE(dump(input.toMap()), expected);
}

// These rows check only success and the key named in the error; the decoded values are checked in
// userFixture().
void TestParty::userFromMap_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QStringList>("remove");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("errorKey");

    QTest::newRow("stored user") << "{}" << QStringList{} << true << "";
    // The opposite of Party: a user's phone number must be a JSON integer, so the same digits as
    // text fail, and so does the decimal 98.5 in the next row.
    QTest::newRow("phone as text fails")
        << R"({"phoneNumber": "9822012345"})" << QStringList{} << false << "phoneNumber";
    QTest::newRow("phone as decimal fails")
        << R"({"phoneNumber": 98.5})" << QStringList{} << false << "phoneNumber";
    QTest::newRow("createdAt missing fails")
        << "{}" << QStringList{"createdAt"} << false << "createdAt";
    QTest::newRow("updatedAt missing fails")
        << "{}" << QStringList{"updatedAt"} << false << "updatedAt";
    QTest::newRow("updatedAt malformed fails")
        << R"({"updatedAt": "soon"})" << QStringList{} << false << "updatedAt";
    QTest::newRow("password number fails")
        << R"({"password": 1234})" << QStringList{} << false << "password";
    QTest::newRow("business type list fails")
        << R"({"businessType": []})" << QStringList{} << false << "businessType";
    QTest::newRow("email number fails") << R"({"email": 1})" << QStringList{} << false << "email";
    // User wants __v as an integer, while Party accepts the integer and keeps it as text.
    QTest::newRow("version text fails") << R"({"__v": "0"})" << QStringList{} << false << "__v";
    // The role is not checked for its kind: an object passes where the stored user has a text.
    QTest::newRow("role of any kind")
        << R"({"role": {"admin": false}})" << QStringList{} << true << "";
    // What remains is address, the two dates, GstIN and dlNum. Of these the rows above show both
    // dates to be required.
    QTest::newRow("optional texts absent")
        << "{}" << QStringList{"email", "password", "businessName", "businessType", "phoneNumber",
                               "_id",   "__v",      "taxFile",      "role"}
        << true << "";
}

void TestParty::userFromMap()
{
    QFETCH(QString, set);
    QFETCH(QStringList, remove);
    QFETCH(bool, ok);
    QFETCH(QString, errorKey);
    const Json json = edited(storedUser(), set, remove);
    QString error;
    const auto user = User::fromMap(json, &error);
    QCOMPARE(user.has_value(), ok);
    if (!ok)
        QVERIFY2(error.contains(QLatin1Char('"') + errorKey + QLatin1Char('"')), qPrintable(error));
}

// Decodes a recorded login answer, where the user sits under the key "user", and then the edited
// stored user for values of unusual kinds.
void TestParty::userFixture()
{
    QFile file(QStringLiteral(TAVLOPOS_TEST_DATA_DIR "/login_user.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Json response = Json::parse(file.readAll().toStdString());
    QString error;
    const auto user = User::fromMap(response.at("user"), &error);
    QVERIFY2(user, qPrintable(error));
    QCOMPARE(user->email, QStringLiteral("owner@sharmastores.in"));
    QCOMPARE(user->businessName, QStringLiteral("Sharma Stores"));
    // The literal needs the 64-bit macro because the number is larger than a 32-bit integer can
    // hold.
    QCOMPARE(user->phoneNumber, Q_INT64_C(9822012345));
    QCOMPARE(user->_id, QStringLiteral("65d0ffeeddccbbaa00112233"));
    QCOMPARE(user->taxFile, QStringLiteral("GSTR-1 monthly"));
    QCOMPARE(user->GstIN, QStringLiteral("27AAPFS1234K1Z9"));
    QCOMPARE(user->dlNum, QStringLiteral("null")); // not sent: the text "null"
    QVERIFY(tavlo::isNullText(user->dlNum));
    QCOMPARE(tavlo::textForm(user->address),
             QStringLiteral("Shop 4, Station Road, Nashik, Maharashtra"));

    // Any kind of address is kept unchanged; GstIN and dlNum keep their text forms.
    Json json = storedUser();
    json["address"] = parse(QStringLiteral(R"({"line": "Station Road", "pin": 422001})"));
    // An explicit null gives the same "null" text as the missing dlNum in the fixture, and the
    // number 12345 below becomes "12345".
    json["GstIN"] = nullptr;
    json["dlNum"] = 12345;
    const auto other = User::fromMap(json);
    QVERIFY(other);
    QVERIFY(other->address == json["address"]);
    QCOMPARE(other->GstIN, QStringLiteral("null"));
    QCOMPARE(other->dlNum, QStringLiteral("12345"));
}

void TestParty::userShortForm_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("taxFile");
    // The phone number "x" would fail in User::fromMap(); fromMMap() must accept the document all
    // the same.
    QTest::newRow("id and tax mark")
        << R"({"_id": "u1", "taxFile": "monthly", "phoneNumber": "x"})" << true << "u1"
        << "monthly";
    // The short form has no required fields, not even the two dates that fromMap() insists on.
    QTest::newRow("nothing else is needed") << "{}" << true << ""
                                            << "";
    QTest::newRow("id number fails") << R"({"_id": 5})" << false << ""
                                     << "";
    QTest::newRow("tax mark flag fails") << R"({"taxFile": true})" << false << ""
                                         << "";
}

void TestParty::userShortForm()
{
    QFETCH(QString, json);
    QFETCH(bool, ok);
    QFETCH(QString, id);
    QFETCH(QString, taxFile);
    const auto user = User::fromMMap(parse(json));
    QCOMPARE(user.has_value(), ok);
    if (!ok)
        return;
    // value_or() turns an absent field into an empty text, so this comparison does not tell absent
    // from empty.
    QCOMPARE(user->_id.value_or(QString()), id);
    QCOMPARE(user->taxFile.value_or(QString()), taxFile);
    // The first row does send a phone number, so this also shows that the short form leaves it
    // unset.
    QVERIFY(!user->email && !user->phoneNumber && !user->businessName);
}

// No GUI application is needed here. The moc output is included after the class because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestParty)
#include "tst_party.moc"
