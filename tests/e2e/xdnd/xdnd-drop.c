/* Drags files from an X client and drops them at a point of the screen, over the XDnD protocol, as a file
 * manager does. Wine's X11 driver takes such a drop for the Windows window under that point.
 *
 *   xdnd-drop [--result FILE] [--files LIST] X Y [PATH...]
 *
 * X and Y are root coordinates; each PATH is a Unix path, sent as a file:// URI of a text/uri-list. LIST
 * is a file of more paths, each ended by a zero byte: names in any bytes, without a command line's
 * character set in between. The pointer is moved to (X, Y) first. Every wait ends on the event it needs
 * or on a timeout.
 * Exit status: 0 dropped (the target took the drop and has handled it), 2 the target refused the drop, 3 no
 * XDnD-aware window at that point, 4 a timeout, 1 any other failure. With --result, the same status is
 * written to FILE as a line "N message" once everything else is done, for a caller that cannot wait for this
 * process itself. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

enum { Dropped = 0, Failed = 1, Refused = 2, NoTarget = 3, TimedOut = 4 };

/* Generous, for a busy machine: they only bound a target that never answers. */
static const double timeoutSeconds = 30.0;
static const long ourVersion = 5;

static Display* display;
static Window source;
static Atom aware, enter, position, status, leave, drop, finished, selection, actionCopy, uriList, targets,
    typeList, protocols, ping;
static Window target;
static Time pingTime;
static char* uris;
static const char* resultPath;
static char message[512] = "";

static void say(const char* text) {
    snprintf(message, sizeof message, "%s", text);
    fprintf(stderr, "xdnd-drop: %s\n", text);
}

static void finish(int code) {
    if (resultPath) {
        /* Written whole under another name, then renamed: a reader sees no half line. */
        char temporary[4096];
        snprintf(temporary, sizeof temporary, "%s.part", resultPath);
        FILE* out = fopen(temporary, "w");
        if (out) {
            fprintf(out, "%d %s\n", code, message);
            if (fclose(out) == 0) rename(temporary, resultPath);
        }
    }
    exit(code);
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Percent-encodes every byte but the unreserved ones and '/', so that any name survives the URI. */
static void appendUri(char** list, size_t* length, const char* path) {
    static const char hex[] = "0123456789ABCDEF";
    const size_t need = strlen("file://") + 3 * strlen(path) + 2 + 1;
    *list = realloc(*list, *length + need);
    if (!*list) {
        say("out of memory");
        finish(Failed);
    }
    char* out = *list + *length;
    out += sprintf(out, "file://");
    for (const unsigned char* c = (const unsigned char*)path; *c; ++c) {
        if ((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') ||
            strchr("-._~/", *c)) {
            *out++ = (char)*c;
        } else {
            *out++ = '%';
            *out++ = hex[*c >> 4];
            *out++ = hex[*c & 15];
        }
    }
    *out++ = '\r';
    *out++ = '\n';
    *out = '\0';
    *length = (size_t)(out - *list);
}

static void sendClientMessage(Window target, Atom type, long l1, long l2, long l3, long l4) {
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)source;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

/* The owner's side of the data transfer: the list as text/uri-list, and which targets it offers. */
static void answerSelectionRequest(const XSelectionRequestEvent* request) {
    XEvent reply;
    memset(&reply, 0, sizeof reply);
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request->requestor;
    reply.xselection.selection = request->selection;
    reply.xselection.target = request->target;
    reply.xselection.time = request->time;
    /* Old clients name no property: the target itself is then the property. */
    const Atom property = request->property != None ? request->property : request->target;
    reply.xselection.property = None;
    if (request->selection == selection && request->target == uriList) {
        XChangeProperty(display, request->requestor, property, uriList, 8, PropModeReplace,
                        (const unsigned char*)uris, (int)strlen(uris));
        reply.xselection.property = property;
    } else if (request->selection == selection && request->target == targets) {
        const Atom offered[] = {targets, uriList};
        XChangeProperty(display, request->requestor, property, XA_ATOM, 32, PropModeReplace,
                        (const unsigned char*)offered, 2);
        reply.xselection.property = property;
    }
    XSendEvent(display, request->requestor, False, NoEventMask, &reply);
    XFlush(display);
}

/* Waits for the next event, answering data requests meanwhile, until `wanted` accepts one: 1 then, 0 when
 * the time is up. */
static int waitFor(int (*wanted)(const XEvent*), XEvent* event, double deadline) {
    const int connection = ConnectionNumber(display);
    for (;;) {
        while (XPending(display)) {
            XNextEvent(display, event);
            if (event->type == SelectionRequest) {
                answerSelectionRequest(&event->xselectionrequest);
                continue;
            }
            if (wanted(event)) return 1;
        }
        const double left = deadline - now();
        if (left <= 0) return 0;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(connection, &readable);
        struct timeval wait = {(time_t)left, (suseconds_t)((left - (double)(time_t)left) * 1e6)};
        if (select(connection + 1, &readable, NULL, NULL, &wait) < 0 && errno != EINTR) return 0;
    }
}

static int isPropertyChange(const XEvent* event) {
    return event->type == PropertyNotify && event->xproperty.window == source;
}
static int isStatus(const XEvent* event) {
    return event->type == ClientMessage && event->xclient.message_type == status;
}
static int isFinished(const XEvent* event) {
    return event->type == ClientMessage && event->xclient.message_type == finished;
}
/* The target's answer to our ping, which it sends to the root window. */
static int isPong(const XEvent* event) {
    return event->type == ClientMessage && event->xclient.message_type == protocols &&
           (Atom)event->xclient.data.l[0] == ping && (Time)event->xclient.data.l[1] == pingTime &&
           (Window)event->xclient.data.l[2] == target;
}
static int isFinishedOrPong(const XEvent* event) {
    return isFinished(event) || isPong(event);
}

/* The server's time now: the owner of a selection names when it took it, and every XDnD message carries
 * a time. An empty append to a property of our own window reports it. */
static Time serverTime(void) {
    XChangeProperty(display, source, XA_WM_NAME, XA_STRING, 8, PropModeAppend, (const unsigned char*)"", 0);
    XEvent event;
    if (!waitFor(isPropertyChange, &event, now() + timeoutSeconds)) {
        say("the X server did not report its time");
        finish(TimedOut);
    }
    return event.xproperty.time;
}

/* The XDnD-aware window at (x, y): the deepest window on the way from the root down that carries
 * XdndAware, with the version it speaks. */
static Window targetAt(int x, int y, long* version) {
    const Window root = DefaultRootWindow(display);
    Window found = None, current = root, child = None;
    int localX, localY;
    for (;;) {
        if (!XTranslateCoordinates(display, root, current, x, y, &localX, &localY, &child) || child == None)
            break;
        current = child;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = NULL;
        if (XGetWindowProperty(display, current, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success &&
            type == XA_ATOM && count == 1) {
            found = current;
            *version = (long)*(Atom*)data;
        }
        if (data) XFree(data);
    }
    return found;
}

/* Appends each zero-ended path of the file `listPath`. */
static void appendUrisFromFile(char** list, size_t* length, const char* listPath) {
    FILE* in = fopen(listPath, "rb");
    if (!in) {
        say("cannot read the list of paths");
        finish(Failed);
    }
    char* path = NULL;
    size_t size = 0;
    ssize_t got;
    while ((got = getdelim(&path, &size, '\0', in)) > 0) {
        if (path[got - 1] != '\0') break; /* an unended last name is no name */
        appendUri(list, length, path);
    }
    free(path);
    fclose(in);
}

int main(int argc, char** argv) {
    int first = 1;
    const char* listPath = NULL;
    while (argc - first >= 2 && strncmp(argv[first], "--", 2) == 0) {
        if (strcmp(argv[first], "--result") == 0)
            resultPath = argv[first + 1];
        else if (strcmp(argv[first], "--files") == 0)
            listPath = argv[first + 1];
        else
            break;
        first += 2;
    }
    if (argc - first < 2) {
        say("usage: xdnd-drop [--result FILE] [--files LIST] X Y [PATH...]");
        finish(Failed);
    }
    const int x = atoi(argv[first]), y = atoi(argv[first + 1]);
    size_t length = 0;
    uris = calloc(1, 1);
    for (int i = first + 2; i < argc; ++i)
        appendUri(&uris, &length, argv[i]);
    if (listPath) appendUrisFromFile(&uris, &length, listPath);

    display = XOpenDisplay(NULL);
    if (!display) {
        say("cannot open the display");
        finish(Failed);
    }
    aware = XInternAtom(display, "XdndAware", False);
    enter = XInternAtom(display, "XdndEnter", False);
    position = XInternAtom(display, "XdndPosition", False);
    status = XInternAtom(display, "XdndStatus", False);
    leave = XInternAtom(display, "XdndLeave", False);
    drop = XInternAtom(display, "XdndDrop", False);
    finished = XInternAtom(display, "XdndFinished", False);
    selection = XInternAtom(display, "XdndSelection", False);
    actionCopy = XInternAtom(display, "XdndActionCopy", False);
    uriList = XInternAtom(display, "text/uri-list", False);
    targets = XInternAtom(display, "TARGETS", False);
    typeList = XInternAtom(display, "XdndTypeList", False);
    protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    ping = XInternAtom(display, "_NET_WM_PING", False);

    const Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.event_mask = PropertyChangeMask;
    source = XCreateWindow(display, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                           CWOverrideRedirect | CWEventMask, &attributes);
    XChangeProperty(display, source, typeList, XA_ATOM, 32, PropModeReplace, (const unsigned char*)&uriList,
                    1);

    const Time taken = serverTime();
    XSetSelectionOwner(display, selection, source, taken);
    if (XGetSelectionOwner(display, selection) != source) {
        say("could not own the XdndSelection");
        finish(Failed);
    }
    XWarpPointer(display, None, root, 0, 0, 0, 0, x, y);
    XSync(display, False);

    long version = 0;
    target = targetAt(x, y, &version);
    if (target == None) {
        say("no XDnD-aware window at that point");
        finish(NoTarget);
    }
    const long spoken = version < ourVersion ? version : ourVersion;
    sendClientMessage(target, enter, spoken << 24, (long)uriList, None, None);
    sendClientMessage(target, position, 0, ((long)x << 16) | (y & 0xFFFF), (long)serverTime(),
                      (long)actionCopy);

    XEvent event;
    if (!waitFor(isStatus, &event, now() + timeoutSeconds)) {
        say("the target did not answer the position");
        sendClientMessage(target, leave, 0, 0, 0, 0);
        finish(TimedOut);
    }
    if (!(event.xclient.data.l[1] & 1)) {
        say("the target refused the drop");
        sendClientMessage(target, leave, 0, 0, 0, 0);
        finish(Refused);
    }
    /* Wine's driver takes the drop at once but sends no XdndFinished. It answers a _NET_WM_PING sent to
     * the same window, on the same thread, in turn: once that answer is back, the drop has been handled. */
    XSelectInput(display, root, SubstructureNotifyMask);
    sendClientMessage(target, drop, 0, (long)serverTime(), 0, 0);
    pingTime = serverTime();
    XEvent pingEvent;
    memset(&pingEvent, 0, sizeof pingEvent);
    pingEvent.xclient.type = ClientMessage;
    pingEvent.xclient.window = target;
    pingEvent.xclient.message_type = protocols;
    pingEvent.xclient.format = 32;
    pingEvent.xclient.data.l[0] = (long)ping;
    pingEvent.xclient.data.l[1] = (long)pingTime;
    pingEvent.xclient.data.l[2] = (long)target;
    XSendEvent(display, target, False, NoEventMask, &pingEvent);
    XFlush(display);
    if (!waitFor(isFinishedOrPong, &event, now() + timeoutSeconds)) {
        say("the target did not finish the drop");
        finish(TimedOut);
    }
    /* A version-5 target says whether it took the drop; an older one does not. */
    if (isFinished(&event) && spoken >= 5 && !(event.xclient.data.l[1] & 1)) {
        say("the target finished without taking the drop");
        finish(Refused);
    }
    XCloseDisplay(display);
    say("dropped");
    finish(Dropped);
    return Dropped;
}
