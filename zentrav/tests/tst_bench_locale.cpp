// The bench's numbers under the regional settings a user starts Zentrav with.
// CMake runs this test once for each environment (LC_NUMERIC, LC_ALL, LANG,
// and `./lab env`); LAB_EXPECT_DECIMAL names the decimal separator that the
// environment gives. As in the program, the application object has set the C
// library's locale from that environment before the window is built, and no
// test here sets the toolkit's separator: it is the system's.
#include "benchfixture.h"

#include <clocale>

using namespace benchtest;

namespace {

QString expectedSeparator()
{
    return qEnvironmentVariable("LAB_EXPECT_DECIMAL");
}

bool commaSeparator()
{
    return expectedSeparator() == QLatin1String(",");
}

QString notFloat(const QString &text)
{
    return QStringLiteral("'%1' is not a valid floating point value.").arg(text);
}

} // namespace

class TestBenchLocale : public QObject {
    Q_OBJECT

private slots:
    // The run stands where the registration says: Qt, the toolkit and the C
    // library all read numbers with the environment's separator.
    void initTestCase()
    {
        const QString sep = expectedSeparator();
        QVERIFY2(sep == QLatin1String(",") || sep == QLatin1String("."), "LAB_EXPECT_DECIMAL is \",\" or \".\"");
        QCOMPARE(QLocale::system().decimalPoint(), sep);
        QCOMPARE(QString(toolkit::decimalSeparator()), sep);
        const QString cLibrary = QString::fromLocal8Bit(std::localeconv()->decimal_point);
        QVERIFY2(cLibrary == sep, qPrintable(QStringLiteral("the C library reads numbers with \"%1\" (LC_NUMERIC \"%2\"); "
                                                            "is the locale installed? ./lab installs ru_RU.UTF-8")
                                                 .arg(cLibrary, QString::fromLocal8Bit(std::setlocale(LC_NUMERIC, nullptr)))));
    }

    // S5 switched off in 100011100 scales the input reading that V2 shows by
    // two thirds; under a decimal point the comma reading does not convert.
    void twoThirds_data()
    {
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("times");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after"); // under a decimal comma
        QTest::newRow("7,3") << 73 << 1 << QStringLiteral("7,3") << QStringLiteral("4,86667");
        QTest::newRow("0,0") << 0 << 1 << QStringLiteral("0,0") << QStringLiteral("0,00000");
        QTest::newRow("10,0") << 100 << 1 << QStringLiteral("10,0") << QStringLiteral("6,66667");
        // The second switching reads "4,86667": 3,2444466... rounds up at the fifth decimal.
        QTest::newRow("4,86667") << 73 << 2 << QStringLiteral("7,3") << QStringLiteral("3,24445");
        QTest::newRow("7,8") << 78 << 1 << QStringLiteral("7,8") << QStringLiteral("5,20000");
        QTest::newRow("7,1") << 71 << 1 << QStringLiteral("7,1") << QStringLiteral("4,73333");
    }
    void twoThirds()
    {
        QFETCH(int, input);
        QFETCH(int, times);
        QFETCH(QString, before);
        QFETCH(QString, after);
        Bench t;
        prepareTwoThirds(t);
        t.tb2()->moveByUser(input);
        QCOMPARE(t.v2()->caption(), before);
        for (int i = 0; i < times; ++i) {
            if (i > 0)
                t.sw(5)->click(); // on: nothing
            t.sw(5)->click();     // off: 1000011xx
        }
        if (commaSeparator()) {
            QCOMPARE(t.v2()->caption(), after);
            QCOMPARE(t.dialogs.texts(), QStringList{});
        } else {
            QCOMPARE(t.v2()->caption(), before);
            QStringList errors;
            for (int i = 0; i < times; ++i)
                errors << notFloat(before);
            QCOMPARE(t.dialogs.texts(), errors);
        }
    }

    // S2 switched on in 1100110xx reads V2's reading as a number: it must read
    // whole under a comma, or not at all under a point.
    void switchTwoReadsTheReading()
    {
        Bench t;
        prepareTwoThirds(t);
        t.tb2()->moveByUser(78);
        t.sw(7)->click(); // 100011000
        t.sw(2)->click(); // on: 1100110xx
        QCOMPARE(t.v2()->caption(), QStringLiteral("7,8"));
        QCOMPARE(t.dialogs.texts(), commaSeparator() ? QStringList{} : QStringList{notFloat(QStringLiteral("7,8"))});
    }

    // The readings of the measurements: those formatted with digit
    // placeholders carry the system's separator, the gain's and the input
    // control's a comma whatever the settings.
    void measurementReadings_data()
    {
        QTest::addColumn<int>("sequence");
        QTest::addColumn<int>("input");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("comma");
        QTest::addColumn<QString>("point");
        QTest::newRow("input resistance at 12") << int(InputResistance) << 12 << QStringLiteral("Label13")
                                                << u("U``вых = 1,08 B") << u("U``вых = 1.08 B");
        QTest::newRow("input resistance at 45") << int(InputResistance) << 45 << QStringLiteral("Label13")
                                                << u("U``вых = 4,05 B") << u("U``вых = 4.05 B");
        QTest::newRow("output resistance at 5") << int(OutputResistance) << 5 << QStringLiteral("Label13")
                                                << u("U``вых = ,55 B") << u("U``вых = .55 B");
        QTest::newRow("output resistance at 73") << int(OutputResistance) << 73 << QStringLiteral("Label13")
                                                 << u("U``вых = 8,03 B") << u("U``вых = 8.03 B");
        QTest::newRow("output resistance at 100") << int(OutputResistance) << 100 << QStringLiteral("Label13")
                                                  << u("U``вых = 11 B") << u("U``вых = 11 B");
        QTest::newRow("common mode at 57") << int(CommonMode) << 57 << QStringLiteral("Label2")
                                           << u("U вых = ,057 B") << u("U вых = .057 B");
        QTest::newRow("common mode at 100") << int(CommonMode) << 100 << QStringLiteral("Label2")
                                            << u("U вых = ,1 B") << u("U вых = .1 B");
        QTest::newRow("gain at 79") << int(Gain) << 79 << QStringLiteral("Label4")
                                    << u("Uвых.г = 0,79 B") << u("Uвых.г = 0,79 B");
        QTest::newRow("gain at 79, the input reading") << int(Gain) << 79 << QStringLiteral("Label2")
                                                       << u("U вых = 7,9 B") << u("U вых = 7,9 B");
    }
    void measurementReadings()
    {
        QFETCH(int, sequence);
        QFETCH(int, input);
        QFETCH(QString, label);
        QFETCH(QString, comma);
        QFETCH(QString, point);
        Bench t;
        runSequence(t, sequence, input);
        QCOMPARE(t.dialogs.requests.size(), 1); // the measurement's own box
        QCOMPARE(textOf(t, label), commaSeparator() ? comma : point);
    }

    // V1's tenths of a volt keep their comma under any settings.
    void balanceReadings()
    {
        Bench t;
        t.setBoxes("1");
        t.setSwitches("011111100");
        t.powerOn(37);
        QCOMPARE(t.v1()->caption(), QStringLiteral("3,7"));
        t.tb1()->moveByUser(-23);
        QCOMPARE(t.v1()->caption(), QStringLiteral("- 2,3"));
    }
};

QTEST_MAIN(TestBenchLocale)
#include "tst_bench_locale.moc"
