// Zentrav's window: the form as it opens, the set-up (also without the
// instructions), the page moves, the refused close, and the two ways out that
// this window owns ("Закрыть" on the test page, "Выход" on the bench).
#include "dialogrecorder.h"
#include "labtest.h"
#include "screenshots.h"

#include "records/datafiles.h"
#include "records/records.h"
#include "toolkit/bitbtn.h"
#include "toolkit/colorbutton.h"
#include "toolkit/dxfcheckbox.h"
#include "toolkit/dxftimer.h"
#include "toolkit/glspeedbutton.h"
#include "toolkit/glstatictext.h"
#include "toolkit/image.h"
#include "toolkit/notebook.h"
#include "toolkit/outlookbar.h"
#include "toolkit/richedit.h"
#include "toolkit/statictext.h"
#include "toolkit/webbrowser.h"
#include "zentrav/form1.h"

#include <QLineEdit>
#include <QPrinterInfo>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <set>

using zentrav::TForm1;

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// An RTF document of the given paragraphs, its Cyrillic as \uN with the
// code-page fallback that a reader must skip.
QByteArray rtfOf(const QStringList &paragraphs)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\\f0\\fs20 ";
    for (const QString &p : paragraphs) {
        for (QChar c : p) {
            if (c.unicode() < 128)
                out += char(c.unicode());
            else
                out += "\\u" + QByteArray::number(c.unicode()) + "?";
        }
        out += "\\par\n";
    }
    return out + "}";
}

const QStringList kInstructions = {u("Методические указания"), u("Измерение коэффициента усиления: S2 - S7 вкл.")};

using labtest::student;

int distinctColours(const QImage &image)
{
    std::set<QRgb> colours;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            colours.insert(img.pixel(x, y));
    return int(colours.size());
}

// A control of the window by its name; the tests reach the controls as the
// user sees them, not through the generated form classes.
template <typename T = QWidget>
T *control(const QWidget &form, const char *name)
{
    T *w = form.findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

} // namespace

class TestForm1 : public QObject {
    Q_OBJECT

public:
    static void initMain() { toolkit::prepareBrowserEngine(); }

private slots:
    void init()
    {
        folder_ = std::make_unique<labtest::ScopedLabFolder>();
        dialogs_ = std::make_unique<labtest::DialogRecorder>();
        QVERIFY(labtest::writeBytes(folder_->file(QStringLiteral("1.rtf")), rtfOf(kInstructions)));
    }
    void cleanup()
    {
        dialogs_.reset();
        folder_.reset();
    }

    void startShowsTheTitlePage()
    {
        TForm1 form;
        // All of the set-up has run before the window is first shown.
        QCOMPARE(control<toolkit::TNotebook>(form, "Nb1")->activePage(), QStringLiteral("1_1"));
        QCOMPARE(control<toolkit::TStaticText>(form, "STP1")->caption(), QString());
        QCOMPARE(control<toolkit::TStaticText>(form, "STP2")->caption(), QString());
        QCOMPARE(control<toolkit::TRichEdit>(form, "RichEdit1")->text(), kInstructions.join(QLatin1Char('\n')));
        QVERIFY(dialogs_->requests.isEmpty());

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), u("ЭКУ \"Параметры операционных усилителей\""));
        QCOMPARE(form.size(), QSize(733, 562));
        QCOMPARE(form.pos(), QPoint(17, 0));
        QCOMPARE(control<toolkit::TNotebook>(form, "Nb1")->geometry(), QRect(0, 0, 733, 562));
        QVERIFY(control<QWidget>(form, "Page1_1")->isVisible());
        QCOMPARE(form.font().family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(form.font().pixelSize(), 11);
        QCOMPARE(control<toolkit::TdxfOutlookBar>(form, "dxfOutlookBar1")->activeGroup(), control<toolkit::TdxfOutlookGroup>(form, "OutlookGroup1"));
    }

    void noButtonToCloseTheWindow()
    {
        const Qt::WindowFlags flags = TForm1().windowFlags();
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowSystemMenuHint));
    }

    void closeAskedFromOutsideIsRefused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("window manager") << "platform";
        QTest::newRow("close event") << "event";
        QTest::newRow("close()") << "close";
    }
    void closeAskedFromOutsideIsRefused()
    {
        QFETCH(QString, how);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (how == QLatin1String("platform")) {
            // QWindow::close goes through the platform window, as a close from the frame does.
            QVERIFY(!form.windowHandle()->close());
        } else if (how == QLatin1String("event")) {
            QCloseEvent event;
            QCoreApplication::sendEvent(&form, &event);
            QVERIFY(!event.isAccepted());
        } else {
            QVERIFY(!form.close());
        }
        QVERIFY(form.isVisible());
        QCOMPARE(control<toolkit::TNotebook>(form, "Nb1")->activePage(), QStringLiteral("1_1"));
        QVERIFY(dialogs_->requests.isEmpty());
    }

    void schemePlacement_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("topLeft"); // left, top
        QTest::newRow("ISh") << "ISh" << QPoint(3, 3);
        QTest::newRow("IS1") << "IS1" << QPoint(9, 75);
        QTest::newRow("IS2") << "IS2" << QPoint(214, 140);
        QTest::newRow("IS3") << "IS3" << QPoint(299, 113);
        QTest::newRow("IS4") << "IS4" << QPoint(271, 78);
        QTest::newRow("IS5") << "IS5" << QPoint(388, 142);
        QTest::newRow("IS6") << "IS6" << QPoint(423, 81);
        QTest::newRow("IS7") << "IS7" << QPoint(402, 4);
        QTest::newRow("IS8") << "IS8" << QPoint(521, 124);
        QTest::newRow("IS9") << "IS9" << QPoint(248, 109);
    }
    void schemePlacement()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, topLeft);
        TForm1 form;
        auto *w = control<QWidget>(form, "BenchGroup1")->findChild<QWidget *>(name);
        QVERIFY(w);
        QCOMPARE(w->pos(), topLeft);
        QCOMPARE(control<QWidget>(form, "PSh")->size(), QSize(559, 266));
    }

    // The controls of the pages at their places with their initial states.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::newRow("Image2") << "Image2" << "1_1" << QRect(0, 0, 733, 562) << "";
        QTest::newRow("dxfColorButton2") << "dxfColorButton2" << "1_1" << QRect(622, 514, 99, 40) << u("Далее...");
        QTest::newRow("Image1") << "Image1" << "1" << QRect(0, 0, 733, 562) << "";
        QTest::newRow("EFIO") << "EFIO" << "1" << QRect(150, 124, 381, 45) << u("Иванов И. И.");
        QTest::newRow("EShifr") << "EShifr" << "1" << QRect(320, 306, 153, 45) << "123456";
        QTest::newRow("dxfColorButton4") << "dxfColorButton4" << "1" << QRect(272, 432, 203, 63) << u("Регистрация");
        QTest::newRow("Image3") << "Image3" << "1_2" << QRect(0, 0, 733, 562) << "";
        QTest::newRow("WebBrowser1") << "WebBrowser1" << "1_2" << QRect(40, 118, 607, 363) << "";
        QTest::newRow("dxfColorButton3") << "dxfColorButton3" << "1_2" << QRect(680, 518, 53, 40) << u("Далее...");
        QTest::newRow("Image4") << "Image4" << "2" << QRect(0, 0, 733, 562) << "";
        QTest::newRow("ST2") << "ST2" << "2" << QRect(38, 92, 653, 77) << "";
        QTest::newRow("glStaticText1") << "glStaticText1" << "2" << QRect(58, 172, 634, 43) << "";
        QTest::newRow("glStaticText2") << "glStaticText2" << "2" << QRect(58, 218, 634, 43) << "";
        QTest::newRow("glStaticText3") << "glStaticText3" << "2" << QRect(57, 262, 634, 43) << "";
        QTest::newRow("glStaticText4") << "glStaticText4" << "2" << QRect(58, 310, 634, 43) << "";
        QTest::newRow("dxf1") << "dxf1" << "2" << QRect(34, 174, 21, 18) << "";
        QTest::newRow("dxf2") << "dxf2" << "2" << QRect(34, 218, 21, 18) << "";
        QTest::newRow("dxf3") << "dxf3" << "2" << QRect(34, 262, 21, 18) << "";
        QTest::newRow("dxf4") << "dxf4" << "2" << QRect(34, 308, 21, 18) << "";
        QTest::newRow("dxfTimer1") << "dxfTimer1" << "2" << QRect(310, 380, 125, 37) << "45";
        QTest::newRow("glSpeedButton1") << "glSpeedButton1" << "2" << QRect(56, 478, 267, 37) << "OK";
        QTest::newRow("dxfColorButton1") << "dxfColorButton1" << "2" << QRect(480, 500, 105, 37) << u("Закрыть");
        QTest::newRow("dxfOutlookBar1") << "dxfOutlookBar1" << "3" << QRect(0, 0, 565, 562) << "";
        QTest::newRow("BenchColumn1") << "BenchColumn1" << "3" << QRect(565, 0, 168, 425) << "";
        QTest::newRow("BitBtn2") << "BitBtn2" << "3" << QRect(570, 432, 109, 33) << u("Печать экрана");
        QTest::newRow("BitBtn1") << "BitBtn1" << "3" << QRect(642, 490, 81, 33) << u("Выход");
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, page);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        TForm1 form;
        auto *w = form.findChild<QWidget *>(name);
        QVERIFY(w);
        QCOMPARE(w->parentWidget(), control<toolkit::TNotebook>(form, "Nb1")->pageByCaption(page));
        QCOMPARE(w->geometry(), geometry);
        QString shown;
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            shown = edit->text();
        else if (auto *timer = qobject_cast<toolkit::TdxfTimer *>(w))
            shown = timer->text();
        else if (w->metaObject()->indexOfProperty("caption") >= 0 && !qobject_cast<toolkit::TglStaticText *>(w))
            shown = w->property("caption").toString();
        QCOMPARE(shown, text);
    }

    void initialStates()
    {
        TForm1 form;
        QCOMPARE(control<toolkit::TdxfColorButton>(form, "dxfColorButton2")->color(), QColor(Qt::white));
        QCOMPARE(control<toolkit::TdxfColorButton>(form, "dxfColorButton3")->color(), QColor(Qt::white));
        QCOMPARE(control<toolkit::TdxfColorButton>(form, "dxfColorButton4")->color(), QColor(0, 255, 255));
        QCOMPARE(control<toolkit::TdxfColorButton>(form, "dxfColorButton1")->color(), QColor(0, 255, 255));
        QVERIFY(control<toolkit::TImage>(form, "Image1")->stretch());
        QVERIFY(!control<toolkit::TImage>(form, "Image1")->picture().isNull() && !control<toolkit::TImage>(form, "Image2")->picture().isNull());
        QCOMPARE(control<QLineEdit>(form, "EFIO")->font().pixelSize(), 32);
        QVERIFY(control<QLineEdit>(form, "EFIO")->font().bold());
        QCOMPARE(control<QLineEdit>(form, "EShifr")->font().pixelSize(), 32);
        QVERIFY(control<QLineEdit>(form, "EShifr")->font().italic());
        QCOMPARE(control<toolkit::TdxfColorButton>(form, "dxfColorButton4")->font().pixelSize(), 19);
        QVERIFY(control<toolkit::TdxfColorButton>(form, "dxfColorButton4")->font().italic());
        QCOMPARE(control<toolkit::TglStaticText>(form, "ST1")->caption(), u("Вопрос №1"));
        QCOMPARE(control<toolkit::TglStaticText>(form, "ST1")->pos(), QPoint(34, 72));
        QVERIFY(control<toolkit::TglStaticText>(form, "ST1")->autoSize() && control<toolkit::TglStaticText>(form, "ST1")->font().bold());
        QCOMPARE(control<toolkit::TglStaticText>(form, "ST1")->size(), control<toolkit::TglStaticText>(form, "ST1")->sizeHint());
        QCOMPARE(control<toolkit::TglStaticText>(form, "ST1")->textColor(), QColor(0, 255, 0));
        QCOMPARE(control<toolkit::TglStaticText>(form, "ST2")->font().pixelSize(), 16);
        QVERIFY(control<toolkit::TglStaticText>(form, "ST2")->wordWrap() && control<toolkit::TglStaticText>(form, "ST2")->font().bold() && control<toolkit::TglStaticText>(form, "ST2")->font().italic());
        QCOMPARE(control<toolkit::TglStaticText>(form, "glStaticText3")->textColor(), QColor(0, 255, 255));
        QVERIFY(control<toolkit::TglStaticText>(form, "glStaticText3")->wordWrap());
        const QList<toolkit::TdxfCheckBox *> boxes = {control<toolkit::TdxfCheckBox>(form, "dxf1"), control<toolkit::TdxfCheckBox>(form, "dxf2"), control<toolkit::TdxfCheckBox>(form, "dxf3"), control<toolkit::TdxfCheckBox>(form, "dxf4")};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(boxes[i]->tag(), i + 1);
            QCOMPARE(boxes[i]->groupIndex(), 2);
            QCOMPARE(boxes[i]->checked(), i == 0);
        }
        QVERIFY(!control<toolkit::TdxfTimer>(form, "dxfTimer1")->running());
        QCOMPARE(control<toolkit::TglSpeedButton>(form, "glSpeedButton1")->font().pixelSize(), 32);
        QCOMPARE(control<toolkit::TglSpeedButton>(form, "glSpeedButton1")->textColor(), QColor(0, 255, 255));
        QCOMPARE(control<toolkit::TdxfOutlookGroup>(form, "OutlookGroup1")->caption(), u("Выполнение лабораторной работы"));
        QCOMPARE(control<toolkit::TdxfOutlookGroup>(form, "OutlookGroup2")->caption(), u("Методические указания"));
        QCOMPARE(control<toolkit::TBitBtn>(form, "BitBtn1")->kind(), toolkit::TBitBtn::bkClose);
        QCOMPARE(control<toolkit::TBitBtn>(form, "BitBtn2")->kind(), toolkit::TBitBtn::bkCustom);
        QVERIFY(!control<toolkit::TBitBtn>(form, "BitBtn2")->glyph().isNull() && !control<toolkit::TBitBtn>(form, "BitBtn1")->glyph().isNull());
        QVERIFY(!control<toolkit::TWebBrowser>(form, "WebBrowser1")->view()); // blank: no engine yet
    }

    // Every caption fits its control in the form's fonts: the oval buttons'
    // captions inside their ovals, the others inside their rectangles.
    void captionsFit()
    {
        TForm1 form;
        const auto ovals = form.findChildren<toolkit::TdxfColorButton *>();
        QCOMPARE(ovals.size(), 4);
        for (auto *b : ovals) {
            const QFontMetrics fm(b->font());
            const double w = fm.horizontalAdvance(b->caption()) + 4, h = fm.height();
            const double rx = (b->width() - 4) / 2.0, ry = (b->height() - 4) / 2.0;
            // The corners of the caption's box lie inside the ellipse.
            QVERIFY2((w / 2 / rx) * (w / 2 / rx) + (h / 2 / ry) * (h / 2 / ry) <= 1.0, qPrintable(b->objectName()));
        }
        for (auto *b : form.findChildren<toolkit::TBitBtn *>())
            QVERIFY2(b->sizeHint().width() <= b->width() && b->sizeHint().height() <= b->height(),
                     qPrintable(b->objectName()));
        // The flat button draws no frame but under the mouse: its caption's ink must fit.
        for (auto *b : form.findChildren<toolkit::TglSpeedButton *>()) {
            const QFontMetrics fm(b->font());
            QVERIFY2(fm.horizontalAdvance(b->caption()) + 4 <= b->width()
                         && fm.tightBoundingRect(b->caption()).height() + 4 <= b->height(),
                     qPrintable(b->objectName()));
        }
        for (auto *e : form.findChildren<QLineEdit *>()) {
            const QFontMetrics fm(e->font());
            QVERIFY2(fm.horizontalAdvance(e->text()) + 8 <= e->width() && fm.height() + 4 <= e->height(),
                     qPrintable(e->objectName()));
        }
        for (auto *header : control<toolkit::TdxfOutlookBar>(form, "dxfOutlookBar1")->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!header->objectName().endsWith(QLatin1String("_header")))
                continue;
            QFont bold = header->font();
            bold.setBold(true);
            QVERIFY(QFontMetrics(bold).horizontalAdvance(control<toolkit::TdxfOutlookGroup>(form, "OutlookGroup1")->caption()) + 8 <= header->width());
            QVERIFY(QFontMetrics(bold).height() <= header->height());
        }
    }

    // What is drawn of each caption, with the control focused as the user
    // reaches it: an oval button's caption clear of its rim and of the focus
    // ring drawn inside it; a box's caption whole (its last character drawn)
    // and clear of its focus frame and of the window's edge. The caption's
    // pixels are those that change when it is taken away.
    void captionsDrawnInside_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("name");
        QTest::newRow("title page: Далее...") << "1_1" << "dxfColorButton2";
        QTest::newRow("registration page: Регистрация") << "1" << "dxfColorButton4";
        QTest::newRow("theory page: Далее...") << "1_2" << "dxfColorButton3";
        QTest::newRow("test page: Закрыть") << "2" << "dxfColorButton1";
        for (int n = 1; n <= 6; ++n)
            QTest::addRow("bench: CB%d", n) << "3" << QStringLiteral("CB%1").arg(n);
        for (int n = 1; n <= 9; ++n)
            QTest::addRow("bench: ChS%d", n) << "3" << QStringLiteral("ChS%1").arg(n);
    }
    void captionsDrawnInside()
    {
        QFETCH(QString, page);
        QFETCH(QString, name);
        TForm1 form;
        control<toolkit::TNotebook>(form, "Nb1")->setActivePage(page);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QWidget *w = control(form, name.toLatin1().constData());
        w->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w->hasFocus());
        const QString caption = w->property("caption").toString();
        QVERIFY(!caption.isEmpty());
        const auto drawn = [&](const QString &text) {
            w->setProperty("caption", text);
            return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QImage with = drawn(caption);
        const QImage without = drawn(QString());
        QString shorter = caption;
        while (shorter.endsWith(QLatin1Char(' ')))
            shorter.chop(1);
        shorter.chop(1);
        const QImage lessItsLast = drawn(shorter);
        w->setProperty("caption", caption);
        QVERIFY2(with != lessItsLast, "the caption's last character is not drawn");

        const bool oval = qobject_cast<toolkit::TdxfColorButton *>(w) != nullptr;
        // The oval's rim as drawn, and the focus ring 3 pixels inside it with a
        // 1-pixel pen: a pixel's width of the face must show between the
        // ring's inner edge and the caption.
        const QRectF rim = QRectF(w->rect()).adjusted(1.5, 1.5, -2.5, -2.5);
        const qreal a = rim.width() / 2 - 4.5, b = rim.height() / 2 - 4.5;
        const auto insideTheRing = [&](qreal x, qreal y) {
            const qreal dx = (x - rim.center().x()) / a, dy = (y - rim.center().y()) / b;
            return dx * dx + dy * dy <= 1;
        };
        int inkPixels = 0;
        for (int y = 0; y < with.height(); ++y) {
            for (int x = 0; x < with.width(); ++x) {
                if (with.pixel(x, y) == without.pixel(x, y))
                    continue;
                ++inkPixels;
                const QString where = QStringLiteral("%1 at %2,%3 of %4x%5").arg(name).arg(x).arg(y).arg(w->width()).arg(w->height());
                if (oval)
                    QVERIFY2(insideTheRing(x, y) && insideTheRing(x + 1, y) && insideTheRing(x, y + 1)
                                 && insideTheRing(x + 1, y + 1),
                             qPrintable(where + QStringLiteral(" meets the focus ring")));
                else
                    QVERIFY2(x < w->width() - 2 && w->mapTo(&form, QPoint(x, y)).x() < form.width() - 2,
                             qPrintable(where + QStringLiteral(" reaches the edge")));
            }
        }
        QVERIFY(inkPixels > caption.size() * 4);
    }

    // Each page is drawn with its picture; the pictures are saved for a look.
    void pagesDrawn_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("instructions");
        QTest::addColumn<int>("colours");
        QTest::newRow("title") << "1_1" << false << 1000;
        QTest::newRow("registration") << "1" << false << 1000;
        QTest::newRow("theory") << "1_2" << false << 1000;
        QTest::newRow("test") << "2" << false << 1000;
        QTest::newRow("bench") << "3" << false << 50;
        QTest::newRow("bench, instructions open") << "3" << true << 50;
    }
    void pagesDrawn()
    {
        QFETCH(QString, page);
        QFETCH(bool, instructions);
        QFETCH(int, colours);
        TForm1 form;
        control<toolkit::TNotebook>(form, "Nb1")->setActivePage(page);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *bar = control<toolkit::TdxfOutlookBar>(form, "dxfOutlookBar1");
        auto *group2 = control<toolkit::TdxfOutlookGroup>(form, "OutlookGroup2");
        if (instructions) {
            QTest::mouseClick(bar->headerOf(group2), Qt::LeftButton);
            QVERIFY(control(form, "RichEdit1")->isVisible());
            QVERIFY(!control(form, "BenchGroup1")->isVisible());
        }
        const QImage image = form.grab().toImage();
        QVERIFY2(distinctColours(image) >= colours, qPrintable(QString::number(distinctColours(image))));
        const QString dir = qEnvironmentVariable("LAB_BINARY_DIR") + QStringLiteral("/screenshots");
        if (QDir().mkpath(dir))
            labtest::saveScreenshot(image, dir + QStringLiteral("/zentrav_page_%1%2.png")
                                               .arg(page, instructions ? QStringLiteral("_instructions") : QString()));
    }

    void pageMoves()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(control<toolkit::TdxfColorButton>(form, "dxfColorButton2"), Qt::LeftButton);
        QCOMPARE(control<toolkit::TNotebook>(form, "Nb1")->activePage(), QStringLiteral("1"));
        QVERIFY(control<QLineEdit>(form, "EFIO")->isVisible());

        control<toolkit::TNotebook>(form, "Nb1")->setActivePage(QStringLiteral("1_2")); // as a registration does
        QTest::mouseClick(control<toolkit::TdxfColorButton>(form, "dxfColorButton3"), Qt::LeftButton);
        QCOMPARE(control<toolkit::TNotebook>(form, "Nb1")->activePage(), QStringLiteral("2"));
        // Showing the test page does not start the countdown.
        QVERIFY(!control<toolkit::TdxfTimer>(form, "dxfTimer1")->running());
        QCOMPARE(control<toolkit::TdxfTimer>(form, "dxfTimer1")->text(), QStringLiteral("45"));
        QVERIFY(dialogs_->requests.isEmpty());
    }

    // Without its document the program opens on the title page with an empty
    // instructions box, after the error box, and can be used and left.
    void startWithoutInstructions_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("missing") << false;
        QTest::newRow("a folder of that name") << true;
    }
    void startWithoutInstructions()
    {
        QFETCH(bool, folder);
        QVERIFY(QFile::remove(folder_->file(QStringLiteral("1.rtf"))));
        if (folder)
            QVERIFY(QDir().mkdir(QStringLiteral("1.rtf")));
        std::unique_ptr<TForm1> form;
        QString pageAtTheBox;
        dialogs_->onDialog = [&](const toolkit::DialogRequest &) {
            pageAtTheBox = QStringLiteral("shown before the window");
        };
        form = std::make_unique<TForm1>();
        QCOMPARE(dialogs_->requests.size(), 1);
        QCOMPARE(dialogs_->requests[0].kind, toolkit::DialogKind::Error);
        QCOMPARE(dialogs_->requests[0].caption, QStringLiteral("zentrav_tst_form1"));
        QCOMPARE(dialogs_->requests[0].text,
                 QStringLiteral("Cannot open file %1/1.rtf.").arg(QString::fromStdString(records::currentFolder())));
        QCOMPARE(pageAtTheBox, QStringLiteral("shown before the window"));
        // Steps 2 to 4 of the set-up ran all the same.
        QCOMPARE(control<toolkit::TNotebook>(*form, "Nb1")->activePage(), QStringLiteral("1_1"));
        QCOMPARE(control<QWidget>(*form, "IS9")->pos(), QPoint(248, 109));
        QCOMPARE(control<toolkit::TStaticText>(*form, "STP2")->caption(), QString());
        QCOMPARE(control<toolkit::TRichEdit>(*form, "RichEdit1")->text(), QString());

        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTest::mouseClick(control<toolkit::TdxfColorButton>(*form, "dxfColorButton2"), Qt::LeftButton);
        QCOMPARE(control<toolkit::TNotebook>(*form, "Nb1")->activePage(), QStringLiteral("1"));
        // "Закрыть" leaves with no file open, without an error.
        control<toolkit::TNotebook>(*form, "Nb1")->setActivePage(QStringLiteral("2"));
        QTest::mouseClick(control<toolkit::TdxfColorButton>(*form, "dxfColorButton1"), Qt::LeftButton);
        QVERIFY(!form->isVisible());
        QCOMPARE(dialogs_->requests.size(), 1);
    }

    // "Выход" closes the window and so ends the event loop with exit code 0;
    // the journal, open since registration, keeps its bytes.
    void exitWritesNothing()
    {
        const records::TStudentRec a = student("Петров П. П.", "111111", 0x11);
        const records::TStudentRec b = student("Сидорова А. Б.", "222222", 0x22);
        const QByteArray journal = labtest::bytesOf(a) + labtest::bytesOf(b);
        QVERIFY(labtest::writeBytes(folder_->file(QStringLiteral("Students.DAT")), journal));
        TForm1 form;
        form.StudFile.bind(records::kStudentsFile);
        form.StudFile.openExisting(records::kStudentRecSize);
        form.StudFile.seek(1);
        form.StudRec = b;
        form.StudRec.Score.setText("8"); // in memory only: "Выход" must not write it
        form.StudRec.mark(1).setText("+");
        control<toolkit::TNotebook>(form, "Nb1")->setActivePage(QStringLiteral("3"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QTimer::singleShot(0, &form, [&] {
            QTest::mouseClick(control<toolkit::TBitBtn>(form, "BitBtn1"), Qt::LeftButton);
            if (form.isVisible())
                QCoreApplication::exit(1); // not closed: end the loop with a failure
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!form.isVisible());
        QVERIFY(dialogs_->requests.isEmpty());
        QCOMPARE(labtest::readBytes(folder_->file(QStringLiteral("Students.DAT"))), journal);
    }

    // "Закрыть" closes the open question file, writes the student's record
    // back at its place (as the journal holds it, with nothing of the test
    // pending), closes the journal and the window.
    void leaveTheTest_data()
    {
        QTest::addColumn<bool>("questionFile");
        QTest::addColumn<bool>("journal");
        QTest::newRow("question file and journal open") << true << true;
        QTest::newRow("only the journal open") << false << true;
        QTest::newRow("only the question file open") << true << false;
        QTest::newRow("nothing open") << false << false;
    }
    void leaveTheTest()
    {
        QFETCH(bool, questionFile);
        QFETCH(bool, journal);
        const records::TStudentRec a = student("Петров П. П.", "111111", 0x11);
        const records::TStudentRec b = student("Сидорова А. Б.", "222222", 0x22);
        const QByteArray before = labtest::bytesOf(a) + labtest::bytesOf(b);
        QVERIFY(labtest::writeBytes(folder_->file(QStringLiteral("Students.DAT")), before));
        QVERIFY(labtest::writeBytes(folder_->file(QStringLiteral("Qest1.txt")), QByteArray(1288 * 2, '\x07')));
        TForm1 form;
        if (questionFile) {
            form.QuestFile.bind(records::kQuestFile2);
            form.QuestFile.openExisting(records::kQuestionRecSize);
            form.QuestFile.seek(1);
        }
        form.StudRec = b;
        // Set in memory by no step of the test: the write-back leaves the
        // journal's score, and the buffer takes it, so the write shows there.
        form.StudRec.Score.setText("6");
        const records::TStudentRec held = form.StudRec;
        if (journal) {
            form.StudFile.bind(records::kStudentsFile);
            form.StudFile.openExisting(records::kStudentRecSize);
            form.StudFile.seek(1);
        }
        control<toolkit::TNotebook>(form, "Nb1")->setActivePage(QStringLiteral("2"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(control<toolkit::TdxfColorButton>(form, "dxfColorButton1"), Qt::LeftButton);

        QVERIFY(dialogs_->requests.isEmpty());
        QVERIFY(!form.isVisible());
        QVERIFY(!form.QuestFile.isOpen());
        QVERIFY(!form.StudFile.isOpen());
        QCOMPARE(labtest::readBytes(folder_->file(QStringLiteral("Students.DAT"))), before);
        QCOMPARE(labtest::bytesOf(form.StudRec), labtest::bytesOf(journal ? b : held));
    }

    void printScreenWithoutPrinter()
    {
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("a default printer is set up here; the printing test covers that path");
        TForm1 form;
        control<toolkit::TNotebook>(form, "Nb1")->setActivePage(QStringLiteral("3"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(control<toolkit::TBitBtn>(form, "BitBtn2"), Qt::LeftButton);
        QCOMPARE(dialogs_->texts(), QStringList{QStringLiteral("There is no default printer currently selected.")});
        QVERIFY(form.isVisible());
    }

private:
    std::unique_ptr<labtest::ScopedLabFolder> folder_;
    std::unique_ptr<labtest::DialogRecorder> dialogs_;
};

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
