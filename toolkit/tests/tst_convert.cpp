// The conversions between texts and numbers, under both decimal separators,
// and each of them with the C library's numbers in "C" and in Russian: what a
// program's application object leaves there must not matter.
#include "records/cp1251.h"
#include "records/integertext.h"
#include "toolkit/convert.h"
#include "toolkit/errors.h"
#include "toolkit/random.h"

#include <QtTest>

#include <clocale>
#include <optional>

using namespace toolkit;

// An empty optional in the value column means the text must be rejected.
Q_DECLARE_METATYPE(std::optional<std::int32_t>)

class TestConvert : public QObject {
    Q_OBJECT
    QChar savedSeparator;
    // setlocale returns a pointer to storage that later calls may overwrite, so the old name is
    // copied into a QByteArray before the locale changes.
    QByteArray savedNumeric;

private slots:
    // Global data: every test function runs once per row, first with the C library's numbers in
    // "C" and then in Russian.
    void initTestCase_data()
    {
        QTest::addColumn<QByteArray>("numeric");
        QTest::newRow("C library in C") << QByteArray("C");
        QTest::newRow("C library in ru_RU.UTF-8") << QByteArray("ru_RU.UTF-8");
    }
    // This runs before each test row. It makes comma the separator and keeps the previous one from
    // setDecimalSeparator's return. It then switches LC_NUMERIC, and fails the row when setlocale
    // returns null because the locale is missing.
    void init()
    {
        QFETCH_GLOBAL(QByteArray, numeric);
        savedSeparator = setDecimalSeparator(QLatin1Char(','));
        savedNumeric = std::setlocale(LC_NUMERIC, nullptr);
        QVERIFY2(std::setlocale(LC_NUMERIC, numeric.constData()),
                 qPrintable(QStringLiteral("the locale %1 is not installed (./lab installs it)").arg(QString::fromLatin1(numeric))));
    }
    // Both settings are restored after every row, so a test that switches the separator to a point
    // does not leak it into the next one.
    void cleanup()
    {
        std::setlocale(LC_NUMERIC, savedNumeric.constData());
        setDecimalSeparator(savedSeparator);
    }

    // The integer rules, once for the journal's reading of a stored code (code
    // page 1251 bytes) and once for StrToInt (what the user types).
    void integerRules_data()
    {
        using V = std::optional<std::int32_t>;
        QTest::addColumn<QString>("text");
        QTest::addColumn<V>("value");
        QTest::newRow("plain") << "123" << V(123);
        QTest::newRow("leading zero") << "0123" << V(123);
        QTest::newRow("leading blank") << " 123" << V(123);
        QTest::newRow("leading blanks") << "  123" << V(123);
        QTest::newRow("plus") << "+123" << V(123);
        QTest::newRow("minus") << "-5" << V(-5);
        QTest::newRow("zero") << "0" << V(0);
        // The accepted forms are: leading blanks, a sign, leading zeros, and the hex prefixes $,
        // x, X, 0x and 0X. Eight hex digits wrap into 32 bits, so $FFFFFFFF gives -1.
        QTest::newRow("dollar hex") << "$7B" << V(123);
        QTest::newRow("x hex lower") << "x7b" << V(123);
        QTest::newRow("X hex") << "X7B" << V(123);
        QTest::newRow("0x hex") << "0x7b" << V(123);
        QTest::newRow("0X hex") << "0X7B" << V(123);
        QTest::newRow("eight hex digits wrap") << "$FFFFFFFF" << V(-1);
        QTest::newRow("int max") << "2147483647" << V(2147483647);
        // Written as -2147483647 - 1 because 2147483648 alone does not fit an int.
        QTest::newRow("int min") << "-2147483648" << V(-2147483647 - 1);

        // The rejected forms are: trailing, inner or tab blanks, a sign before a hex prefix, a
        // prefix without digits, more than eight hex digits, and decimals past int max.
        QTest::newRow("empty") << "" << V();
        QTest::newRow("blanks only") << "   " << V();
        QTest::newRow("trailing blank") << "123 " << V();
        QTest::newRow("inner blank") << "1 2" << V();
        QTest::newRow("letters after") << "12a" << V();
        QTest::newRow("letters") << "abc" << V();
        QTest::newRow("sign only") << "+" << V();
        QTest::newRow("minus only") << "-" << V();
        QTest::newRow("sign before hex") << "-$10" << V();
        QTest::newRow("signed hex") << "-$7B" << V();
        QTest::newRow("dollar alone") << "$" << V();
        QTest::newRow("prefix only") << "0x" << V();
        QTest::newRow("nine hex digits") << "$123456789" << V();
        QTest::newRow("past int max") << "2147483648" << V();
        QTest::newRow("tab is no blank") << "\t1" << V();
        QTest::newRow("cyrillic") << "Иван" << V();
        QTest::newRow("numero sign before a digit") << "№1" << V();
    }
    void integerRules()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<std::int32_t>, value);
        // The same text is read twice: as code page 1251 bytes by records::integerValue and as a
        // QString by StrToInt. Both readings must agree with the row.
        const std::string cp1251 = records::utf8ToCp1251(text.toStdString());
        QCOMPARE(records::integerValue(cp1251), value);
        // StrToInt reports failure by throwing EConvertError, whose message quotes the text. A
        // conversion that succeeds on a row expecting rejection fails the QVERIFY2.
        try {
            const int got = StrToInt(text);
            QVERIFY2(value, "converted");
            QCOMPARE(got, *value);
        } catch (const EConvertError &e) {
            QVERIFY2(!value, "not converted");
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
    }

    // Each row sets its own separator, and a text written with the other separator fails. 1E5000
    // overflows and fails, while 1E-5000 reads as zero. A lone separator reads as 0.
    void strToFloat_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("comma reading") << "," << "4,9" << 4.9 << true;
        QTest::newRow("comma, blanks around") << "," << "  -4,86667  " << -4.86667 << true;
        QTest::newRow("comma, no integer digit") << "," << ",55" << 0.55 << true;
        QTest::newRow("comma, exponent") << "," << "1,5E2" << 150.0 << true;
        QTest::newRow("comma, whole") << "," << "9" << 9.0 << true;
        QTest::newRow("comma, decimals of a reading") << "," << "7,8" << 7.8 << true;
        QTest::newRow("comma, sign and exponent") << "," << "+2,5e-1" << 0.25 << true;
        QTest::newRow("comma, separator alone") << "," << "," << 0.0 << true;
        QTest::newRow("comma, too large") << "," << "1E5000" << 0.0 << false;
        QTest::newRow("comma, too small reads as zero") << "," << "1E-5000" << 0.0 << true;
        QTest::newRow("comma, point fails") << "," << "4.9" << 0.0 << false;
        QTest::newRow("comma, empty fails") << "," << "" << 0.0 << false;
        QTest::newRow("comma, exponent without digits") << "," << "1E" << 0.0 << false;
        QTest::newRow("comma, two separators") << "," << "1,2,3" << 0.0 << false;
        QTest::newRow("point reading") << "." << "4.9" << 4.9 << true;
        QTest::newRow("point, decimals of a reading") << "." << "7.1" << 7.1 << true;
        QTest::newRow("point, comma reading fails") << "." << "0,0" << 0.0 << false;
        QTest::newRow("point, empty fails") << "." << "" << 0.0 << false;
    }
    void strToFloat()
    {
        QFETCH(QString, separator);
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(bool, ok);
        // The row's separator holds for this row only; cleanup() puts the saved one back.
        setDecimalSeparator(separator.front());
        try {
            // The result is converted to double, so QCOMPARE compares it with the double column
            // using its fuzzy comparison.
            const double got = double(StrToFloat(text));
            QVERIFY(ok);
            QCOMPARE(got, value);
        } catch (const EConvertError &e) {
            QVERIFY(!ok);
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid floating point value").arg(text));
        }
    }

    // The bench's readings: position times a factor held as an extended constant.
    void formatFloat_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("factor"); // a name in factors()
        QTest::addColumn<QString>("text");
        // The factor column holds a name looked up in factors(), so the extended value never
        // passes through a QTest column.
        const QString s1 = QStringLiteral("0.09"), s5 = QStringLiteral("0.11"), s7 = QStringLiteral("0.001");
        // "#.##" drops a zero integer part and trailing zeros, and zero gives an empty text. For
        // example, 5 * 0.09 = 0.45 gives ",45", 10 * 0.09 gives ",9" and 100 * 0.11 gives "11".
        QTest::newRow("S1 0") << "#.##" << 0 << s1 << "";
        QTest::newRow("S1 5") << "#.##" << 5 << s1 << ",45";
        QTest::newRow("S1 10") << "#.##" << 10 << s1 << ",9";
        QTest::newRow("S1 12") << "#.##" << 12 << s1 << "1,08";
        QTest::newRow("S1 45") << "#.##" << 45 << s1 << "4,05";
        QTest::newRow("S1 50") << "#.##" << 50 << s1 << "4,5";
        QTest::newRow("S1 100") << "#.##" << 100 << s1 << "9";
        QTest::newRow("S5 0") << "#.##" << 0 << s5 << "";
        QTest::newRow("S5 5") << "#.##" << 5 << s5 << ",55";
        QTest::newRow("S5 10") << "#.##" << 10 << s5 << "1,1";
        QTest::newRow("S5 35") << "#.##" << 35 << s5 << "3,85";
        QTest::newRow("S5 100") << "#.##" << 100 << s5 << "11";
        QTest::newRow("S7 0") << "#.###" << 0 << s7 << "";
        QTest::newRow("S7 5") << "#.###" << 5 << s7 << ",005";
        QTest::newRow("S7 75") << "#.###" << 75 << s7 << ",075";
        QTest::newRow("S7 100") << "#.###" << 100 << s7 << ",1";
    }
    void formatFloat()
    {
        QFETCH(QString, pattern);
        QFETCH(int, position);
        QFETCH(QString, factor);
        QFETCH(QString, text);
        QVERIFY(factors().contains(factor));
        // The position is multiplied by the long double factor, so the product keeps extended
        // precision before formatting.
        QCOMPARE(FormatFloat(pattern, position * factors().value(factor)), text);
    }

    void formatFloatRoundsAndFollowsTheSeparator()
    {
        // 2.005 rounds up to 2,01, while 0.004 is below half the last place and gives an empty
        // text. A "0.00" pattern keeps its zeros: 0.5 gives "0,50".
        QCOMPARE(FormatFloat(QStringLiteral("#.##"), 2.005L), QStringLiteral("2,01"));
        QCOMPARE(FormatFloat(QStringLiteral("#.##"), 0.004L), QString());
        QCOMPARE(FormatFloat(QStringLiteral("#.##"), -1.5L), QStringLiteral("-1,5"));
        QCOMPARE(FormatFloat(QStringLiteral("0.00"), 0.5L), QStringLiteral("0,50"));
        // After switching to a point, the same pattern writes a point.
        setDecimalSeparator(QLatin1Char('.'));
        QCOMPARE(FormatFloat(QStringLiteral("#.##"), 45 * 0.09L), QStringLiteral("4.05"));
    }

    // V2 times 2/3 in fixed notation.
    void fixedTwoThirds_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // FloatToStrFixed always writes five decimals with the current separator. For example, 7,3
        // * 2 / 3 = 4,866666... gives 4,86667.
        QTest::newRow("7,3") << "7,3" << "4,86667";
        QTest::newRow("0,0") << "0,0" << "0,00000";
        QTest::newRow("10,0") << "10,0" << "6,66667";
        // 4,86667 * 2 / 3 = 3,2444466...: rounded at the fifth decimal.
        QTest::newRow("repeated") << "4,86667" << "3,24445";
        QTest::newRow("empty-like 0,05") << "0,05" << "0,03333";
        QTest::newRow("7,8") << "7,8" << "5,20000";
        QTest::newRow("7,1") << "7,1" << "4,73333";
    }
    void fixedTwoThirds()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        // StrToFloat reads the comma form because init() set the comma before this row.
        QCOMPARE(FloatToStrFixed(StrToFloat(before) * 2 / 3), after);
    }

    void fixedLimitsSignificantDigits()
    {
        // 123456.789012 keeps only 123456.789, with the further places written as zeros.
        QCOMPARE(FloatToStrFixed(123456.789012L), QStringLiteral("123456,78900"));
        QCOMPARE(FloatToStrFixed(-2.5L), QStringLiteral("-2,50000"));
        QCOMPARE(FloatToStrFixed(0.000004L), QStringLiteral("0,00000"));
    }

    void fixedFollowsTheSeparator()
    {
        setDecimalSeparator(QLatin1Char('.'));
        QCOMPARE(FloatToStrFixed(StrToFloat(QStringLiteral("7.8")) * 2 / 3), QStringLiteral("5.20000"));
        // 1e12 is written in exponent form with a three-digit exponent instead of five decimals.
        QCOMPARE(FloatToStrFixed(1e12L), QStringLiteral("1.000000000E+012"));
    }

    void intToStr()
    {
        QCOMPARE(IntToStr(10), QStringLiteral("10"));
        QCOMPARE(IntToStr(-7), QStringLiteral("-7"));
    }

    // The global seed is saved first and restored at the end, so other tests' sequences stay as
    // they were.
    void randomIsUniformAndRepeatable()
    {
        const quint32 saved = randomSeed();
        setRandomSeed(42);
        QList<int> first;
        for (int i = 0; i < 5; ++i)
            first << Random(50);
        // Reseeding with 42 must give the same five draws again.
        setRandomSeed(42);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(Random(50), first[i]);
        QVector<int> counts(50);
        for (int i = 0; i < 50000; ++i)
            ++counts[Random(50)];
        // 50,000 draws over 50 values average 1,000 each, and each count must stay between 800 and
        // 1,200.
        for (int c : counts)
            QVERIFY2(c > 800 && c < 1200, "every value about equally often");
        QCOMPARE(Random(0), 0);
        // Randomize() takes its seed from the seed source, here a lambda giving 7. The old source
        // is put back afterwards.
        const SeedSource old = setSeedSource([] { return quint32(7); });
        Randomize();
        QCOMPARE(randomSeed(), quint32(7));
        setSeedSource(old);
        setRandomSeed(saved);
    }

    void drawSourceGivesTheExtremesOfEveryBound()
    {
        const quint32 saved = randomSeed();
        quint32 value = 0;
        // The draw source replaces the raw 32-bit draw, so each bound can be tested at both ends.
        // For example, with bound 4, a draw of 0 gives 0 and 0xFFFFFFFF gives 3.
        const DrawSource old = setDrawSource([&] { return value; });
        for (int bound : {1, 4, 50, 100}) {
            value = 0;
            QCOMPARE(Random(bound), 0);
            value = 0xFFFFFFFFu;
            QCOMPARE(Random(bound), bound - 1);
        }
        // While the draw source is replaced, drawing leaves the seed unchanged.
        QCOMPARE(randomSeed(), saved); // the sequence does not move meanwhile
        setDrawSource(old);
        setRandomSeed(42);
        Random(50);
        // With the source restored, one draw from seed 42 moves the seed again.
        QVERIFY(randomSeed() != 42); // the sequence steps again
        setRandomSeed(saved);
    }

private:
    // The bench's factors, extended constants as the handlers hold them.
    static QMap<QString, long double> factors()
    {
        // The L suffix keeps the factors at extended precision; without it they would be double
        // constants.
        return {{QStringLiteral("0.09"), 0.09L}, {QStringLiteral("0.11"), 0.11L}, {QStringLiteral("0.001"), 0.001L}};
    }
};

// QTEST_GUILESS_MAIN creates only a core application, since no widgets are used here.
QTEST_GUILESS_MAIN(TestConvert)
#include "tst_convert.moc"
