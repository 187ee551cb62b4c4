// Modal message boxes: the plain box, the information box, the default error
// box and the Yes/No confirmation, all with the program's title as caption.
//
// Production shows a real QMessageBox. Tests install a responder that receives
// each request (kind, caption, text, buttons) and answers it; no window opens.
#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace toolkit {

enum class DialogKind { Plain, Information, Error, Confirmation };
enum class DialogButton { Ok, Yes, No, Cancel };

struct DialogRequest {
    DialogKind kind;
    QString caption;
    QString text;
    QList<DialogButton> buttons;
};

using DialogResponder = std::function<DialogButton(const DialogRequest &)>;

// Replaces the responder; an empty one restores the real boxes. Returns the old one.
DialogResponder setDialogResponder(DialogResponder responder);

// The executable's name without folder and extension, its first character
// unchanged and the rest in lower case.
QString applicationTitle();

// The text of the default error box: a full stop is appended when the last
// character sorts after the full stop.
QString errorBoxText(const QString &text);

void showMessage(const QString &text);     // plain box, OK
void showInformation(const QString &text); // information icon, OK
void showErrorBox(const QString &text);    // error icon, OK; errorBoxText applied
// "Confirm", question icon, "&Yes" (the default) and "&No": Enter gives Yes,
// Esc gives No, closing the box gives Cancel.
DialogButton confirm(const QString &text);

} // namespace toolkit
