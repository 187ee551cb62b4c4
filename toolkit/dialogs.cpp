#include "dialogs.h"

#include "formfonts.h"
#include "guarded.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace toolkit {
namespace {

DialogResponder &responder()
{
    static DialogResponder r;
    return r;
}

// A confirmation box that tells a close by the window frame from the answer No.
class ConfirmationBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool closedByFrame = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        closedByFrame = true;
        QDialog::closeEvent(event);
    }
};

// A box is a window of its own: it inherits no font from the forms.
void useFormFontFamily(QMessageBox &box)
{
    const QString family = formFontFamily();
    if (family.isEmpty())
        return;
    QFont font = box.font();
    font.setFamily(family);
    box.setFont(font);
}

// The window a box stands over (Qt centres a box on its parent): the active
// one, or a box that is up. Between the close of one box and the activation of
// the window below it (which the window manager gives back later, or without
// one never) no window is active: the box then belongs to the one window of
// the program that is shown, not to the middle of the screen.
QWidget *boxOwner()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    QWidget *shown = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (!w->isVisible() || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen
            || qobject_cast<QMessageBox *>(w))
            continue;
        if (shown)
            return nullptr; // two windows: which one the box is about is not known
        shown = w;
    }
    return shown;
}

DialogButton ask(const DialogRequest &request)
{
    // The box's loop delivers events of its own (a timer's): each is a run of its own.
    const ModalLevel level;
    if (responder())
        return responder()(request);

    if (request.kind == DialogKind::Confirmation) {
        ConfirmationBox box(QMessageBox::Question, request.caption, request.text, QMessageBox::NoButton,
                            boxOwner());
        QPushButton *yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        useFormFontFamily(box);
        box.exec();
        if (box.closedByFrame)
            return DialogButton::Cancel;
        return box.clickedButton() == yes ? DialogButton::Yes
             : box.clickedButton() == no  ? DialogButton::No
                                          : DialogButton::Cancel;
    }

    const QMessageBox::Icon icon = request.kind == DialogKind::Information ? QMessageBox::Information
                                 : request.kind == DialogKind::Error       ? QMessageBox::Critical
                                                                           : QMessageBox::NoIcon;
    QMessageBox box(icon, request.caption, request.text, QMessageBox::Ok, boxOwner());
    useFormFontFamily(box);
    box.exec();
    return DialogButton::Ok;
}

} // namespace

DialogResponder setDialogResponder(DialogResponder r)
{
    DialogResponder old = std::move(responder());
    responder() = std::move(r);
    return old;
}

QString applicationTitle()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

QString errorBoxText(const QString &text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void showMessage(const QString &text)
{
    ask({DialogKind::Plain, applicationTitle(), text, {DialogButton::Ok}});
}

void showInformation(const QString &text)
{
    ask({DialogKind::Information, applicationTitle(), text, {DialogButton::Ok}});
}

void showErrorBox(const QString &text)
{
    ask({DialogKind::Error, applicationTitle(), errorBoxText(text), {DialogButton::Ok}});
}

DialogButton confirm(const QString &text)
{
    return ask({DialogKind::Confirmation, QStringLiteral("Confirm"), text, {DialogButton::Yes, DialogButton::No}});
}

} // namespace toolkit
