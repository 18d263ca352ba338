#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <ctime>

// Prints one line per top-level window the X server maps: "map EPOCH_MS PID", where PID is the
// _NET_WM_PID of the client window (0 when none is set). Wall-clock time, taken as the event arrives.
namespace {

long windowPid(Display *display, Window window, Atom pidAtom, int depth = 0)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success && data) {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = long(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    if (pid || depth > 3)
        return pid;
    // The window manager maps its frame; the client window sits inside it.
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !pid; ++i)
            pid = windowPid(display, children[i], pidAtom, depth + 1);
        if (children)
            XFree(children);
    }
    return pid;
}

int ignoreErrors(Display *, XErrorEvent *) { return 0; }

} // namespace

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x_map_watch: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify)
            continue;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const double epochMs = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
        std::printf("map %.3f %ld\n", epochMs, windowPid(display, event.xmap.window, pidAtom));
        std::fflush(stdout);
    }
}
