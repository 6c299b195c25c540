/*
 * Applies the application's look on top of a German default locale and checks the locale, the
 * window icon, the fonts and the date texts that result. initTestCase() does this once, before the
 * other tests, and they rely on it.
 */
#include "app/application.h"
#include "app/dateforms.h"

#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLocale>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

/** The shared look: English (United States) whatever the system says, and fonts that draw every text we show. */
class TestLook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void localeIsEnglishUnitedStates();
    void windowHasAnIcon();
    void everyCharacterHasAGlyph_data();
    void everyCharacterHasAGlyph();
    void dateTexts_data();
    void dateTexts();
};

void TestLook::initTestCase()
{
    // A shop whose system speaks German still sees English dates.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Has to follow the German default: called the other way round, German would stay in force.
    Application::setUpLook();
}

void TestLook::localeIsEnglishUnitedStates()
{
    QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
    QCOMPARE(QLocale().monthName(3), QStringLiteral("March"));
}

void TestLook::windowHasAnIcon()
{
    const QIcon icon = QGuiApplication::windowIcon();
    QVERIFY(!icon.isNull());
    // The sample below is taken from the image's own size, which can exceed 64 x 64 on a scaled
    // display. At 64 x 64 it is the pixel (32, 54).
    const QImage image = icon.pixmap(64, 64).toImage();
    QVERIFY(!image.isNull());
    // The accent square shows at the corner's inside.
    QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 10).rgb(),
             QColor(0x0047FF).rgb());
}

void TestLook::everyCharacterHasAGlyph_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("rupee") << QStringLiteral("₹ 1,20,000.50");
    QTest::newRow("devanagari") << QStringLiteral("चाय पत्ती 250g");
    QTest::newRow("tamil") << QStringLiteral("தேநீர்");
    QTest::newRow("bengali") << QStringLiteral("চা পাতা");
}

void TestLook::everyCharacterHasAGlyph()
{
    QFETCH(QString, text);
    // Bold may resolve to a different font file, so both weights are checked.
    for (const bool bold : {false, true}) {
        QFont font(QStringLiteral("Open Sans"));
        font.setPixelSize(15);
        font.setBold(bold);
        QTextLayout layout(text, font);
        // Glyph runs exist only once the text has been laid out in a line.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QVERIFY(!runs.isEmpty());
        // Text drawn by a fallback font comes in a run of its own. Glyph index 0 is the font's
        // "missing glyph", so one zero in a run means an undrawable character.
        for (const QGlyphRun &run : runs) {
            for (const quint32 glyph : run.glyphIndexes())
                QVERIFY2(glyph != 0, qPrintable(QStringLiteral("no glyph in %1 for \"%2\"")
                                                    .arg(run.rawFont().familyName(), text)));
        }
    }
}

void TestLook::dateTexts_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("dayMonthYear");
    QTest::addColumn<QString>("heading");
    QTest::newRow("single digits") << QDate(2025, 3, 5) << "5/3/2025"
                                   << "Wed, 5 Mar 2025";
    QTest::newRow("double digits") << QDate(2024, 12, 31) << "31/12/2024"
                                   << "Tue, 31 Dec 2024";
    // An invalid date gives empty texts.
    QTest::newRow("none") << QDate() << ""
                          << "";
}

void TestLook::dateTexts()
{
    QFETCH(QDate, date);
    QFETCH(QString, dayMonthYear);
    QFETCH(QString, heading);
    QCOMPARE(DateForms::dayMonthYear(date), dayMonthYear);
    QCOMPARE(DateForms::heading(date), heading);
    // Months count from 0 here, so 2 is March.
    QCOMPARE(DateForms::monthTitle(2, 2025), QStringLiteral("March 2025"));
    // Both ends belong to the range: a range of one day contains that day.
    QVERIFY(DateForms::within(QDate(2025, 3, 5), QDate(2025, 3, 5), QDate(2025, 3, 5)));
    QVERIFY(!DateForms::within(QDate(2025, 3, 6), QDate(2025, 3, 1), QDate(2025, 3, 5)));
}

QTEST_MAIN(TestLook)

#include "tst_look.moc"
