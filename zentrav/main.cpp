// Zentrav: the student's program. The program sets no application name of its
// own: its message boxes carry the executable's name as caption.
//
// With LAB_STARTUP_MARK set, the program writes "shown" to stderr once the
// window has been painted for the first time (the start-up benchmark and the
// real-window tests wait for it); with the value "1" it then ends.
#include "form1.h"

#include "records/saferewrite.h"
#include "toolkit/webbrowser.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

class StartupMark : public QObject {
public:
    explicit StartupMark(bool quit) : quit_(quit) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            // After this paint has been flushed to the screen.
            QTimer::singleShot(0, qApp, [quit = quit_] {
                std::fputs("shown\n", stderr);
                std::fflush(stderr);
                if (quit)
                    QCoreApplication::exit(0); // quit() would ask the window, which refuses
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool quit_;
    bool done_ = false;
};

} // namespace

int main(int argc, char *argv[])
{
    records::ignoreFileSizeSignal();
    toolkit::prepareBrowserEngine();
    QApplication app(argc, argv);
    zentrav::TForm1 form;
    const QByteArray mark = qgetenv("LAB_STARTUP_MARK");
    StartupMark startupMark(mark == "1");
    if (!mark.isEmpty())
        form.installEventFilter(&startupMark);
    form.show();
    return app.exec();
}
