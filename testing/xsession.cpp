/*
 * Starts a private Xvfb server on a display number of its own, opens one Xlib connection to it,
 * and from there starts programs, finds their mapped windows, sends them input and grabs the
 * screen as QImage pictures. XSession::start must succeed before any other member is used: window
 * lists, titles, the focus test, the close request and the grab all go through the connection x_,
 * and every program or tool it starts gets DISPLAY and a private home from environment(). Pointer,
 * keys and window geometry go through xdotool processes; windows and titles are read with Xlib
 * directly. MapWatch opens a second connection and, on a thread of its own, records the title of
 * each window mapped while it lives. The free functions measure grabbed pictures by colour.
 */
#include "xsession.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <set>

#include <poll.h>

// Xlib last: its macros (Bool, Status, None ...) would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace labtest {

namespace {

// A window may go between the moment it is listed and the moment it is asked
// about: such a request fails, and the test carries on with what it has.
int ignoreXErrors(_XDisplay *, XErrorEvent *)
{
    // Returning 0 lets the program carry on after a failed request, where Xlib's default handler
    // would end it; the failed call then reports failure or leaves its output empty.
    return 0;
}

// The title as getwindowname reads it (_NET_WM_NAME, UTF-8), else WM_NAME.
QString titleOf(Display *d, Window w)
{
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    QString title;
    // Asks for up to 1024 four-byte units of a UTF8_STRING property, so a longer title is cut;
    // count is taken as the number of UTF-8 bytes read.
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success
        && data) {
        title = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
        XFree(data);
    }
    // WM_NAME is read only when _NET_WM_NAME is missing or empty, and is decoded in the local
    // character set.
    if (title.isEmpty()) {
        char *name = nullptr;
        if (XFetchName(d, w, &name) && name) {
            title = QString::fromLocal8Bit(name);
            XFree(name);
        }
    }
    return title;
}

} // namespace

// Converting to RGB32 makes each pixel one QRgb with full alpha, so equal colours compare equal; a
// picture of only black and white gives 2, a null picture 0.
int distinctColours(const QImage &image)
{
    std::set<QRgb> colours;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        colours.insert(line, line + img.width());
    }
    return int(colours.size());
}

// Only the RGB bits are compared, so rgb may carry any alpha; 50 matching pixels of a 10x10
// picture give 0.5. The null check keeps the division off zero.
double colourShare(const QImage &image, QRgb rgb)
{
    if (image.isNull())
        return 0.0;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    qint64 n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            n += (line[x] & 0xFFFFFF) == (rgb & 0xFFFFFF);
    }
    return double(n) / (double(img.width()) * img.height());
}

// Pictures of different size, or a null first picture, count as wholly changed (1.0); two 4x4
// pictures differing in 2 pixels give 0.125.
double changedShare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    qint64 changed = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            changed += (p[col] & 0xFFFFFF) != (q[col] & 0xFFFFFF);
    }
    return double(changed) / (double(x.width()) * x.height());
}

// A grab unlike the last one restarts both the count (at 1) and the timer, so stillness needs
// kGrabs equal grabs in a row and kSpanMs since the picture last changed. A null grab never
// counts: it always takes the restart branch and fails the final check.
bool Stillness::add(const QImage &grab)
{
    if (!last_.isNull() && grab == last_) {
        ++alike_;
    } else {
        last_ = grab;
        alike_ = 1;
        since_.start();
    }
    return !grab.isNull() && alike_ >= kGrabs && since_.elapsed() >= kSpanMs;
}

XSession::XSession() = default;

// The connection is closed before Xvfb stops; Xvfb gets kWaitMs to end on SIGTERM, then is killed
// and waited for without limit, so no server outlives the object.
XSession::~XSession()
{
    if (x_)
        XCloseDisplay(x_);
    if (xvfb_.state() != QProcess::NotRunning) {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(kWaitMs))
            xvfb_.kill();
        xvfb_.waitForFinished(-1);
    }
}

// The runtime folder must exist with owner-only rights before anything runs, since environment()
// hands it out as XDG_RUNTIME_DIR.
bool XSession::start(QString *error, QSize screen)
{
    const QString runtime = home_.filePath(QStringLiteral("runtime"));
    if (!home_.isValid() || !QDir().mkpath(runtime)
        || !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        *error = QStringLiteral("no home for the X session: ") + home_.errorString();
        return false;
    }
    // -displayfd: the server takes the first free display number and writes it
    // once it accepts clients, so two test runs never meet on one display.
    xvfb_.setProcessChannelMode(QProcess::SeparateChannels);
    xvfb_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                         QStringLiteral("0"),
                                         QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                                         QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!xvfb_.waitForStarted(kWaitMs)) {
        *error = QStringLiteral("Xvfb did not start: ") + xvfb_.errorString();
        return false;
    }
    // With -displayfd 1 the number arrives on Xvfb's standard output; Xvfb ending without a line
    // fails the start, with its error output as the reason.
    if (!waitUntil([this] { return xvfb_.canReadLine() || xvfb_.state() == QProcess::NotRunning; })
        || !xvfb_.canReadLine()) {
        *error = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(xvfb_.readAllStandardError());
        return false;
    }
    // A line "3" becomes the display name ":3".
    display_ = QLatin1Char(':') + QString::fromLatin1(xvfb_.readLine().trimmed());
    // XInitThreads must come before the first connection is opened; the error handler is set for
    // the whole process, MapWatch's connection included.
    XInitThreads(); // a MapWatch reads the display from a thread of its own
    XSetErrorHandler(ignoreXErrors);
    x_ = XOpenDisplay(display_.toLatin1().constData());
    if (!x_) {
        *error = QStringLiteral("cannot open the display ") + display_;
        return false;
    }
    // Sets the keyboard layouts us and ru on the new display before any program starts; any
    // failure ends the start.
    QProcess setxkbmap;
    setxkbmap.setProcessEnvironment(environment());
    setxkbmap.start(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us,ru")});
    if (!setxkbmap.waitForFinished(kWaitMs) || setxkbmap.exitCode() != 0) {
        *error = QStringLiteral("setxkbmap failed: ") + QString::fromLocal8Bit(setxkbmap.readAllStandardError());
        return false;
    }
    return true;
}

// WAYLAND_DISPLAY is removed and xcb forced so a Qt program uses this display; HOME and the XDG
// folders point into the temporary home, so settings, caches and data of the programs stay apart
// from the user's.
QProcessEnvironment XSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("HOME"), home_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("runtime")));
    return env;
}

// The program is told by LAB_STARTUP_MARK to print "shown" on its error output; the wait ends on
// that line or on the program's end, and true comes only when the line was seen. All error output
// read is appended to *err when it is given.
bool XSession::startShown(QProcess &process, const QString &program, const QString &folder, QByteArray *err) const
{
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("LAB_STARTUP_MARK"), QStringLiteral("stay"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(program, {});
    if (!process.waitForStarted(kWaitMs))
        return false;
    QByteArray seen;
    const bool shown = waitUntil([&] {
        seen += process.readAllStandardError();
        return seen.contains("shown\n") || process.state() == QProcess::NotRunning;
    }) && seen.contains("shown\n");
    if (err)
        *err += seen;
    return shown;
}

// The exit code is not checked: a tool that fails or is missing gives an empty or partial text.
QString XSession::tool(const QString &program, const QStringList &args) const
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program, args);
    p.waitForFinished(kWaitMs);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString XSession::xdo(const QStringList &args) const
{
    return tool(QStringLiteral("xdotool"), args);
}

QList<unsigned long> XSession::mappedWindows() const
{
    // With no window manager the programs' windows are the root's children,
    // listed bottom to top. Asked here rather than by a tool that gives up
    // on the first window that goes while it looks (a program makes and drops
    // hidden windows as it starts its browser engine): such a window is
    // skipped, its error ignored.
    QList<unsigned long> ids;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // With no window manager the top windows are the root's children; a failed query yields an
    // empty list.
    if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count))
        return ids;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // IsViewable means mapped with all ancestors mapped; a window gone meanwhile fails this
        // call, the ignored error included, and is skipped.
        if (XGetWindowAttributes(x_, children[i], &attributes) && attributes.map_state == IsViewable)
            ids << children[i];
    }
    if (children)
        XFree(children);
    return ids;
}

QList<unsigned long> XSession::windowsOf(qint64 pid) const
{
    const Atom pidAtom = XInternAtom(x_, "_NET_WM_PID", False);
    QList<unsigned long> ids;
    for (const unsigned long id : mappedWindows()) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(x_, id, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
                == Success
            && data) {
            // Xlib hands 32-bit property items over as longs in memory, hence the read as unsigned
            // long; a property of another shape is not matched.
            if (format == 32 && count == 1 && qint64(*reinterpret_cast<unsigned long *>(data)) == pid)
                ids << id;
            XFree(data);
        }
    }
    return ids;
}

QString XSession::title(unsigned long window) const
{
    return titleOf(x_, window);
}

QList<unsigned long> XSession::windows(const QString &titleRegex) const
{
    // The title as getwindowname reads it (_NET_WM_NAME, UTF-8): the older
    // WM_NAME is written in the program's character set, which is not UTF-8
    // when its regional settings are not installed on the machine.
    const QRegularExpression title(titleRegex);
    QList<unsigned long> ids;
    for (const unsigned long id : mappedWindows())
        if (title.match(titleOf(x_, id)).hasMatch())
            ids << id;
    return ids;
}

// Only exactly one matching window ends the wait; two matches keep it waiting, and a timeout
// returns 0.
unsigned long XSession::waitForWindow(const QString &titleRegex, int timeoutMs) const
{
    unsigned long id = 0;
    waitUntil(
        [&] {
            const auto found = windows(titleRegex);
            id = found.size() == 1 ? found.front() : 0;
            return id != 0;
        },
        timeoutMs);
    return id;
}

bool XSession::waitForNoWindow(const QString &titleRegex, int timeoutMs) const
{
    return waitUntil([&] { return windows(titleRegex).isEmpty(); }, timeoutMs);
}

// An output such as "Position: 10,20 (screen: 0)" followed by "Geometry: 300x200" gives QRect(10,
// 20, 300, 200); output that does not match, as from a failed tool, gives an empty QRect.
QRect XSession::geometry(unsigned long window) const
{
    const QString out = xdo({QStringLiteral("getwindowgeometry"), QString::number(window)});
    static const QRegularExpression re(QStringLiteral("Position: (-?\\d+),(-?\\d+).*Geometry: (\\d+)x(\\d+)"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(out);
    if (!m.hasMatch())
        return QRect();
    return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
}

// Moves the pointer to the screen point first, then presses and releases button 1 there.
void XSession::click(QPoint at) const
{
    xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
         QStringLiteral("1")});
}

void XSession::doubleClick(QPoint at) const
{
    xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
         QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
}

void XSession::keys(const QStringList &names) const
{
    xdo(QStringList{QStringLiteral("key")} + names);
}

// A count of zero or less sends nothing; otherwise the key is pressed `times` times, 1 ms apart.
void XSession::key(const QString &name, int times) const
{
    if (times <= 0)
        return;
    xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("1"), QStringLiteral("--repeat"),
         QString::number(times), name});
}

// Each character is typed 4 ms after the one before.
void XSession::type(const QString &text) const
{
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("4"), text});
}

void XSession::focus(unsigned long window) const
{
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
}

// Walks up from the focus window through its parents; true when `window` is the focus or one of
// its ancestors. No focus (0), PointerRoot or reaching the root gives false, as does a failed
// query.
bool XSession::hasFocus(unsigned long window) const
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x_, &focus, &revert);
    // Up from the focus window to the root: the window itself or one of its children.
    while (focus != 0 && focus != PointerRoot && focus != DefaultRootWindow(x_)) {
        if (focus == window)
            return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(x_, focus, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        focus = parent;
    }
    return false;
}

// Sends WM_DELETE_WINDOW as a window manager would; XSync makes sure the event has reached the
// server before returning. The result says only that the event was sent, not that the program
// closed.
bool XSession::requestClose(unsigned long window) const
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(x_, window, False, NoEventMask, &ev) != 0;
    XSync(x_, False);
    return sent;
}

void XSession::resize(unsigned long window, QSize size) const
{
    xdo({QStringLiteral("windowsize"), QStringLiteral("--sync"), QString::number(window), QString::number(size.width()),
         QString::number(size.height())});
}

QImage XSession::grab(const QRect &area) const
{
    const int sw = DisplayWidth(x_, DefaultScreen(x_)), sh = DisplayHeight(x_, DefaultScreen(x_));
    // A null area means the whole screen; any area is clipped to the screen, so (1000, 0, 500,
    // 100) on a 1280-wide screen becomes (1000, 0, 280, 100), and an area wholly off screen gives
    // a null picture.
    const QRect r = (area.isNull() ? QRect(0, 0, sw, sh) : area).intersected(QRect(0, 0, sw, sh));
    if (r.isEmpty())
        return QImage();
    XImage *xi = XGetImage(x_, DefaultRootWindow(x_), r.x(), r.y(), unsigned(r.width()), unsigned(r.height()), AllPlanes,
                           ZPixmap);
    if (!xi)
        return QImage();
    QImage image(r.width(), r.height(), QImage::Format_RGB32);
    // Xvfb's 24-bit screen comes as 32-bit pixels 0x00RRGGBB: copied by lines,
    // quick enough for a test that grabs the screen again and again.
    const bool direct = xi->bits_per_pixel == 32 && xi->byte_order == LSBFirst && xi->red_mask == 0xFF0000
                        && xi->green_mask == 0xFF00 && xi->blue_mask == 0xFF;
    for (int y = 0; y < r.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        if (direct) {
            // Rows are stepped by bytes_per_line, which may exceed width times four when the
            // server pads rows.
            const quint32 *src = reinterpret_cast<const quint32 *>(xi->data + qsizetype(y) * xi->bytes_per_line);
            for (int x = 0; x < r.width(); ++x)
                line[x] = 0xFF000000u | src[x];
            continue;
        }
        for (int x = 0; x < r.width(); ++x) {
            // The slow path takes 8-bit channels at bits 16, 8 and 0 of each pixel.
            const unsigned long p = XGetPixel(xi, x, y);
            line[x] = qRgb(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
        }
    }
    XDestroyImage(xi);
    return image;
}

// A connection of its own, so the thread never shares x_ with XSession. Selecting
// SubstructureNotify on the root brings a MapNotify for each top window mapped; XSync makes the
// selection hold before the constructor returns. Without a display no thread starts and titles()
// stays empty.
MapWatch::MapWatch(const XSession &session)
{
    XInitThreads();
    x_ = XOpenDisplay(session.display().toLatin1().constData());
    if (!x_)
        return;
    XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
    XSync(x_, False);
    thread_ = std::thread([this] { run(); });
}

MapWatch::~MapWatch()
{
    // The loop sees stop_ within one 20 ms poll; the connection is closed only after the thread
    // has ended.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (x_)
        XCloseDisplay(x_);
}

QStringList MapWatch::titles() const
{
    // Returns a copy under the lock, since the thread appends while the test reads.
    std::lock_guard<std::mutex> lock(mutex_);
    return titles_;
}

void MapWatch::run()
{
    // The title is read at once, while the window is still there; a short
    // poll lets the destructor end the loop.
    pollfd fd{ConnectionNumber(x_), POLLIN, 0};
    // Drains every pending event, then sleeps in poll until the socket has data or 20 ms pass.
    while (!stop_) {
        while (XPending(x_)) {
            XEvent e;
            XNextEvent(x_, &e);
            if (e.type == MapNotify) {
                const QString t = titleOf(x_, e.xmap.window);
                std::lock_guard<std::mutex> lock(mutex_);
                titles_ << t;
            }
        }
        ::poll(&fd, 1, 20);
    }
}

} // namespace labtest
