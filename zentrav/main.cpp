// Zentrav: the student's program.
#include "form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    zentrav::TForm1 form;
    form.show();
    return app.exec();
}
