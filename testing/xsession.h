// A private X server (Xvfb) with no window manager, and what a user does on
// it from outside the programs: the mouse and the keys through xdotool, the
// close of a window as a window manager asks for it (WM_DELETE_WINDOW), and
// the screen as the user sees it.
//
// Windows are found by their titles (regular expressions, matched whole as
// written) among the mapped windows. Every wait here is on a
// condition, polled in a bounded loop; a wait that runs out returns false.
// The real-window tests of every folder and the system test share it.
#pragma once

#include "wait.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

struct _XDisplay;

namespace labtest {

// Distinct colours of an image: a blank or half-drawn screen has few.
int distinctColours(const QImage &image);

// The share (0..1) of pixels of exactly the colour `rgb`.
double colourShare(const QImage &image, QRgb rgb);

// The share (0..1) of pixels that differ between two images of one size.
double changedShare(const QImage &a, const QImage &b);

// Whether the screen stands still, from one grab after another: the same
// picture in kGrabs grabs in a row that span at least kSpanMs. A page that the
// engine is still drawing changes within such a span; two or three grabs some
// milliseconds apart can fall between two of its frames.
class Stillness {
public:
    static constexpr int kGrabs = 10;
    static constexpr int kSpanMs = 1000;
    // Takes the next grab; true while it and the grabs before it stand still.
    bool add(const QImage &grab);
    const QImage &last() const { return last_; }

private:
    QImage last_;
    int alike_ = 0;
    QElapsedTimer since_;
};

class XSession {
public:
    XSession();
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // Starts Xvfb on a display the server picks itself among the free ones,
    // `screen` at 24 bits, and gives its keyboard a Cyrillic group beside
    // the Latin one, so that typed Russian text needs no remapping of keys.
    bool start(QString *error, QSize screen = QSize(1280, 1024));
    QString display() const { return display_; }
    // The environment of a program on this display, with the xcb platform
    // and a home of the session's own (HOME, the XDG folders): what a program
    // or its browser engine keeps there is not shared with another test run.
    QProcessEnvironment environment() const;
    // Starts `program` in `folder` on this display with the programs' start-up
    // mark kept on the screen (LAB_STARTUP_MARK=stay), and waits until it says
    // that its window is painted; false when it did not start or never said so.
    // What it wrote to its standard error so far is added to `err`.
    bool startShown(QProcess &process, const QString &program, const QString &folder,
                    QByteArray *err = nullptr) const;

    // An X client (xdotool, xprop, xwininfo ...) run to its end on this
    // display; its standard output, trimmed.
    QString tool(const QString &program, const QStringList &args) const;
    // xdotool with these arguments; its standard output, trimmed.
    QString xdo(const QStringList &args) const;
    // The visible windows of one process.
    QList<unsigned long> windowsOf(qint64 pid) const;
    // A window's title (_NET_WM_NAME, UTF-8).
    QString title(unsigned long window) const;

    // Visible windows whose title matches `titleRegex`, topmost last.
    QList<unsigned long> windows(const QString &titleRegex) const;
    // Waits for exactly one such window; 0 when none came.
    unsigned long waitForWindow(const QString &titleRegex, int timeoutMs = kWaitMs) const;
    bool waitForNoWindow(const QString &titleRegex, int timeoutMs = kWaitMs) const;
    // The window's client area on the screen (xdotool getwindowgeometry).
    QRect geometry(unsigned long window) const;

    // A click of the left button at a point of the screen.
    void click(QPoint at) const;
    void doubleClick(QPoint at) const;
    // Keys by their X names ("Return", "ctrl+a", "Right"), each pressed and released.
    void keys(const QStringList &names) const;
    void key(const QString &name, int times = 1) const;
    // Text typed key by key into the window that has the focus; a tab
    // character is the Tab key.
    void type(const QString &text) const;
    // Gives a window the input focus, as a click on it would.
    void focus(unsigned long window) const;
    // Whether the input focus is on this window or inside it: where typed
    // keys go. A program gives its new window the focus once it has seen the
    // window mapped, which may be after the window is listed as visible.
    bool hasFocus(unsigned long window) const;
    // Asks a window to close, as a window manager does for its close box.
    bool requestClose(unsigned long window) const;
    // Resizes a window as the user does by dragging its frame.
    void resize(unsigned long window, QSize size) const;

    // The screen, or a part of it, as it is shown now.
    QImage grab(const QRect &area = QRect()) const;

private:
    // The mapped top-level windows, bottom to top.
    QList<unsigned long> mappedWindows() const;

    QProcess xvfb_;
    QTemporaryDir home_;
    QString display_;
    _XDisplay *x_ = nullptr;
};

// The titles of the windows mapped on a session's display while it lives, in
// the order they were mapped. It watches on a connection of its own, from a
// thread of its own, so that a window shown only for a moment, while the test
// waits for a process, is seen too.
class MapWatch {
public:
    explicit MapWatch(const XSession &session);
    ~MapWatch();
    MapWatch(const MapWatch &) = delete;
    MapWatch &operator=(const MapWatch &) = delete;

    bool watching() const { return x_ != nullptr; }
    QStringList titles() const;

private:
    void run();

    _XDisplay *x_ = nullptr;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    QStringList titles_;
    std::thread thread_;
};

} // namespace labtest
