// A small X client for the tests that run Korvel in a real X server (Xvfb),
// where no window manager runs:
//   xprobe watch <log>      writes the title of every window mapped from now on
//                           into <log>, one line each, until it is killed
//   xprobe wait <title>     returns once a window with that title is mapped
//   xprobe close <title>    waits for that window, then asks it to close as a
//                           window manager's close box does (WM_DELETE_WINDOW)
// Titles are compared in UTF-8. Waits end with exit code 1 after 60 seconds.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string titleOf(Display *d, Window w)
{
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success
        && data) {
        title.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char *name = nullptr;
        if (XFetchName(d, w, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

// A mapped window with that title, searched through the whole tree.
Window findMapped(Display *d, Window under, const std::string &title)
{
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, under, &root, &parent, &children, &n))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes attrs;
        if (XGetWindowAttributes(d, children[i], &attrs) && attrs.map_state == IsViewable
            && titleOf(d, children[i]) == title)
            found = children[i];
        else
            found = findMapped(d, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

Window waitFor(Display *d, const std::string &title)
{
    for (int i = 0; i < 6000; ++i) {
        if (Window w = findMapped(d, DefaultRootWindow(d), title))
            return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: xprobe watch <log> | wait <title> | close <title>\n");
        return 2;
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xprobe: no X display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    const std::string cmd = argv[1];
    if (cmd == "watch") {
        FILE *log = std::fopen(argv[2], "a");
        if (!log)
            return 2;
        XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
        XSync(d, False);
        std::fputs("watching\n", log);
        std::fflush(log);
        for (;;) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify) {
                std::fprintf(log, "%s\n", titleOf(d, e.xmap.window).c_str());
                std::fflush(log);
            }
        }
    }
    const Window w = waitFor(d, argv[2]);
    if (!w) {
        std::fprintf(stderr, "xprobe: no window \"%s\"\n", argv[2]);
        return 1;
    }
    if (cmd == "close") {
        XEvent e;
        std::memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XSync(d, False);
    }
    XCloseDisplay(d);
    return 0;
}
