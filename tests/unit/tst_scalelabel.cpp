/*
 * Checks how a 13-digit weighing-scale barcode is split into prefix, item code, value and check
 * digit, and how the format that steers the split is stored. read() takes a code and a
 * ScaleLabelFormat and gives one of three outcomes: a label, a code that is no label, or a label
 * with a wrong check digit. The same format goes through Preferences, which refuses one that could
 * not be read and replaces unusable stored fields with defaults.
 */
#include "models/scalelabel.h"
#include "platform/preferences.h"

#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(ScaleLabelReading::Kind)
Q_DECLARE_METATYPE(ScaleLabelFormat)

namespace {

// Labels are on here unless a test says otherwise, the reverse of a default ScaleLabelFormat.
ScaleLabelFormat format(const QString &prefix, int itemDigits, ScaleLabelFormat::Value value,
                        bool enabled = true)
{
    ScaleLabelFormat f;
    f.enabled = enabled;
    f.prefix = prefix;
    f.itemDigits = itemDigits;
    f.value = value;
    return f;
}

constexpr auto Weight = ScaleLabelFormat::Value::Weight;
constexpr auto Price = ScaleLabelFormat::Value::Price;

} // namespace

/** Weighing-scale labels: reading them, their check digit, and the stored format. */
class TestScaleLabel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkDigit_data();
    void checkDigit();
    void read_data();
    void read();
    void storedFormat();
    void storedFormatFallsBackPerField();
};

void TestScaleLabel::checkDigit_data()
{
    QTest::addColumn<QString>("twelve");
    QTest::addColumn<int>("expected");
    // The digits weigh 1 and 3 in turn from the left: here 20 + 3 x 23 = 89, and 1 more reaches
    // the next multiple of ten.
    QTest::newRow("published example") << "400638133393" << 1;
    QTest::newRow("another published example") << "590123412345" << 7;
    QTest::newRow("weight label") << "200123400750" << 4;
    QTest::newRow("eleven digits") << "20012340075" << -1;
    QTest::newRow("a letter") << "20012340075A" << -1;
}

void TestScaleLabel::checkDigit()
{
    QFETCH(QString, twelve);
    QFETCH(int, expected);
    // The -1 stands for no result, as it cannot be a digit.
    QCOMPARE(ean13CheckDigit(twelve).value_or(-1), expected);
}

void TestScaleLabel::read_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<ScaleLabelFormat>("format");
    QTest::addColumn<ScaleLabelReading::Kind>("kind");
    QTest::addColumn<QString>("itemCode");
    QTest::addColumn<qint64>("value");

    const auto label = ScaleLabelReading::Kind::Label;
    const auto plain = ScaleLabelReading::Kind::NotALabel;
    const auto wrong = ScaleLabelReading::Kind::WrongCheckDigit;
    // Splits into 20, 01234, 00750 and check digit 4. The item code is text and keeps its leading
    // zero, while the value becomes a number.
    QTest::newRow("750 g of item 01234")
        << "2001234007504" << format("20", 5, Weight) << label << "01234" << qint64(750);
    QTest::newRow("price label, 45.00")
        << "2100042045002" << format("21", 5, Price) << label << "00042" << qint64(4500);
    // One item digit fewer leaves six for the value: 20, 1234, 007500 and 4.
    QTest::newRow("four item digits, 7.5 kg")
        << "2012340075004" << format("20", 4, Weight) << label << "1234" << qint64(7500);
    // Differs from the first row in the last digit alone, so the prefix matches and the check
    // digit is what fails.
    QTest::newRow("wrong check digit")
        << "2001234007505" << format("20", 5, Weight) << wrong << "" << qint64(0);
    QTest::newRow("labels off") << "2001234007504" << format("20", 5, Weight, false) << plain << ""
                                << qint64(0);
    // The check digit 1 is right for this code, so the prefix alone rules it out.
    QTest::newRow("another prefix")
        << "2101234007501" << format("20", 5, Weight) << plain << "" << qint64(0);
    QTest::newRow("a shop product's EAN-13")
        << "4006381333931" << format("20", 5, Weight) << plain << "" << qint64(0);
    QTest::newRow("twelve digits")
        << "200123400750" << format("20", 5, Weight) << plain << "" << qint64(0);
    QTest::newRow("not digits") << "20A1234007504" << format("20", 5, Weight) << plain << ""
                                << qint64(0);
    // Code and format agree on the prefix 30 and the check digit is right, yet the format itself
    // is not accepted.
    QTest::newRow("format outside the in-store range")
        << "3001234007503" << format("30", 5, Weight) << plain << "" << qint64(0);
}

void TestScaleLabel::read()
{
    QFETCH(QString, code);
    QFETCH(ScaleLabelFormat, format);
    QFETCH(ScaleLabelReading::Kind, kind);
    QFETCH(QString, itemCode);
    QFETCH(qint64, value);

    const ScaleLabelReading reading = ScaleLabelReading::read(code, format);
    QCOMPARE(reading.kind, kind);
    // Item code and value matter for a label alone; the empty text and 0 in the other rows are
    // fillers and are not compared.
    if (kind == ScaleLabelReading::Kind::Label) {
        QCOMPARE(reading.label.itemCode, itemCode);
        QCOMPARE(reading.label.value, value);
        QCOMPARE(reading.label.kind, format.value);
    }
}

void TestScaleLabel::storedFormat()
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    QCOMPARE(prefs.scaleLabelFormat(), ScaleLabelFormat{}); // off, "20", 5 digits, weight
    QVERIFY(!prefs.scaleLabelFormat().enabled);

    const ScaleLabelFormat chosen = format("23", 6, Price);
    QVERIFY(prefs.setScaleLabelFormat(chosen));
    // A second Preferences on the same path has to find the format, so it cannot live just in the
    // first object.
    QCOMPARE(Preferences(dir.filePath(QStringLiteral("prefs.ini"))).scaleLabelFormat(), chosen);

    // A format that cannot be read is not stored.
    QVERIFY(!prefs.setScaleLabelFormat(format("19", 5, Weight)));
    // Seven item digits are too many. The setter answers false and the format chosen before stays
    // in force.
    QVERIFY(!prefs.setScaleLabelFormat(format("20", 7, Weight)));
    QCOMPARE(prefs.scaleLabelFormat(), chosen);

    // writeFlagDefaults leaves the feature off on a fresh store.
    Preferences fresh(dir.filePath(QStringLiteral("fresh.ini")));
    fresh.writeFlagDefaults();
    // The key now exists, so off is a stored value here and not merely a missing one.
    QVERIFY(fresh.contains(Preferences::scaleLabelsKey));
    QVERIFY(!fresh.scaleLabelFormat().enabled);
}

void TestScaleLabel::storedFormatFallsBackPerField()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.ini"));
    {
        // The block ends the life of raw, whose destructor writes pending values to the file
        // before Preferences opens it.
        QSettings raw(file, QSettings::IniFormat);
        raw.setValue(QString::fromLatin1(Preferences::scaleLabelsKey.key), true);
        raw.setValue(QString::fromLatin1(Preferences::scaleLabelPrefixKey.key), "2x");
        raw.setValue(QString::fromLatin1(Preferences::scaleLabelItemDigitsKey.key), "4");
        raw.setValue(QString::fromLatin1(Preferences::scaleLabelValueKey.key), "volume");
    }
    const ScaleLabelFormat read = Preferences(file).scaleLabelFormat();
    QVERIFY(read.enabled);
    // "2x" and "volume" are unusable and fall back to their defaults, while the readable "4" is
    // kept: one bad field does not reset the others.
    QCOMPARE(read.prefix, QStringLiteral("20"));
    QCOMPARE(read.itemDigits, 4);
    QCOMPARE(read.value, Weight);
}

QTEST_GUILESS_MAIN(TestScaleLabel)
#include "tst_scalelabel.moc"
