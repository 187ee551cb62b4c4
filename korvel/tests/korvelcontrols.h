// Korvel's form controls as the tests and benchmarks reach them: by their
// object names in form1.ui and splashform.ui, found in the live window, so that
// nothing outside korvel_core depends on the code generated from the forms.
// The members carry the controls' own names, so `ui->PC1` reads as in the form.
#pragma once

#include "toolkit/pagecontrol.h"
#include "toolkit/spinedit.h"
#include "toolkit/stringgrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace korveltest {

// The child of `form` named `name`; a missing control or one of another class
// ends the run at once, naming it, rather than failing later on a null pointer.
template <typename T>
T *control(const QWidget &form, const char *name)
{
    T *w = form.findChild<T *>(QString::fromLatin1(name));
    if (!w) {
        std::fprintf(stderr, "%s has no control %s of the expected class\n",
                     qPrintable(form.objectName()), name);
        std::abort();
    }
    return w;
}

// The controls of Korvel's main window (form1.ui) that tests work with.
struct Form1Controls {
    explicit Form1Controls(const QWidget &form)
        : PC1(control<toolkit::TPageControl>(form, "PC1")), TS1(control<QWidget>(form, "TS1")),
          SG1(control<toolkit::TStringGrid>(form, "SG1")), Edit1(control<QListWidget>(form, "Edit1")),
          EQ(control<QLineEdit>(form, "EQ")), EA1(control<QLineEdit>(form, "EA1")),
          EA2(control<QLineEdit>(form, "EA2")), EA3(control<QLineEdit>(form, "EA3")),
          EA4(control<QLineEdit>(form, "EA4")), Label5(control<QLabel>(form, "Label5")),
          SpinEdit1(control<toolkit::TSpinEdit>(form, "SpinEdit1")),
          SpinEdit2(control<toolkit::TSpinEdit>(form, "SpinEdit2")),
          BBOpenF(control<QPushButton>(form, "BBOpenF")), BBCloseF(control<QPushButton>(form, "BBCloseF")),
          btnFirst(control<QPushButton>(form, "btnFirst")), btnPrev(control<QPushButton>(form, "btnPrev")),
          btnNext(control<QPushButton>(form, "btnNext")), btnLast(control<QPushButton>(form, "btnLast")),
          btnNew(control<QPushButton>(form, "btnNew")), btnInsert(control<QPushButton>(form, "btnInsert")),
          btnUpdate(control<QPushButton>(form, "btnUpdate")), btnDelete(control<QPushButton>(form, "btnDelete")),
          btnNew1(control<QPushButton>(form, "btnNew1")), btnUpdate1(control<QPushButton>(form, "btnUpdate1")),
          btnDelete1(control<QPushButton>(form, "btnDelete1")), Button1(control<QPushButton>(form, "Button1"))
    {
    }

    toolkit::TPageControl *PC1;
    QWidget *TS1;
    toolkit::TStringGrid *SG1;
    QListWidget *Edit1;
    QLineEdit *EQ, *EA1, *EA2, *EA3, *EA4;
    QLabel *Label5;
    toolkit::TSpinEdit *SpinEdit1, *SpinEdit2;
    QPushButton *BBOpenF, *BBCloseF;
    QPushButton *btnFirst, *btnPrev, *btnNext, *btnLast;
    QPushButton *btnNew, *btnInsert, *btnUpdate, *btnDelete;
    QPushButton *btnNew1, *btnUpdate1, *btnDelete1, *Button1;
};

// The controls of the password window (splashform.ui).
struct SplashControls {
    explicit SplashControls(const QWidget &form)
        : Label1(control<QLabel>(form, "Label1")), Edit1(control<QLineEdit>(form, "Edit1"))
    {
    }

    QLabel *Label1;
    QLineEdit *Edit1;
};

} // namespace korveltest
