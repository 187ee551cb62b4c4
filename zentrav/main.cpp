// Zentrav: the student's program. The program sets no application name of its
// own: its message boxes carry the executable's name as caption.
//
// Once the window has been painted for the first time and the program is idle,
// the browser engine of the theory page is started in the background, so that
// the theory page after registration is drawn at once; the start itself does
// not wait for the engine.
//
// With LAB_STARTUP_MARK set, the program writes "shown" to stderr once the
// window has been painted for the first time (the start-up benchmark and the
// real-window tests wait for it), "engine ready" once the engine runs, and
// "theory page loaded" (or "theory page failed") each time the theory page has
// finished loading; with the value "1" it ends after "shown".
#include "form1.h"

#include "records/saferewrite.h"
#include "toolkit/webbrowser.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

// How long the program is left alone after its first paint before the engine
// starts: the first frames and the first input of the title page go first.
constexpr int kEngineStartDelayMs = 300;

void mark(const char *text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
}

class FirstPaint : public QObject {
public:
    FirstPaint(zentrav::TForm1 &form, const QByteArray &markMode) : form_(form), mark_(markMode) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            // After this paint has been flushed to the screen.
            QTimer::singleShot(0, qApp, [this] {
                if (!mark_.isEmpty())
                    mark("shown\n");
                if (mark_ == "1") {
                    QCoreApplication::exit(0); // quit() would ask the window, which refuses
                    return;
                }
                QTimer::singleShot(kEngineStartDelayMs, &form_, [this] {
                    form_.PrepareTheoryPage([quiet = mark_.isEmpty()] {
                        if (!quiet)
                            mark("engine ready\n");
                    });
                });
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    zentrav::TForm1 &form_;
    QByteArray mark_;
    bool done_ = false;
};

} // namespace

int main(int argc, char *argv[])
{
    records::ignoreFileSizeSignal();
    toolkit::prepareBrowserEngine();
    QApplication app(argc, argv);
    zentrav::TForm1 form;
    const QByteArray markMode = qgetenv("LAB_STARTUP_MARK");
    FirstPaint firstPaint(form, markMode);
    if (!markMode.isEmpty())
        form.WatchTheoryPage([](bool ok) { mark(ok ? "theory page loaded\n" : "theory page failed\n"); });
    form.installEventFilter(&firstPaint);
    form.show();
    return app.exec();
}
