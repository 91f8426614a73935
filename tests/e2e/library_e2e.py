"""End-to-end tests of the library page's profile side bars, profile detail
sheet and delete dialog: the real window under Xvfb through WebKitWebDriver, on
a sample home folder built for each group, at the smallest window size.

    dbus-run-session -- python3 tests/e2e/library_e2e.py BUILD_DIR [TestClass ...]

With TANDREL_E2E_SHOTS=DIR each group also leaves a screenshot of every state
it reaches in DIR, for looking at.
"""

import contextlib
import ctypes
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import ESCAPE, Desktop, wait_for  # noqa: E402

BUILD = None  # the build folder, from the command line
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHOTS = os.environ.get("TANDREL_E2E_SHOTS")
MIN_SIZE = [920, 640]
POLL_WAIT = 12.0  # three polls of the side bars
ENTER = "\ue007"


CLAUDE_LIST = 'ul[aria-label="Claude Desktop profiles"]'
CODEX_LIST = 'ul[aria-label="Codex profiles"]'


def row(install_id, codex=False):
    return f'{CODEX_LIST if codex else CLAUDE_LIST} li[data-install-id="{install_id}"]'


def processes_under(folder):
    """Ids of the processes whose command line names something inside `folder`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if any(folder.encode() + b"/" in a for a in args):
            found.append((int(entry), [a.decode(errors="replace") for a in args if a]))
    return found


def stop_processes(pids):
    for pid in pids:
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, signal.SIGTERM)
    end = time.monotonic() + 5
    for pid in pids:
        while _alive(pid) and time.monotonic() < end:
            time.sleep(0.05)
        if _alive(pid):
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)


def _alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(")")[-1].split()[0] not in ("Z", "X")
    except OSError:
        return False


def park_pointer(x11):
    """Puts the display's real pointer in the far corner of the screen. Hovers
    come from WebDriver; tooltips open where the real pointer is, and there
    they stay out of the window's screenshots."""
    lib = x11.lib
    lib.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_int,
                                 ctypes.c_int]
    lib.XWarpPointer(x11.dpy, 0, lib.XDefaultRootWindow(x11.dpy), 0, 0, 0, 0, 1399, 899)
    lib.XFlush(x11.dpy)


class Page:
    """The library page of one running application, as a user reaches it."""

    def __init__(self, desk, app):
        self.desk, self.app = desk, app

    def js(self, script, *args):
        return self.app.execute(script, *args)

    def count(self, selector):
        return self.js("return document.querySelectorAll(arguments[0]).length", selector)

    def exists(self, selector):
        return self.count(selector) > 0

    def text(self, selector):
        """The rendered text of the first match, blanks collapsed; None without one."""
        return self.js("""
            const e = document.querySelector(arguments[0]);
            return e ? e.innerText.replace(/\\s+/g, " ").trim() : null;
        """, selector)

    def texts(self, selector):
        return self.js("""
            return [...document.querySelectorAll(arguments[0])]
              .map((e) => e.innerText.replace(/\\s+/g, " ").trim());
        """, selector)

    def attr(self, selector, name):
        return self.js("const e = document.querySelector(arguments[0]);"
                       "return e ? e.getAttribute(arguments[1]) : null;", selector, name)

    def element(self, selector):
        return wait_for(selector, lambda: self.app.find_css(selector))

    def click(self, selector):
        """A real click (pointer events through the web view) on the first match,
        once nothing slides any more (the detail rail moves its content in)."""
        self.settle()
        self.app.click(self.element(selector))

    def find_button(self, name, within="body"):
        """The selector of the button whose text is `name` (marked for the call),
        or None without one."""
        marked = self.js("""
            const [scope, name] = arguments;
            for (const e of document.querySelectorAll("[data-e2e]")) e.removeAttribute("data-e2e");
            const b = [...document.querySelectorAll(scope + " button")]
              .find((e) => e.innerText.replace(/\\s+/g, " ").trim() === name);
            if (!b) return false;
            b.setAttribute("data-e2e", "target");
            return true;
        """, within, name)
        return 'button[data-e2e="target"]' if marked else None

    def button(self, name, within="body"):
        found = self.find_button(name, within)
        if not found:
            raise AssertionError(f"no button {name!r} in {within}")
        return found

    def click_button(self, name, within="body"):
        self.click(wait_for(f"button {name!r}", lambda: self.find_button(name, within)))

    def hover(self, selector):
        """Moves the pointer onto the first match, from the top of the page: the
        page notices no hover where the pointer already is."""
        element = self.element(selector)
        self.app.pointer_to(x=1, y=1)
        self.app.pointer_to(element)

    def press_at(self, x, y):
        """A mouse press and release at a point of the page."""
        self.app.pointer_to(x=x, y=y, click=True)

    def type_into(self, selector, text):
        self.app.send_keys(self.element(selector), text)

    def keys(self, *keys):
        self.app._do("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
            a for k in keys for a in ({"type": "keyDown", "value": k}, {"type": "keyUp", "value": k})]}]})

    def tab(self, name):
        self.click(self.button(name, '[role="tablist"]'))
        wait_for(f"tab {name}", lambda: self.js(
            "return [...document.querySelectorAll('[role=tab]')]"
            ".find((t) => t.innerText.trim() === arguments[0])?.getAttribute('aria-selected')",
            name) == "true")

    # Toasts leave after a few seconds: every one shown is recorded as it appears.
    def record_toasts(self):
        self.js("""
            window.__toastsSeen = [];
            const note = () => {
              for (const b of document.querySelectorAll("[aria-live] > button")) {
                const t = b.innerText.trim();
                if (!b.dataset.seen) { b.dataset.seen = "1"; window.__toastsSeen.push(t); }
              }
            };
            new MutationObserver(note).observe(document.body, {childList: true, subtree: true});
            note();
        """)

    def toasts_seen(self):
        return self.js("return window.__toastsSeen")

    def wait_toast(self, message):
        wait_for(f"the toast {message!r}", lambda: message in self.toasts_seen())

    def dismiss_toasts(self):
        self.js('for (const b of document.querySelectorAll("[aria-live] > button")) b.click();')

    def region(self, codex=False):
        """The text of a side bar: header, caption, add field and rows."""
        return self.js("return document.querySelector(arguments[0]).closest('section').innerText",
                       CODEX_LIST if codex else CLAUDE_LIST)

    def row_ids(self, codex=False):
        return self.js("return [...document.querySelectorAll(arguments[0] + ' > li[data-install-id]')]"
                       ".map((e) => e.dataset.installId)", CODEX_LIST if codex else CLAUDE_LIST)

    def settle(self):
        """Waits until no transition or animation of the page is still running."""
        wait_for("the page to come to rest", lambda: self.js(
            "return document.getAnimations().filter((a) => a.playState === 'running'"
            " && a.effect?.getTiming().iterations !== Infinity).length === 0"))

    def shot(self, name):
        if not SHOTS:
            return
        self.settle()
        os.makedirs(SHOTS, exist_ok=True)
        window = self.desk.x11.app_window("Tandrel")
        done = self.desk.run(["import", "-window", str(window), os.path.join(SHOTS, name + ".png")])
        if done.returncode != 0:
            raise AssertionError(f"screenshot {name}: {done.stderr}")

    def problems(self):
        """What the eye would catch: text cut off without an ellipsis, a control
        out of the window, or one lying over another in the side bar or detail."""
        return self.js("""
            const out = [];
            const W = innerWidth, H = innerHeight;
            const box = (e) => e.getBoundingClientRect();
            const shown = (e) => { const r = box(e); const s = getComputedStyle(e);
              return r.width > 0 && r.height > 0 && s.visibility !== "hidden" && s.opacity !== "0"; };
            const scopes = document.querySelectorAll('aside[aria-label="Library navigation"], '
              + 'aside[aria-label="Details"][data-state=open], [role=dialog]');
            for (const scope of scopes) {
              const controls = [...scope.querySelectorAll("button, input, [role=checkbox]")].filter(shown);
              for (const c of controls) {
                const r = box(c);
                const clip = c.closest(".overflow-y-auto");
                const area = clip ? box(clip) : {left: 0, top: 0, right: W, bottom: H};
                const inScroller = clip && (r.top < area.top || r.bottom > area.bottom);
                if (!inScroller && (r.left < -0.5 || r.right > W + 0.5 || r.top < -0.5 || r.bottom > H + 0.5))
                  out.push("outside the window: " + (c.getAttribute("aria-label") || c.innerText.trim())
                           + ` at ${Math.round(r.left)},${Math.round(r.top)} to ${Math.round(r.right)},`
                           + `${Math.round(r.bottom)} in ${W}x${H}`);
              }
              for (let i = 0; i < controls.length; i++) for (let j = i + 1; j < controls.length; j++) {
                const a = controls[i], b = controls[j];
                if (a.contains(b) || b.contains(a)) continue;
                const p = box(a), q = box(b);
                const w = Math.min(p.right, q.right) - Math.max(p.left, q.left);
                const h = Math.min(p.bottom, q.bottom) - Math.max(p.top, q.top);
                const dialog = a.closest("[role=dialog]") !== b.closest("[role=dialog]");
                if (w > 1 && h > 1 && !dialog)
                  out.push("overlap: " + (a.getAttribute("aria-label") || a.innerText.trim()) + " / "
                           + (b.getAttribute("aria-label") || b.innerText.trim()));
              }
              for (const e of scope.querySelectorAll(".h-px")) {
                if (box(e).height < 1) out.push("a rule squeezed to nothing: " + e.className);
              }
              for (const e of scope.querySelectorAll("*")) {
                if (!shown(e) || e.children.length > 0 || !e.textContent.trim()) continue;
                const s = getComputedStyle(e);
                if (e.scrollWidth > e.clientWidth + 1 && s.overflow !== "visible"
                    && s.textOverflow !== "ellipsis")
                  out.push("cut: " + e.textContent.trim());
              }
            }
            return out;
        """)

    def assert_looks_right(self, test, name):
        self.settle()
        self.shot(name)
        test.assertEqual(self.problems(), [], name)


class LibraryCase(unittest.TestCase):
    """One application for the group, on a sample home of its own, at 920 by 640."""

    @classmethod
    def prepare_home(cls, home, env):
        """Changes the sample home before the application starts."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="tandrel-e2e-library-")
        cls.home = os.path.join(cls.scratch, "home")
        built = subprocess.run([os.path.join(SOURCE, "scripts", "sample-home"), cls.home],
                               capture_output=True, text=True, timeout=60)
        if built.returncode != 0:
            shutil.rmtree(cls.scratch, ignore_errors=True)
            raise RuntimeError(f"scripts/sample-home failed: {built.stderr}")
        cls.apps = os.path.join(cls.home, ".sample-system", "Applications")
        cls.support = os.path.join(cls.home, "Library", "Application Support")
        # The desktop's opener, recording what it is asked to open.
        cls.bin = os.path.join(cls.scratch, "bin")
        cls.opened = os.path.join(cls.scratch, "opened.txt")
        os.makedirs(cls.bin)
        opener = os.path.join(cls.bin, "xdg-open")
        with open(opener, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$*" >> "{cls.opened}"\n')
        os.chmod(opener, stat.S_IRWXU)

        env = {k: v for k, v in os.environ.items()
               if k not in ("XDG_CONFIG_HOME", "CODEX_HOME", "CLAUDE_CONFIG_DIR")}
        env.update(HOME=cls.home, TANDREL_APPS_ROOT=cls.apps)
        cls.env = env
        try:
            cls.prepare_home(cls.home, env)
            cls.desk = Desktop(cls.home, path_prefix=cls.bin,
                               env={"TANDREL_APPS_ROOT": cls.apps}).__enter__()
            cls.app = cls.desk.launch(os.path.join(BUILD, "tandrel"))
            cls.page = Page(cls.desk, cls.app)
            park_pointer(cls.desk.x11)
            cls.app.call("shell", "window:set_size", {"width": 920, "height": 640})
            wait_for("the smallest size", lambda: cls.page.js(
                "return [innerWidth, innerHeight]") == MIN_SIZE)
            wait_for("the listed profiles", lambda: cls.page.count(CLAUDE_LIST + " > li") >= 3)
            cls.page.record_toasts()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        with contextlib.suppress(AttributeError):
            cls.desk.__exit__(None, None, None)
        # Apps that a launcher started run detached from the application.
        stop_processes([pid for pid, _ in processes_under(cls.home)])
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def setUp(self):
        self.started = []
        self.page.dismiss_toasts()
        self.addCleanup(self.close_details)

    def close_details(self):
        if self.page.exists('aside[aria-label="Details"][data-state=open]'):
            self.page.click('button[aria-label="Close details"]')
            wait_for("the details to close", lambda: self.page.exists(
                'aside[aria-label="Details"][data-state=closed]'))

    def invoke(self, name, args=None):
        return self.app.call("invoke", name, args)

    def listed(self, command):
        return {i["id"]: i for i in self.invoke(command)["ok"]}

    def path(self, *parts):
        return os.path.join(self.home, *parts)

    def start_app(self, program, data_dir):
        """Starts a sample app as its launcher would, detached."""
        exe = os.path.join(self.apps, f"{program}.app", "Contents", "MacOS", program)
        self.started.append(subprocess.Popen(
            [exe, f"--user-data-dir={data_dir}"], start_new_session=True, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env))

    def app_processes(self, program, data_dir=None):
        marker = f"/{program}.app/Contents/MacOS/{program}"
        want = None if data_dir is None else f"--user-data-dir={data_dir}"
        return [pid for pid, args in processes_under(self.home)
                if any(a.endswith(marker) for a in args)
                and (want in args if want else not any(a.startswith("--user-data-dir=") for a in args))]

    def stop_apps(self):
        """Stops every sample app (and launcher) still running from this home."""
        stop_processes([pid for pid, args in processes_under(self.home)
                        if any(".app/Contents/MacOS/" in a for a in args)])
        for process in self.started:
            process.wait(timeout=10)
        self.started.clear()

    def wait_row_running(self, install_id, running, codex=False, focus=False):
        """Waits for the side bar's own poll to show the running state, or with
        `focus` for the poll that the window's gaining the focus starts."""
        pill = row(install_id, codex) + " button[aria-pressed]"
        if focus:
            self.page.js("window.dispatchEvent(new Event('focus'))")
        wait_for(f"{install_id} {'live' if running else 'stopped'}",
                 lambda: ("LIVE" in (self.page.text(pill) or "").upper()) == running,
                 timeout=POLL_WAIT)


class SideBarTest(LibraryCase):
    """The side bars list the sample profiles; tick boxes and the add field's rules."""

    def test_claude_side_bar_lists_the_desktop_installs(self):
        page = self.page
        self.assertEqual(page.row_ids(), ["default", "profile:research", "profile:work"])
        self.assertEqual(page.texts(CLAUDE_LIST + " > li button[aria-pressed]"),
                         ["Default ORIGINAL", "research", "work"])
        region = page.region()
        self.assertIn("3/3", region)
        self.assertIn("Desktop + Code. Shares among Claude profiles.", region)
        for name in ("default", "work", "research"):
            with self.subTest(name=name):
                box = f'button[role=checkbox][aria-label="Show {name} column"]'
                self.assertEqual(page.attr(box, "aria-checked"), "true")
                self.assertEqual(page.attr(f'button[title="Show {name} details"]', "aria-pressed"),
                                 "false")
                self.assertTrue(page.exists(f'button[aria-label="Launch {name}"]'))
        page.assert_looks_right(self, "side-bars")

    def test_codex_side_bar_lists_the_codex_installs(self):
        page = self.page
        page.tab("Codex")
        self.addCleanup(page.tab, "Claude")
        wait_for("the Codex rows", lambda: page.row_ids(codex=True))
        self.assertEqual(page.row_ids(codex=True), ["default", "profile:work", "profile:side-project"])
        self.assertEqual(page.texts(CODEX_LIST + " > li button[aria-pressed]"),
                         ["Default ORIGINAL", "work", "side-project"])
        region = page.region(codex=True)
        self.assertIn("Each profile is its own account — separate login + ~/.codex-<name>.", region)
        self.assertRegex(region, r"PROFILES\s+3")
        self.assertFalse(page.exists(CLAUDE_LIST))
        self.assertTrue(page.exists('button[title="Show Codex side-project details"]'))
        self.assertTrue(page.exists('button[aria-label="Launch Codex side-project"]'))
        page.assert_looks_right(self, "codex-side-bar")

    def test_sessions_and_share_tabs_show_no_side_bar(self):
        for tab in ("Sessions", "Share"):
            with self.subTest(tab=tab):
                self.page.tab(tab)
                self.assertFalse(self.page.exists(CLAUDE_LIST))
                self.assertFalse(self.page.exists(CODEX_LIST))
        self.page.tab("Claude")
        wait_for("the Claude rows again", lambda: len(self.page.row_ids()) == 3)

    def test_a_tick_box_hides_and_shows_a_column(self):
        page = self.page
        box = 'button[role=checkbox][aria-label="Show research column"]'
        page.click(box)
        wait_for("2/3", lambda: "2/3" in page.region())
        self.assertEqual(page.attr(box, "aria-checked"), "false")
        self.assertEqual(page.js("return getComputedStyle(document.querySelector(arguments[0])).opacity",
                                 row("profile:research")), "0.55")
        page.click(box)
        wait_for("3/3", lambda: "3/3" in page.region())
        self.assertEqual(page.attr(box, "aria-checked"), "true")

    def test_the_add_field_keeps_its_name_when_closed_by_x_and_clears_on_escape(self):
        page = self.page
        toggle = 'button[aria-label="Add Profiles profile"]'
        field = 'input[aria-label="profile name"]'
        self.assertEqual(page.attr(toggle, "aria-expanded"), "false")
        page.click(toggle)
        wait_for("the add field", lambda: page.exists(field))
        self.assertEqual(page.attr(toggle, "aria-expanded"), "true")
        self.assertEqual(page.js("return document.activeElement.getAttribute('aria-label')"),
                         "profile name")
        self.assertEqual(page.attr(field, "placeholder"), "profile name")
        self.assertTrue(page.js("return document.querySelector(arguments[0]).disabled",
                                'button[aria-label="Create profile"]'))
        self.assertIn("New Claude profile — sign in after first launch (quit other Claude windows "
                      "first).", page.region())
        page.type_into(field, "draft")
        page.assert_looks_right(self, "add-field-open")
        page.click(toggle)
        wait_for("the field to close", lambda: not page.exists(field))
        page.click(toggle)
        wait_for("the field again", lambda: page.exists(field))
        self.assertEqual(page.js("return document.querySelector(arguments[0]).value", field), "draft")
        page.keys(ESCAPE)
        wait_for("the field to close", lambda: not page.exists(field))
        page.click(toggle)
        wait_for("the field again", lambda: page.exists(field))
        self.assertEqual(page.js("return document.querySelector(arguments[0]).value", field), "")
        page.click(toggle)
        wait_for("the field to close", lambda: not page.exists(field))



class CreateTest(LibraryCase):
    """A name typed into a side bar's add field makes a profile, or shows why not."""

    field = 'input[aria-label="profile name"]'
    toggle = 'button[aria-label="Add Profiles profile"]'

    def open_field(self):
        if self.page.attr(self.toggle, "aria-expanded") != "true":
            self.page.click(self.toggle)
        wait_for("the add field", lambda: self.page.exists(self.field))

    def test_a_claude_profile_is_created_with_its_launcher_and_alias(self):
        page = self.page
        before = len(page.row_ids())
        self.open_field()
        page.type_into(self.field, "  fresh  ")
        page.keys(ENTER)
        page.wait_toast("Created Claude profile: Desktop launcher (fresh) + Code alias claude-fresh.")
        wait_for("the new row", lambda: page.exists(row("profile:fresh")))
        wait_for("the field to close", lambda: not page.exists(self.field))
        self.assertEqual(page.attr(self.toggle, "aria-expanded"), "false")
        # The reload keeps the ticks as they were: the new column starts hidden.
        self.assertIn(f"{before}/{before + 1}", page.region())
        self.assertEqual(page.attr('button[role=checkbox][aria-label="Show fresh column"]',
                                   "aria-checked"), "false")
        # The name went to both commands trimmed.
        applet = self.path("Applications", "Claude Fresh.app", "Contents", "MacOS", "applet")
        self.assertTrue(os.access(applet, os.X_OK), applet)
        self.assertTrue(os.path.isdir(os.path.join(self.support, "Claude-Fresh")))
        self.assertTrue(os.path.isdir(self.path(".claude-fresh")))
        with open(self.path(".zshrc")) as f:
            self.assertIn("alias claude-fresh=", f.read())
        self.assertIn("profile:fresh", self.listed("list_desktop_installs"))
        # Opened again, the field is empty.
        self.open_field()
        self.assertEqual(page.js("return document.querySelector(arguments[0]).value", self.field), "")
        page.keys(ESCAPE)

    def test_a_taken_name_shows_the_cores_text_and_keeps_the_field(self):
        page = self.page
        self.open_field()
        page.type_into(self.field, "work")
        page.click('button[aria-label="Create profile"]')
        page.wait_toast('Profile "work" already exists')
        # Still open with its text, focused again once the create is over.
        wait_for("the field to be usable again", lambda: page.js(
            "const f = document.querySelector(arguments[0]);"
            "return f && !f.disabled && document.activeElement === f", self.field))
        self.assertEqual(page.js("return document.querySelector(arguments[0]).value", self.field), "work")
        self.assertEqual(page.count(row("profile:work")), 1)
        self.assertEqual(page.js("return [...document.querySelectorAll('[aria-live] > button')]"
                                 ".map((b) => getComputedStyle(b).backgroundColor !== 'rgba(0, 0, 0, 0)')"),
                         [True])
        page.assert_looks_right(self, "create-failure")
        page.keys(ESCAPE)
        wait_for("the field to close", lambda: not page.exists(self.field))

    def test_a_codex_profile_is_created_in_the_codex_side_bar(self):
        page = self.page
        page.tab("Codex")
        self.addCleanup(page.tab, "Claude")
        self.open_field()
        self.assertIn("New Codex profile — sign in after first launch (quit other Codex windows "
                      "first).", page.region(codex=True))
        page.type_into(self.field, "lab")
        page.click('button[aria-label="Create profile"]')
        page.wait_toast("Created Codex profile: Codex launcher (lab).")
        wait_for("the new Codex row", lambda: "profile:lab" in page.row_ids(codex=True))
        self.assertRegex(page.region(codex=True), r"PROFILES\s+4")
        self.assertTrue(os.path.isdir(self.path("Applications", "Codex LAB.app")))
        with open(self.path(".codex-lab", "config.toml")) as f:
            self.assertIn('cli_auth_credentials_store = "file"', f.read())
        # A taken Codex name: the core's text, the field kept.
        self.open_field()
        page.type_into(self.field, "work")
        page.keys(ENTER)
        page.wait_toast('Codex profile "work" already exists')
        self.assertTrue(page.exists(self.field))
        page.keys(ESCAPE)



class LaunchTest(LibraryCase):
    """Launch buttons run the launcher; the poll then marks the install live."""

    @classmethod
    def prepare_home(cls, home, env):
        # A profile made by the application itself, so that its launcher is a
        # compiled one that starts the app with the profile's data folder.
        made = subprocess.run([os.path.join(BUILD, "tandrel-invoke"), "create_desktop_profile",
                               '{"name":"fresh"}'], env=env, capture_output=True, text=True,
                              timeout=30)
        if made.returncode != 0:
            raise RuntimeError(f"create_desktop_profile: {made.stderr}")

    def setUp(self):
        super().setUp()
        self.addCleanup(self.stop_apps)

    def launch_from_row(self, install_id, label, codex=False):
        self.page.hover(row(install_id, codex))
        button = f'button[aria-label="{label}"]'
        wait_for("the launch button to show", lambda: self.page.js(
            "return document.querySelector(arguments[0]).getBoundingClientRect().width >= 20", button))
        self.page.click(button)

    def test_launching_a_profile_runs_its_launcher_and_the_poll_marks_it_live(self):
        page = self.page
        data_dir = os.path.join(self.support, "Claude-Fresh")
        self.assertEqual(page.row_ids()[0], "default")
        self.launch_from_row("profile:fresh", "Launch fresh")
        page.wait_toast("Launching fresh…")
        wait_for("the app on the profile's data folder",
                 lambda: self.app_processes("Claude", data_dir))
        self.wait_row_running("profile:fresh", True)
        self.assertEqual(page.row_ids()[0], "profile:fresh")
        self.assertTrue(page.exists('button[title="fresh — currently running"]'))
        self.assertTrue(page.exists('button[aria-label="Open another fresh window"]'))
        self.assertEqual(page.attr('button[aria-label="Open another fresh window"]', "title"),
                         "Open another fresh window")
        page.hover(row("profile:fresh"))
        page.assert_looks_right(self, "running-profile")

        page.click('button[title="fresh — currently running"]')
        sheet = 'aside[aria-label="Details"]'
        wait_for("the details", lambda: page.exists(sheet + "[data-state=open] h2"))
        wait_for("the figures", lambda: page.exists(sheet + ' [role=meter][aria-label="Today"]'))
        header = page.text(sheet + " header")
        self.assertIn("LIVE", header.upper())
        self.assertIn("Active · Updated", header)
        launch = page.button("Already running — bring window forward", sheet)
        self.assertTrue(page.js("return document.querySelector(arguments[0]).disabled", launch))
        trigger = page.button("Quit to delete", sheet)
        self.assertTrue(page.js("return document.querySelector(arguments[0]).disabled", trigger))
        self.assertEqual(page.attr(trigger, "title"), "Quit fresh before deleting")
        page.assert_looks_right(self, "running-detail")
        self.close_details()

        self.stop_apps()
        self.wait_row_running("profile:fresh", False, focus=True)
        self.assertEqual(page.row_ids()[0], "default")
        self.assertTrue(page.exists('button[aria-label="Launch fresh"]'))

    def test_the_default_install_starts_the_app_itself(self):
        self.launch_from_row("default", "Launch default")
        self.page.wait_toast("Launching default…")
        wait_for("the app on its own data folder", lambda: self.app_processes("Claude"))
        self.wait_row_running("default", True)
        self.assertTrue(self.page.exists('button[aria-label="Open another default window"]'))
        self.stop_apps()
        self.wait_row_running("default", False, focus=True)

    def test_a_delete_refused_because_the_profile_started_shows_in_the_dialog(self):
        page = self.page
        sheet = 'aside[aria-label="Details"]'
        page.click('button[title="Show research details"]')
        wait_for("the figures", lambda: page.exists(sheet + ' [role=meter][aria-label="Today"]'))
        page.click_button("Delete profile…", sheet)
        dialog = '[role=dialog][aria-label="Delete research"]'
        wait_for("the delete dialog", lambda: page.exists(dialog))
        # It starts after the detail was opened: the sheet still offers the delete.
        self.start_app("Claude", os.path.join(self.support, "Claude-Research"))
        wait_for("the core to see it running",
                 lambda: self.listed("list_desktop_installs")["profile:research"]["is_running"])
        page.click_button("Delete launcher", dialog)
        wait_for("the refusal", lambda: page.text(dialog + " [role=alert]"))
        self.assertEqual(page.text(dialog + " [role=alert]"), "Quit research before deleting it")
        self.assertTrue(page.exists(dialog))
        self.assertTrue(os.path.isdir(self.path("Applications", "Claude Research.app")))
        self.assertNotIn("Deleted research.", page.toasts_seen())
        page.assert_looks_right(self, "delete-refused")
        page.click_button("Cancel", dialog)
        wait_for("the dialog to close", lambda: not page.exists(dialog))

    def test_codex_rows_launch_and_a_running_one_cannot_be_launched_again(self):
        page = self.page
        page.tab("Codex")
        self.addCleanup(page.tab, "Claude")
        wait_for("the Codex rows", lambda: page.row_ids(codex=True))
        self.launch_from_row("default", "Launch Codex default", codex=True)
        page.wait_toast("Launching Codex…")
        wait_for("the Codex app", lambda: self.app_processes("Codex"))

        self.start_app("Codex", os.path.join(self.support, "Codex-WORK"))
        self.wait_row_running("profile:work", True, codex=True)
        button = 'button[aria-label="Launch Codex work"]'
        self.assertTrue(page.js("return document.querySelector(arguments[0]).disabled", button))
        self.assertEqual(page.attr(button, "title"), "Codex work is already running")
        self.assertEqual(page.attr(row("profile:work", codex=True) + " button[aria-pressed]", "title"),
                         "Show Codex work details")
        page.hover(row("profile:work", codex=True))
        page.assert_looks_right(self, "running-codex")
        self.stop_apps()
        self.wait_row_running("profile:work", False, codex=True, focus=True)
        self.assertFalse(page.js("return document.querySelector(arguments[0]).disabled", button))



def format_bytes(n):
    if n is None:
        return "—"
    if n < 1024:
        return f"{n} B"
    if n < 1024 ** 2:
        return f"{n / 1024:.1f} KB"
    if n < 1024 ** 3:
        return f"{n / 1024 ** 2:.1f} MB"
    return f"{n / 1024 ** 3:.2f} GB"


class DetailTest(LibraryCase):
    """Selecting a profile opens the detail sheet with the sample home's figures."""

    sheet = 'aside[aria-label="Details"]'

    def open_details(self, title, name):
        page = self.page
        page.click(f'button[title="{title}"]')
        wait_for("the sheet", lambda: page.exists(self.sheet + "[data-state=open]"))
        wait_for(f"the sheet of {name}", lambda: page.text(self.sheet + " h2") == name)

    def wait_figures(self):
        wait_for("the figures", lambda: self.page.exists(self.sheet + ' [role=meter][aria-label="Today"]'))

    def part(self, label):
        return self.page.text(f'{self.sheet} section[aria-label="{label}"]')

    def stats(self, install_id):
        return self.invoke("get_profile_stats", {"installId": install_id})["ok"]

    def number(self, n):
        return self.page.js("return arguments[0].toLocaleString()", n)

    def test_the_default_install_shows_its_figures(self):
        page = self.page
        stats = self.stats("default")
        self.open_details("Show default details", "default")
        self.assertEqual(page.attr('button[title="Show default details"]', "aria-pressed"), "true")
        self.wait_figures()
        self.assertFalse(page.exists(self.sheet + " [role=status]"))
        header = page.text(self.sheet + " header")
        self.assertRegex(header, r"^DEFAULT DESKTOP default ACTIVE Updated \d+s ago$")

        meter = self.sheet + ' [role=meter][aria-label="{}"]'
        self.assertAlmostEqual(float(page.attr(meter.format("Today"), "aria-valuenow")), 0.284311)
        body = page.text(self.sheet + " .overflow-y-auto")
        sessions = lambda n: f"{n} code session{'' if n == 1 else 's'}"  # noqa: E731
        for expected in (
                f"Today {self.number(284311)} tokens 28% of 1M",
                f"Last 5 hours {sessions(stats['code_sessions_last_5h'])} rolling window",
                f"Last 7 days opus-4 {sessions(stats['code_sessions_last_7d'])} "
                f"{stats['code_sessions_last_30d']} in 30d"):
            self.assertIn(expected, body)
        self.assertNotIn("stale", body)

        self.assertRegex(self.part("Accounts in this profile"),
                         r"^ACCOUNTS IN THIS PROFILE 1 account Sam Rivera OWNER sam@example.com "
                         r"acct 4f1c2a9e 3 agent runs \d+[smhd] ago$")
        self.assertEqual(page.attr(self.sheet + ' [title="4f1c2a9e-7b3d-4e11-9c0a-2d5e8f6a1b3c"]',
                                   "title"), "4f1c2a9e-7b3d-4e11-9c0a-2d5e8f6a1b3c")
        self.assertEqual(self.part("Storage"),
                         f"STORAGE {format_bytes(stats['disk_bytes'])} Code panel "
                         f"{format_bytes(stats['code_panel_bytes'])} Cowork agent "
                         f"{format_bytes(stats['cowork_agent_bytes'])}")
        self.assertEqual(self.part("Content"), "CONTENT Extensions 2 MCPs 0 Skills 2 SSH remotes 2")
        self.assertEqual(self.part("Recent projects"),
                         f"RECENT PROJECTS 1 cwds › {self.home}/code/site")
        self.assertEqual(self.part("Sharing"), "SHARING Workspace link independent")
        created = page.js("return new Date(arguments[0]).toLocaleDateString(undefined,"
                          " {year: 'numeric', month: 'short', day: 'numeric'})", stats["created_at_ms"])
        self.assertEqual(self.part("Machine"),
                         f"MACHINE Device id d3v1c3e0 Org 9a8b7c6d Created {created}")
        self.assertIn("Launch this profile Open data folder Copy data dir path "
                      f"{self.support}/Claude", body)
        trigger = page.button("Delete profile…", self.sheet)
        self.assertEqual(page.attr(trigger, "title"), "Delete Default ~/.claude")
        page.assert_looks_right(self, "detail-default")
        page.js("document.querySelector(arguments[0]).scrollTop = 1e6", self.sheet + " .overflow-y-auto")
        page.assert_looks_right(self, "detail-default-end")

    def test_several_accounts_and_a_stale_day(self):
        page = self.page
        self.open_details("Show work details", "work")
        self.wait_figures()
        yesterday = self.stats("profile:work")["tokens_today_date"]
        body = page.text(self.sheet + " .overflow-y-auto")
        self.assertIn(f"Today stale · {yesterday} {self.number(48120)} tokens 5% of 1M", body)
        self.assertIn("LIGHT", page.text(self.sheet + " header"))
        self.assertNotIn("baseline", body)
        cards = page.texts(self.sheet + ' section[aria-label="Accounts in this profile"] li')
        self.assertEqual(len(cards), 3, cards)
        self.assertRegex(cards[0], r"^Sam \(Work\) OWNER sam@acme.example acct 77aa0b1e 1 agent run "
                                   r"\d+[smhd] ago$")
        self.assertRegex(cards[1], r"^Jordan Lee CO-USER jordan@acme.example acct 1b2c3d4e 1 agent "
                                   r"run \d+[smhd] ago$")
        self.assertEqual(cards[2], "Unnamed account CO-USER acct c0ffee00")
        self.assertIn("3 accounts", self.part("Accounts in this profile"))
        self.assertRegex(self.part("Machine"), r"^MACHINE Device id — Org — Created ")
        page.assert_looks_right(self, "detail-work")

    def test_a_profile_without_figures(self):
        page = self.page
        self.open_details("Show research details", "research")
        self.wait_figures()
        self.assertIn("IDLE", page.text(self.sheet + " header"))
        body = page.text(self.sheet + " .overflow-y-auto")
        self.assertIn("Today No tokens recorded today 0% of 1M", body)
        self.assertIn("No Anthropic identity has used this profile yet.", body)
        self.assertEqual(self.part("Recent projects"), "RECENT PROJECTS No recent code sessions.")
        self.assertEqual(self.part("Storage").split(" Code panel ")[1], "— Cowork agent —")

    def test_switching_shows_only_the_last_selected_profile(self):
        page = self.page
        # Two selections in a row: the first answer may come last and must not show.
        page.js("""
            document.querySelector('button[title="Show default details"]').click();
            document.querySelector('button[title="Show work details"]').click();
        """)
        wait_for("the sheet of work", lambda: page.text(self.sheet + " h2") == "work")
        self.wait_figures()
        self.assertIn("Sam (Work)", page.text(self.sheet))
        self.assertNotIn("Sam Rivera", page.text(self.sheet))
        self.assertEqual(page.attr('button[title="Show default details"]', "aria-pressed"), "false")
        self.assertEqual(page.attr('button[title="Show work details"]', "aria-pressed"), "true")

    def test_a_second_click_and_the_close_button_close_the_sheet(self):
        page = self.page
        for close in ('button[title="Show work details"]', 'button[aria-label="Close details"]'):
            with self.subTest(close=close):
                self.open_details("Show work details", "work")
                page.click(close)
                wait_for("the sheet to close",
                         lambda: page.exists(self.sheet + "[data-state=closed]"))
                self.assertFalse(page.exists(self.sheet + " h2"))
                self.assertEqual(page.attr('button[title="Show work details"]', "aria-pressed"),
                                 "false")

    def test_the_data_folder_opens_and_its_path_is_copied(self):
        page = self.page
        self.open_details("Show work details", "work")
        self.wait_figures()
        data_dir = os.path.join(self.support, "Claude-WORK")
        page.click_button("Open data folder", self.sheet)
        uri = "file://" + page.js("return encodeURI(arguments[0])", data_dir)

        def opened():
            with contextlib.suppress(FileNotFoundError), open(self.opened) as f:
                return uri in f.read().splitlines()
        wait_for("the file manager", opened)

        page.click_button("Copy data dir path", self.sheet)
        # Pasted with real keys into a field of the page.
        page.js("""
            const f = document.createElement("input");
            f.id = "e2e-paste";
            f.style.cssText = "position:fixed;left:300px;top:300px;width:300px;z-index:99";
            document.body.appendChild(f);
        """)
        self.addCleanup(page.js, "document.getElementById('e2e-paste')?.remove()")
        page.click("#e2e-paste")
        self.desk.x11.press_keys(self.desk.x11.app_window("Tandrel"), "Control_L", "v")
        wait_for("the pasted path", lambda: page.js(
            "return document.getElementById('e2e-paste').value") == data_dir)

    def test_a_codex_profile_has_no_figures_but_its_actions(self):
        page = self.page
        page.tab("Codex")
        self.addCleanup(page.tab, "Claude")
        self.open_details("Show Codex work details", "work")
        self.assertIn("Usage and account figures are read for Claude Desktop profiles only.",
                      page.text(self.sheet))
        self.assertFalse(page.exists(self.sheet + " [role=meter]"))
        for name in ("Launch this profile", "Open data folder", "Copy data dir path"):
            self.assertTrue(page.button(name, self.sheet))
        self.assertEqual(page.attr(page.button("Delete profile…", self.sheet), "title"), "Delete work")
        page.assert_looks_right(self, "detail-codex")
        page.click('button[title="Show Codex work details"]')
        wait_for("the sheet to close", lambda: page.exists(self.sheet + "[data-state=closed]"))
        self.open_details("Show Codex default details", "default")
        self.assertEqual(page.attr(page.button("Delete profile…", self.sheet), "title"),
                         "Delete Default Codex")



class DeleteTest(LibraryCase):
    """The delete dialog asks first; the launcher goes, the data folder only when asked."""

    sheet = 'aside[aria-label="Details"]'

    def open_dialog(self, title, name, dialog_name=None, codex=False):
        page = self.page
        page.click(f'button[title="{title}"]')
        wait_for("the sheet", lambda: page.text(self.sheet + " h2") == name)
        if not codex:
            wait_for("the figures", lambda: page.exists(self.sheet + " [role=meter]"))
        page.click_button("Delete profile…", self.sheet)
        dialog = f'[role=dialog][aria-label="Delete {dialog_name or name}"]'
        wait_for("the delete dialog", lambda: page.exists(dialog))
        return dialog

    def registry_names(self):
        with open(self.path(".config", "orvane", "profiles.json")) as f:
            return [p["name"] for p in json.load(f)["profiles"]]

    def test_deleting_a_profile_keeps_its_data_unless_asked(self):
        page = self.page
        dialog = self.open_dialog("Show research details", "research")
        self.assertEqual(page.text(dialog + " p"), "Delete “research”? This can’t be undone.")
        self.assertEqual(page.texts(dialog + " li"),
                         ["Launcher app", "Code CLI alias claude-research", "Registry entry"])
        box = dialog + " button[role=checkbox]"
        self.assertEqual(page.attr(box, "aria-checked"), "false")
        self.assertIn("Also delete login + chats (data dir)", page.text(dialog))
        page.assert_looks_right(self, "delete-dialog")
        # Nothing goes before the confirm.
        self.assertTrue(os.path.isdir(self.path("Applications", "Claude Research.app")))

        page.click_button("Delete launcher", dialog)
        page.wait_toast("Deleted research.")
        wait_for("the row to go", lambda: "profile:research" not in page.row_ids())
        wait_for("the sheet to close", lambda: page.exists(self.sheet + "[data-state=closed]"))
        self.assertFalse(page.exists(dialog))
        self.assertIn(f"{len(page.row_ids())}/{len(page.row_ids())}", page.region())
        self.assertFalse(os.path.lexists(self.path("Applications", "Claude Research.app")))
        self.assertTrue(os.path.isdir(os.path.join(self.support, "Claude-Research")))
        self.assertNotIn("research", self.registry_names())
        with open(self.path(".zshrc")) as f:
            self.assertNotIn("claude-research", f.read())

    def test_deleting_with_erase_removes_the_data_folder_too(self):
        page = self.page
        dialog = self.open_dialog("Show work details", "work")
        page.click(dialog + " button[role=checkbox]")
        wait_for("the erase label", lambda: page.find_button("Delete + erase data", dialog))
        self.assertEqual(page.attr(dialog + " button[role=checkbox]", "aria-checked"), "true")
        page.assert_looks_right(self, "erase-confirmation")
        page.click_button("Delete + erase data", dialog)
        page.wait_toast("Deleted work — data erased.")
        wait_for("the row to go", lambda: "profile:work" not in page.row_ids())
        self.assertFalse(os.path.lexists(self.path("Applications", "Claude WORK.app")))
        self.assertFalse(os.path.lexists(os.path.join(self.support, "Claude-WORK")))
        # The profile's Codex part is not the Claude delete's to remove.
        self.assertTrue(os.path.isdir(os.path.join(self.support, "Codex-WORK")))

    def test_a_codex_profile_is_deleted_from_the_codex_side_bar(self):
        page = self.page
        page.tab("Codex")
        self.addCleanup(page.tab, "Claude")
        wait_for("the Codex rows", lambda: page.row_ids(codex=True))
        dialog = self.open_dialog("Show Codex side-project details", "side-project", codex=True)
        self.assertEqual(page.texts(dialog + " li"), ["Launcher app", "Registry entry"])
        self.assertIn("Also delete login (data dir)", page.text(dialog))
        page.click(dialog + " button[role=checkbox]")
        page.click_button("Delete + erase data", dialog)
        page.wait_toast("Deleted Codex side-project — data erased.")
        wait_for("the row to go", lambda: "profile:side-project" not in page.row_ids(codex=True))
        self.assertFalse(os.path.lexists(self.path("Applications", "Codex Side Project.app")))
        self.assertFalse(os.path.lexists(os.path.join(self.support, "Codex-Side Project")))

    def test_the_default_install_needs_the_opt_in_and_cancel_deletes_nothing(self):
        page = self.page
        dialog = self.open_dialog("Show default details", "default", "Default ~/.claude")
        self.assertEqual(page.texts(dialog + " li"),
                         ["The real ~/Library Claude data dir — your primary login + all chats"])
        self.assertIn("I understand this erases the real Claude install — its login and all data.",
                      page.text(dialog))
        confirm = page.button("Delete launcher", dialog)
        self.assertTrue(page.js("return document.querySelector(arguments[0]).disabled", confirm))
        page.click(dialog + " button[role=checkbox]")
        confirm = wait_for("the erase label", lambda: page.find_button("Delete + erase data", dialog))
        self.assertFalse(page.js("return document.querySelector(arguments[0]).disabled", confirm))
        page.assert_looks_right(self, "delete-default")
        page.click_button("Cancel", dialog)
        wait_for("the dialog to close", lambda: not page.exists(dialog))
        # Opened again, the opt-in starts unchecked.
        page.click_button("Delete profile…", self.sheet)
        wait_for("the dialog", lambda: page.exists(dialog))
        self.assertEqual(page.attr(dialog + " button[role=checkbox]", "aria-checked"), "false")
        # A press outside closes it too.
        page.press_at(450, 400)
        wait_for("the dialog to close", lambda: not page.exists(dialog))
        self.assertTrue(os.path.isdir(os.path.join(self.support, "Claude")))
        self.assertIn("default", page.row_ids())


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[2:])
