/* Times a program from its start to its first window on the X server:
 * first-window PROGRAM [ARGS...]
 * prints "MAP_MS PAINT_MS": when a top-level window is mapped, and when its
 * first non-black pixel appears (start the server with -br, a black root, so
 * an unpainted window reads black). The program is then ended. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int ignore_errors(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

static int painted(Display* dpy, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable)
        return 0;
    XImage* img = XGetImage(dpy, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
    if (!img)
        return 0;
    int found = 0;
    for (int y = 0; y < a.height && !found; y += 2)
        for (int x = 0; x < a.width; x += 2)
            if (XGetPixel(img, x, y) & 0xFFFFFF) {
                found = 1;
                break;
            }
    XDestroyImage(img);
    return found;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: first-window PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* dpy = NULL;
    for (int attempt = 0; attempt < 40 && !(dpy = XOpenDisplay(NULL)); ++attempt)
        usleep(50000);  // a server just started may not accept yet
    if (!dpy) {
        fprintf(stderr, "first-window: no X display\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);

    const double start = now_ms();
    pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    double mapped = -1, paint = -1;
    Window w = 0;
    while (paint < 0 && now_ms() - start < 20000) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify && !w && !ev.xmap.override_redirect) {
                w = ev.xmap.window;
                mapped = now_ms() - start;
            }
        }
        if (w && painted(dpy, w))
            paint = now_ms() - start;
        else if (waitpid(child, NULL, WNOHANG) == child) {
            fprintf(stderr, "first-window: %s ended before showing a window\n", argv[1]);
            return 1;
        } else
            usleep(w ? 500 : 200);
    }
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    if (paint < 0) {
        fprintf(stderr, "first-window: no painted window within 20 s\n");
        return 1;
    }
    printf("%.1f %.1f\n", mapped, paint);
    return 0;
}
