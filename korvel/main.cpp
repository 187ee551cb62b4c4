// Korvel: the teacher's program.
//   korvel                     the password window, then the main window
//   korvel --set-access-code   changes the user's access code (the current code
//                              first, then the new one twice, on the terminal)
//   korvel --set-access-code --system
//                              the same for the system-wide setting (as root)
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
    if (argc >= 2 && std::strcmp(argv[1], "--set-access-code") == 0) {
        const bool system = argc == 3 && std::strcmp(argv[2], "--system") == 0;
        if (argc > 3 || (argc == 3 && !system)) {
            std::fputs("usage: korvel --set-access-code [--system]\n", stderr);
            return 2;
        }
        QCoreApplication app(argc, argv);
        return korvel::setAccessCodeFromTerminal(
            stdin, stderr, system ? korvel::AccessCode::Scope::System : korvel::AccessCode::Scope::User);
    }
    QApplication app(argc, argv);
    korvel::TForm1 form;
    // Without the code the program ends here: nothing shown, no file touched.
    if (!form.FormCreate())
        return 0;
    form.show();
    return app.exec();
}
