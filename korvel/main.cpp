// Korvel: the teacher's program.
//   korvel                     the password window, then the main window
//   korvel --set-access-code   changes the access code (asked twice on the terminal)
#include "accesscode.h"
#include "form1.h"
#include "records/saferewrite.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    records::ignoreFileSizeSignal();
    if (argc == 2 && std::strcmp(argv[1], "--set-access-code") == 0) {
        QCoreApplication app(argc, argv);
        return korvel::setAccessCodeFromTerminal(stdin, stderr);
    }
    QApplication app(argc, argv);
    korvel::TForm1 form;
    // Without the code the program ends here: nothing shown, no file touched.
    if (!form.FormCreate())
        return 0;
    form.show();
    return app.exec();
}
