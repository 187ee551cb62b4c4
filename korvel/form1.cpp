// Korvel's start: the access check and the set-up of the main window; the
// window's keys, its anchors and its close.
#include "form1.h"

#include "ui_form1.h"

#include "accesscode.h"
#include "splashform.h"

#include "toolkit/formfonts.h"
#include "toolkit/guarded.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>

namespace korvel {
namespace {

// The window's designed client size; the journal's grid and buttons keep their
// distances to the right and bottom edges as the window is sized.
constexpr QSize kDesignedSize(768, 316);

} // namespace

TForm1::TForm1(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::TForm1>())
{
    ui_->setupUi(this);
    toolkit::applyFontPixelSizes(this);
    move(32, 112);

    for (QLabel *label : {ui_->Label1, ui_->Label2, ui_->Label4})
        label->adjustSize();
    const int itemHeight = ui_->Edit1->property("itemHeight").toInt();
    for (int i = 0; i < ui_->Edit1->count(); ++i)
        ui_->Edit1->item(i)->setSizeHint(QSize(0, itemHeight));
    ui_->BBOpenF->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ui_->BBCloseF->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    ui_->btnNew->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    ui_->btnInsert->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    ui_->btnUpdate->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ui_->btnDelete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    ui_->btnFirst->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    ui_->btnPrev->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    ui_->btnNext->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    ui_->btnLast->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    ui_->btnNew1->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    ui_->btnUpdate1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ui_->btnDelete1->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));

    connectEvents();
}

TForm1::~TForm1() = default;

void TForm1::connectEvents()
{
    ui_->BBOpenF->OnClick = [this] { BBOpenFClick(); };
    ui_->BBCloseF->OnClick = [this] { BBCloseFClick(); };
    ui_->btnFirst->OnClick = [this] { btnFirstClick(); };
    ui_->btnPrev->OnClick = [this] { btnPrevClick(); };
    ui_->btnNext->OnClick = [this] { btnNextClick(); };
    ui_->btnLast->OnClick = [this] { btnLastClick(); };
    ui_->btnNew->OnClick = [this] { btnNewClick(); };
    ui_->btnUpdate->OnClick = [this] { btnUpdateClick(); };
    ui_->btnInsert->OnClick = [this] { btnInsertClick(); };
    ui_->btnDelete->OnClick = [this] { btnDeleteClick(); };
    ui_->btnNew1->OnClick = [this] { btnNew1Click(); };
    ui_->btnUpdate1->OnClick = [this] { btnUpdate1Click(); };
    ui_->btnDelete1->OnClick = [this] { btnDelete1Click(); };
    ui_->Button1->OnClick = [this] { Button1Click(); };
    ui_->PC1->OnChange = [this] { PC1Change(); };
}

bool TForm1::FormCreate()
{
    if (!AccessCheck())
        return false;
    SetUp();
    return true;
}

bool TForm1::AccessCheck()
{
    const AccessCode code = AccessCode::fromSettings();
    auto SplashForm = std::make_unique<TSplashForm>();
    // A damaged setting refuses every code; the window says what to mend.
    if (code.isDamaged())
        SplashForm->showDamage(code.damage());
    SplashForm->show();
    SplashForm->activateWindow();
    QLineEdit *edit = SplashForm->edit();

    // The test first; then one pass over the pending events, waiting for the
    // next one when there is none, so the wait costs no processor time; the
    // close of the window ends the wait as well.
    for (;;) {
        if (code.matches(edit->text()))
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (!SplashForm->isVisible())
            break;
    }
    // The close and the last key may have come in one pass: the text decides.
    if (!code.matches(edit->text()))
        return false;
    // A code written in the clear, or hashed at an older cost, is stored as our
    // hash now; when that cannot be written the setting stays as it was.
    code.renewAfterMatch(edit->text());
    SplashForm.reset();
    return true;
}

void TForm1::SetUp()
{
    static const char *const kHeaders[12] = {"№ п/п", "Шифр", "Ф.И.О. студента", "отв", "Тестирование", "зад.1",
                                             "зад.2", "зад.3", "зад.4", "зад.5", "зад.6", "Вып. л.р."};
    for (int c = 0; c < 12; ++c)
        ui_->SG1->setCell(c, 0, QString::fromUtf8(kHeaders[c]));
    ui_->Edit1->setCurrentRow(0);
    SetQuestionView(false);
    ui_->PC1->setActivePageIndex(0);
    QuestFileOpen = false;
}

void TForm1::FormClose()
{
    if (QuestFileOpen) {
        QuestFile.close();
        // A later close of the window must not fail on the file closed here
        // when the journal's close below fails and the window stays open.
        QuestFileOpen = false;
    }
    if (ui_->PC1->activePageIndex() == 1)
        StudFile.close();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    bool closed = false;
    toolkit::guarded([&] {
        FormClose();
        closed = true;
    });
    if (closed)
        event->accept();
    else
        event->ignore();
}

// Enter presses the default button BBOpenF and Esc the cancel button BBCloseF
// while they are shown; a focused button takes Enter itself (autoDefault).
void TForm1::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier && ui_->BBOpenF->isVisible() && ui_->BBOpenF->isEnabled()) {
        ui_->BBOpenF->click();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && ui_->BBCloseF->isVisible()
        && ui_->BBCloseF->isEnabled()) {
        ui_->BBCloseF->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ui_->PC1->setGeometry(rect());
    const int dw = width() - kDesignedSize.width();
    const int dh = height() - kDesignedSize.height();
    ui_->SG1->setGeometry(2, 6, 727 + dw, 265 + dh);
    ui_->btnNew1->move(6 + dw, 278 + dh);
    ui_->btnUpdate1->move(136 + dw, 278 + dh);
    ui_->btnDelete1->move(262 + dw, 278 + dh);
    ui_->Button1->move(608 + dw, 276 + dh);
}

} // namespace korvel
