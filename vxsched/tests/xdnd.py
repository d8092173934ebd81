"""A drag source of the X drag-and-drop protocol (XDND), through libX11:
drops a list of files on the window under a screen point, as a file
manager would. Wine's X driver turns the drop into WM_DROPFILES for a
window that accepts files."""
import ctypes
import ctypes.util
import time

_x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

Atom = Window = ctypes.c_ulong


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class SelectionRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", Window), ("requestor", Window),
                ("selection", Atom), ("target", Atom), ("property", Atom), ("time", ctypes.c_ulong)]


class SelectionNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", Window), ("selection", Atom),
                ("target", Atom), ("property", Atom), ("time", ctypes.c_ulong)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", ClientMessage), ("request", SelectionRequest),
                ("notify", SelectionNotify), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE, SELECTION_REQUEST = 33, 30
PROP_MODE_REPLACE = 0

for name, res, args in [
        ("XOpenDisplay", ctypes.c_void_p, [ctypes.c_char_p]),
        ("XCloseDisplay", ctypes.c_int, [ctypes.c_void_p]),
        ("XDefaultRootWindow", Window, [ctypes.c_void_p]),
        ("XInternAtom", Atom, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]),
        ("XCreateSimpleWindow", Window, [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                         ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]),
        ("XDestroyWindow", ctypes.c_int, [ctypes.c_void_p, Window]),
        ("XSetSelectionOwner", ctypes.c_int, [ctypes.c_void_p, Atom, Window, ctypes.c_ulong]),
        ("XSendEvent", ctypes.c_int, [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long,
                                      ctypes.POINTER(Event)]),
        ("XChangeProperty", ctypes.c_int, [ctypes.c_void_p, Window, Atom, Atom, ctypes.c_int, ctypes.c_int,
                                           ctypes.c_char_p, ctypes.c_int]),
        ("XFlush", ctypes.c_int, [ctypes.c_void_p]),
        ("XPending", ctypes.c_int, [ctypes.c_void_p]),
        ("XNextEvent", ctypes.c_int, [ctypes.c_void_p, ctypes.POINTER(Event)]),
        ("XTranslateCoordinates", ctypes.c_int, [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                                 ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                                 ctypes.POINTER(Window)])]:
    f = getattr(_x, name)
    f.restype, f.argtypes = res, args


def _uri(path):
    """A file: URI of a Linux path."""
    from urllib.parse import quote
    return "file://" + quote(path)


def drop(display, x, y, paths, timeout=10.0):
    """Drops the files (Linux paths) at screen point (x, y) of the X display
    (a name such as ":5"). Answers what happened: "dropped" when the target
    took the data, else the stage at which it stopped."""
    dpy = _x.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open display %s" % display)
    try:
        return _drop(dpy, x, y, paths, timeout)
    finally:
        _x.XCloseDisplay(dpy)


def _drop(dpy, x, y, paths, timeout):
    atom = lambda n: _x.XInternAtom(dpy, n.encode(), 0)
    a = {n: atom(n) for n in ("XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished",
                              "XdndLeave", "XdndSelection", "XdndActionCopy", "text/uri-list")}
    root = _x.XDefaultRootWindow(dpy)
    src = _x.XCreateSimpleWindow(dpy, root, -10, -10, 1, 1, 0, 0, 0)
    data = "".join(_uri(p) + "\r\n" for p in paths).encode()
    _x.XSetSelectionOwner(dpy, a["XdndSelection"], src, 0)

    # The top-level X window under the point.
    cx, cy, child = ctypes.c_int(), ctypes.c_int(), Window()
    _x.XTranslateCoordinates(dpy, root, root, x, y, ctypes.byref(cx), ctypes.byref(cy), ctypes.byref(child))
    target = child.value
    if not target:
        return "no window"

    def send(kind, *values):
        """A client message to the target; the first value is the source."""
        ev = Event()
        ev.client.type = CLIENT_MESSAGE
        ev.client.window = target
        ev.client.message_type = a[kind]
        ev.client.format = 32
        for i, v in enumerate((src,) + values):
            ev.client.l[i] = v
        _x.XSendEvent(dpy, target, 0, 0, ctypes.byref(ev))
        _x.XFlush(dpy)

    def wait_for(pred):
        end = time.time() + timeout
        ev = Event()
        while time.time() < end:
            while _x.XPending(dpy):
                _x.XNextEvent(dpy, ctypes.byref(ev))
                if ev.type == SELECTION_REQUEST:
                    r = ev.request
                    _x.XChangeProperty(dpy, r.requestor, r.property, r.target, 8, PROP_MODE_REPLACE, data,
                                       len(data))
                    n = Event()
                    n.notify.type = 31
                    n.notify.requestor, n.notify.selection = r.requestor, r.selection
                    n.notify.target, n.notify.property, n.notify.time = r.target, r.property, r.time
                    _x.XSendEvent(dpy, r.requestor, 0, 0, ctypes.byref(n))
                    _x.XFlush(dpy)
                elif ev.type == CLIENT_MESSAGE and pred(ev.client):
                    return ev.client
            time.sleep(0.01)
        return None

    # Enter (version 5, one type), position with the copy action, drop.
    send("XdndEnter", 5 << 24, a["text/uri-list"])
    send("XdndPosition", 0, (x << 16) | y, 0, a["XdndActionCopy"])
    status = wait_for(lambda c: c.message_type == a["XdndStatus"])
    if status is None:
        send("XdndLeave")
        return "no status"
    if not status.l[1] & 1:
        send("XdndLeave")
        return "refused"
    send("XdndDrop", 0, 0)
    done = wait_for(lambda c: c.message_type == a["XdndFinished"])
    _x.XDestroyWindow(dpy, src)
    _x.XFlush(dpy)
    return "dropped" if done is not None else "no finish"
