"""End-to-end harness: the real window under Xvfb, driven by WebKitWebDriver.

Plain Python 3 (standard library only): a W3C WebDriver client over urllib,
an Xvfb display, and a few X11 calls through ctypes (to find the window, read
its state and send it the window manager's close request).

Usage from a test:
    with Desktop(home, env={"NAME": "value"}) as desk:
        app = desk.launch(binary)          # a WebDriver session on window `main`
        app.call("invoke", "list_backups")  # {"ok": value} or {"err": text, "type": ...}
"""

import contextlib
import ctypes
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

DEADLINE = 20.0  # seconds any single wait may take on a slow machine


def wait_for(what, condition, timeout=DEADLINE, interval=0.05):
    """Polls `condition` until it returns a true value, which is returned."""
    end = time.monotonic() + timeout
    last = None
    while time.monotonic() < end:
        try:
            last = condition()
        except WebDriverError:
            last = None
        if last:
            return last
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what} (last: {last!r})")


# ---------------------------------------------------------------- X11 --------

class _XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int),
        ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong),
        ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
        ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
        ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
        ("screen", ctypes.c_void_p),
    ]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int), ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


IS_VIEWABLE = 2
CLIENT_MESSAGE = 33


class X11:
    """A connection to one X display, for looking at top-level windows."""

    def __init__(self, display):
        self.lib = lib = ctypes.CDLL("libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        lib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                   ctypes.POINTER(ctypes.c_char_p)]
        lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                             ctypes.POINTER(_XWindowAttributes)]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(_XEvent)]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = lib.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open X display {display}")

    def close(self):
        if self.dpy:
            self.lib.XCloseDisplay(self.dpy)
            self.dpy = None

    def _atom(self, name):
        return self.lib.XInternAtom(self.dpy, name.encode(), 0)

    def top_level_windows(self):
        self.lib.XSync(self.dpy, 0)
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        self.lib.XQueryTree(self.dpy, self.lib.XDefaultRootWindow(self.dpy), ctypes.byref(root),
                            ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count))
        found = [children[i] for i in range(count.value)]
        if children:
            self.lib.XFree(children)
        return found

    def name(self, window):
        text = ctypes.c_char_p()
        if not self.lib.XFetchName(self.dpy, window, ctypes.byref(text)) or not text.value:
            return None
        value = text.value.decode()
        self.lib.XFree(text)
        return value

    def attributes(self, window):
        attrs = _XWindowAttributes()
        self.lib.XGetWindowAttributes(self.dpy, window, ctypes.byref(attrs))
        return attrs

    def pid(self, window):
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        items, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        self.lib.XGetWindowProperty(self.dpy, window, self._atom("_NET_WM_PID"), 0, 1, 0, 0,
                                    ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(items),
                                    ctypes.byref(after), ctypes.byref(data))
        if not data.value:
            return None
        value = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if items.value else None
        self.lib.XFree(data)
        return value

    def app_window(self, title):
        """The application's main window: the largest top-level of that title."""
        best = None
        for w in self.top_level_windows():
            if self.name(w) != title:
                continue
            a = self.attributes(w)
            if a.width > 100 and (best is None or a.width * a.height > best[1]):
                best = (w, a.width * a.height)
        return best[0] if best else None

    def is_viewable(self, window):
        return self.attributes(window).map_state == IS_VIEWABLE

    def press_keys(self, window, *keysyms):
        """Real key presses (XTest) on `window`, given the input focus first:
        the keys go through GTK as the user's would, accelerators included."""
        xtst = ctypes.CDLL("libXtst.so.6")
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                           ctypes.c_ulong]
        self.lib.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_ulong]
        self.lib.XStringToKeysym.restype = ctypes.c_ulong
        self.lib.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.lib.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.lib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib.XSetInputFocus(self.dpy, window, 2, 0)  # RevertToParent, CurrentTime
        self.lib.XSync(self.dpy, 0)
        codes = [self.lib.XKeysymToKeycode(self.dpy, self.lib.XStringToKeysym(k.encode()))
                 for k in keysyms]
        for code in codes:
            xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        for code in reversed(codes):
            xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.lib.XFlush(self.dpy)

    def request_close(self, window):
        """What a window manager sends when the user clicks the close button."""
        event = _XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self._atom("WM_PROTOCOLS")
        event.xclient.format = 32
        event.xclient.data[0] = self._atom("WM_DELETE_WINDOW")
        event.xclient.data[1] = 0
        self.lib.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(event))
        self.lib.XFlush(self.dpy)


# ---------------------------------------------------------------- WebDriver --

class WebDriverError(Exception):
    pass


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _http(method, url, body=None, timeout=60):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(url, data=data, method=method,
                                 headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(req, timeout=timeout) as resp:
            return json.loads(resp.read() or b"{}").get("value")
    except urllib.error.HTTPError as e:
        raise WebDriverError(f"{method} {url}: {e.code} {e.read().decode(errors='replace')}")
    except (urllib.error.URLError, ConnectionError, TimeoutError) as e:
        raise WebDriverError(f"{method} {url}: {e}")


class Session:
    """A WebDriver session whose browsing context is window `main`."""

    def __init__(self, base, session_id):
        self.base = f"{base}/session/{session_id}"

    def _do(self, method, path, body=None):
        return _http(method, self.base + path, body)

    def execute(self, script, *args):
        return self._do("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self._do("POST", "/execute/async", {"script": script, "args": list(args)})

    def call(self, kind, name, args=None):
        """One call of window.__TANDREL__: {"ok": value} or {"err": reason, "type": typeof}."""
        script = """
            const [kind, name, args, done] = arguments;
            window.__TANDREL__[kind](name, args === null ? undefined : args).then(
                (value) => done({ok: value === undefined ? null : value}),
                (reason) => done({err: reason, type: typeof reason}));
        """
        return self.execute_async(script, kind, name, args)

    def title(self):
        return self._do("GET", "/title")

    def url(self):
        return self._do("GET", "/url")

    def window_rect(self):
        return self._do("GET", "/window/rect")

    def set_window_rect(self, **rect):
        return self._do("POST", "/window/rect", rect)

    def find_css(self, selector):
        return self.find("css selector", selector)

    def find(self, using, value):
        found = self._do("POST", "/element", {"using": using, "value": value})
        return next(iter(found.values()))

    def click(self, element):
        return self._do("POST", f"/element/{element}/click", {})

    def send_keys(self, element, text):
        """Types `text` into the element as key presses."""
        return self._do("POST", f"/element/{element}/value", {"text": text})

    def refresh(self):
        """Reloads the page and waits until it and its bridge are up again."""
        self._do("POST", "/refresh", {})
        wait_for("the reloaded page", lambda: self.execute(
            "return document.readyState === 'complete' && typeof window.__TANDREL__ === 'object'"))

    def pointer_to(self, element=None, x=0, y=0, click=False):
        """Moves the pointer to the element's centre (offset by x, y) or, with no
        element, to x, y of the page; then clicks when asked."""
        origin = {ELEMENT_KEY: element} if element else "viewport"
        actions = [{"type": "pointerMove", "duration": 0, "origin": origin, "x": x, "y": y}]
        if click:
            actions += [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
        self._do("POST", "/actions", {"actions": [
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
             "actions": actions}]})

    def key_chord(self, *keys):
        """Presses the keys in order, then releases them in reverse."""
        actions = [{"type": "keyDown", "value": k} for k in keys]
        actions += [{"type": "keyUp", "value": k} for k in reversed(keys)]
        self._do("POST", "/actions",
                 {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})

    def delete(self):
        with contextlib.suppress(WebDriverError):
            _http("DELETE", self.base, timeout=10)


CONTROL = "\ue009"
ESCAPE = "\ue00c"
ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"  # a web element reference's key


def _children(pid):
    """The process ids whose parent is `pid`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def _running(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except OSError:
        return False


def _end(pids):
    """Asks each process to end, then kills what is left after a while."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        alive = [pid for pid in pids if _running(pid)]
        for pid in alive:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, sig)
        end = time.monotonic() + 5
        while alive and time.monotonic() < end:
            alive = [pid for pid in alive if _running(pid)]
            time.sleep(0.05)


class Desktop:
    """An Xvfb display, a session bus's worth of environment and a WebKitWebDriver."""

    def __init__(self, home=None, path_prefix=None, env=None):
        self.home = home
        self.path_prefix = path_prefix
        self.extra_env = env or {}
        self.procs = []
        self.driver = None
        self.sessions = []
        self.x11 = None
        self._own_home = False

    def __enter__(self):
        try:
            return self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise

    def _start(self):
        self._own_home = self.home is None
        if self._own_home:
            self.home = tempfile.mkdtemp(prefix="tandrel-e2e-")
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1400x900x24", "-nolisten",
             "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(xvfb)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"

        self.env = dict(os.environ)
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "CODEX_HOME",
                     "CLAUDE_CONFIG_DIR", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)
        self.env.update(DISPLAY=self.display, HOME=self.home, WEBKIT_DISABLE_DMABUF_RENDERER="1",
                        NO_AT_BRIDGE="1", GDK_BACKEND="x11")
        if self.path_prefix:
            self.env["PATH"] = self.path_prefix + os.pathsep + self.env.get("PATH", "")
        self.env.update(self.extra_env)

        self.port = _free_port()
        self.base = f"http://127.0.0.1:{self.port}"
        driver = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=self.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(driver)
        self.driver = driver
        wait_for("WebKitWebDriver", lambda: _http("GET", self.base + "/status", timeout=2))
        self.x11 = X11(self.display)
        return self

    def launch(self, binary):
        """Starts the application under WebDriver; returns its session once the page is up."""
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation"]}}}}
        value = _http("POST", self.base + "/session", caps, timeout=90)
        session = Session(self.base, value["sessionId"])
        self.sessions.append(session)
        wait_for("the page and its bridge", lambda: session.execute(
            "return document.readyState === 'complete' && typeof window.__TANDREL__ === 'object'"))
        return session

    def screenshot(self, path):
        """The whole display as a PNG file (imagemagick's import)."""
        subprocess.run(["import", "-display", self.display, "-window", "root", path], check=True,
                       capture_output=True, timeout=DEADLINE)

    def run(self, argv, timeout=DEADLINE):
        """Runs a program on this display and waits for it."""
        return subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=timeout)

    def __exit__(self, *exc):
        for s in self.sessions:
            s.delete()
        if self.x11:
            self.x11.close()
        # The applications are the driver's children: one that outlives a
        # driver that did not close it (a slow machine, a failed test) is ended
        # here rather than left running on its own.
        launched = _children(self.driver.pid) if self.driver else []
        for p in reversed(self.procs):
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
            if p is self.driver:
                _end(launched)
        if self._own_home:
            shutil.rmtree(self.home, ignore_errors=True)
        return False
