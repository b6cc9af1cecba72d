"""A few Xlib calls through ctypes (no process per call): the window
manager's client list and active window, a window's _NET_WM_PID and WM_NAME,
activating a window, and typing a key through XTEST."""
import ctypes

_x = ctypes.CDLL("libX11.so.6")
_xt = ctypes.CDLL("libXtst.so.6")

_x.XOpenDisplay.restype = ctypes.c_void_p
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XDefaultRootWindow.restype = ctypes.c_ulong
_x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x.XInternAtom.restype = ctypes.c_ulong
_x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x.XGetWindowProperty.restype = ctypes.c_int
_x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                  ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                  ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                  ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
_x.XFree.argtypes = [ctypes.c_void_p]
_x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x.XStringToKeysym.restype = ctypes.c_ulong
_x.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x.XKeysymToKeycode.restype = ctypes.c_ubyte
_x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x.XSetErrorHandler.restype = ctypes.c_void_p
_xt.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

_ERRH = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
_x.XSetErrorHandler(_ERRH)  # a window gone between two calls is not an error here


class Display:
    def __init__(self):
        self.d = _x.XOpenDisplay(None)
        if not self.d:
            raise RuntimeError("no display")
        self.root = _x.XDefaultRootWindow(self.d)
        self.atoms = {}

    def atom(self, name):
        if name not in self.atoms:
            self.atoms[name] = _x.XInternAtom(self.d, name.encode(), 0)
        return self.atoms[name]

    def _prop(self, window, name):
        actual_type = ctypes.c_ulong()
        fmt = ctypes.c_int()
        n = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.c_void_p()
        st = _x.XGetWindowProperty(self.d, window, self.atom(name), 0, 4096, 0, 0,
                                   ctypes.byref(actual_type), ctypes.byref(fmt), ctypes.byref(n),
                                   ctypes.byref(after), ctypes.byref(data))
        if st != 0 or not data.value:
            return None, 0, 0
        return data, fmt.value, n.value

    def cardinals(self, window, name):
        data, fmt, n = self._prop(window, name)
        if data is None:
            return []
        try:
            if fmt != 32:
                return []
            arr = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
            return [arr[i] for i in range(n)]
        finally:
            _x.XFree(data)

    def string(self, window, name):
        data, fmt, n = self._prop(window, name)
        if data is None:
            return None
        try:
            return ctypes.string_at(data, n).decode("utf-8", "replace")
        finally:
            _x.XFree(data)

    def clients(self):
        return self.cardinals(self.root, "_NET_CLIENT_LIST")

    def active(self):
        a = self.cardinals(self.root, "_NET_ACTIVE_WINDOW")
        return a[0] if a else None

    def key(self, keysym_name):
        code = _x.XKeysymToKeycode(self.d, _x.XStringToKeysym(keysym_name.encode()))
        _xt.XTestFakeKeyEvent(self.d, code, 1, 0)
        _xt.XTestFakeKeyEvent(self.d, code, 0, 0)
        _x.XSync(self.d, 0)
