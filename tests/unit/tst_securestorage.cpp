/*
 * Runs KeychainSecureStorage, and AccountStore on top of it, against a live keyring by writing
 * entries and reading them back. One probe write at the start decides whether the cases run, are
 * skipped or fail. After that each case, and each data row, works through m_storage under a random
 * service name, so entries of one run never answer for another. The storage calls are
 * asynchronous, so QCoro::waitFor holds the test at each call until its result is there.
 */
#include "platform/securestorage.h"
#include "services/accountstore.h"

#include <QCoroTask>
#include <QDirIterator>
#include <QTest>
#include <QUuid>

/**
 * The keyring behind the saved accounts, against a real Secret Service. Run
 * through scripts/with-keyring.sh (which sets TAVLOPOS_REQUIRE_KEYRING): there
 * a missing keyring is a failure; elsewhere these cases are skipped.
 */
class TestSecureStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void writeReadRemove();
    void readMissingKey();
    void texts_data();
    void texts();
    void accountsInTheKeyring();
    void passwordsNotInPlainFiles();

private:
    // Made anew by init() and dropped by cleanup(), so it is set only while a case runs.
    std::unique_ptr<KeychainSecureStorage> m_storage;
};

void TestSecureStorage::initTestCase()
{
    // The probe writes instead of reading, because only a write shows that the keyring takes
    // entries.
    KeychainSecureStorage probe(QStringLiteral("TavloPOS-test-probe"));
    const auto written = QCoro::waitFor(probe.write(QStringLiteral("probe"), QStringLiteral("x")));
    if (written.status != SecureStorage::Status::Ok) {
        // A failure or a skip in initTestCase() counts for the whole class: Qt Test then runs none
        // of the cases.
        if (qEnvironmentVariableIsSet("TAVLOPOS_REQUIRE_KEYRING"))
            QFAIL(qPrintable(QStringLiteral("no keyring: ") + written.errorText));
        QSKIP("No Secret Service here; run through scripts/with-keyring.sh");
    }
    // The probe's service name is fixed, so its entry would stay in the keyring after the run if
    // it were not removed here.
    QCoro::waitFor(probe.remove(QStringLiteral("probe")));
}

void TestSecureStorage::init()
{
    // A service of its own per case: nothing of another case or of the user is touched.
    m_storage = std::make_unique<KeychainSecureStorage>(
        QStringLiteral("TavloPOS-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
}

void TestSecureStorage::cleanup()
{
    // Goes through m_storage, so it has to come before the reset. The result is ignored because
    // many cases never save an account and leave nothing to remove.
    QCoro::waitFor(m_storage->remove(QString::fromLatin1(AccountStore::storageKey)));
    m_storage.reset();
}

void TestSecureStorage::writeReadRemove()
{
    const QString key = QStringLiteral("entry");
    QCOMPARE(QCoro::waitFor(m_storage->write(key, QStringLiteral("first"))).status,
             SecureStorage::Status::Ok);
    // A second write under the same key must replace the entry, so the read below has to give
    // "second".
    QCOMPARE(QCoro::waitFor(m_storage->write(key, QStringLiteral("second"))).status,
             SecureStorage::Status::Ok);
    const auto read = QCoro::waitFor(m_storage->read(key));
    QCOMPARE(read.status, SecureStorage::Status::Ok);
    QCOMPARE(read.value, QStringLiteral("second"));
    QCOMPARE(QCoro::waitFor(m_storage->remove(key)).status, SecureStorage::Status::Ok);
    // A removed entry reads as NotFound, not as an Ok with an empty value.
    QCOMPARE(QCoro::waitFor(m_storage->read(key)).status, SecureStorage::Status::NotFound);
}

void TestSecureStorage::readMissingKey()
{
    const auto read = QCoro::waitFor(m_storage->read(QStringLiteral("never-written")));
    QCOMPARE(read.status, SecureStorage::Status::NotFound);
    QVERIFY(read.value.isEmpty());
}

void TestSecureStorage::texts_data()
{
    QTest::addColumn<QString>("value");
    // An empty text is a value like any other: it must come back as Ok, unlike a key that was
    // never written.
    QTest::newRow("empty") << QString();
    QTest::newRow("json") << QStringLiteral(R"({"a@b.in":"p\"w","c@d.in":"x"})");
    // The last character lies outside the 16-bit range, so QString holds it as two units that must
    // survive together.
    QTest::newRow("non-ascii") << QStringLiteral("पासवर्ड ₹ ü \U0001F511");
    QTest::newRow("long") << QString(5000, QLatin1Char('k'));
}

void TestSecureStorage::texts()
{
    QFETCH(QString, value);
    QCOMPARE(QCoro::waitFor(m_storage->write(QStringLiteral("text"), value)).status,
             SecureStorage::Status::Ok);
    const auto read = QCoro::waitFor(m_storage->read(QStringLiteral("text")));
    QCOMPARE(read.status, SecureStorage::Status::Ok);
    QCOMPARE(read.value, value);
    QCoro::waitFor(m_storage->remove(QStringLiteral("text")));
}

void TestSecureStorage::accountsInTheKeyring()
{
    AccountStore store(*m_storage);
    AccountStore::Listing listing = QCoro::waitFor(store.accounts());
    QVERIFY(listing.available);
    // No entry yet is not an error: the listing is available and merely empty.
    QVERIFY(listing.accounts.isEmpty());

    QVERIFY(QCoro::waitFor(
        store.saveAccount(QStringLiteral("shop@example.com"), QStringLiteral("old-pass"))));
    QVERIFY(QCoro::waitFor(
        store.saveAccount(QStringLiteral("other@example.com"), QStringLiteral("pw-2"))));
    // Saving a known email replaces its password and keeps its place. After the three saves the
    // list is shop with new-pass, then other with pw-2, so two accounts and not three.
    QVERIFY(QCoro::waitFor(
        store.saveAccount(QStringLiteral("shop@example.com"), QStringLiteral("new-pass"))));

    // A second store over the same keyring (a restart) reads the same accounts.
    KeychainSecureStorage again(m_storage->service());
    listing = QCoro::waitFor(AccountStore(again).accounts());
    QVERIFY(listing.available);
    QCOMPARE(listing.accounts.size(), 2);
    QCOMPARE(listing.accounts[0].email, QStringLiteral("shop@example.com"));
    QCOMPARE(listing.accounts[0].password, QStringLiteral("new-pass"));
    QCOMPARE(listing.accounts[1].email, QStringLiteral("other@example.com"));
    QCOMPARE(listing.accounts[1].password, QStringLiteral("pw-2"));
}

void TestSecureStorage::passwordsNotInPlainFiles()
{
    // The password is random, so a match in a file can only come from this run.
    const QString password =
        QStringLiteral("pw-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    AccountStore store(*m_storage);
    QVERIFY(QCoro::waitFor(store.saveAccount(QStringLiteral("shop@example.com"), password)));
    if (!qEnvironmentVariableIsSet("TAVLOPOS_REQUIRE_KEYRING"))
        QSKIP("Scans HOME, which is a throw-away one only under scripts/with-keyring.sh");
    // The keyring's files (and anything else under HOME) never hold the password in the clear.
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int scanned = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be opened fails the case, since it could not be searched.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(password.toUtf8()), qPrintable(file.fileName()));
        ++scanned;
    }
    // Without this check an empty HOME would pass with nothing searched.
    QVERIFY(scanned > 0);
}

QTEST_GUILESS_MAIN(TestSecureStorage)

#include "tst_securestorage.moc"
