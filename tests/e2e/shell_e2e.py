"""End-to-end tests of the shell: the real window under Xvfb through WebKitWebDriver.

    dbus-run-session -- python3 tests/e2e/shell_e2e.py BUILD_DIR [TestClass ...]

Each class runs the application in its own display and home folder.
"""

import contextlib
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Desktop, WebDriverError, wait_for  # noqa: E402

BUILD = None  # the build folder, from the command line


def binary(name):
    return os.path.join(BUILD, name)


def open_desktop(test, launch=None, **options):
    """A Desktop (and the app launched on it), closed again even when launching fails."""
    desk = Desktop(**options).__enter__()
    try:
        app = desk.launch(binary(launch)) if launch else None
    except BaseException:
        desk.__exit__(None, None, None)
        raise
    return desk, app


def process_gone(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(")")[-1].split()[0] in ("Z", "X")
    except (FileNotFoundError, ProcessLookupError):
        return True


class WindowTest(unittest.TestCase):
    """Window `main` as the configuration describes it, and the capability list."""

    @classmethod
    def setUpClass(cls):
        cls.desk, cls.app = open_desktop(cls, "tandrel")

    @classmethod
    def tearDownClass(cls):
        cls.desk.__exit__(None, None, None)

    def inner_size(self):
        return self.app.execute("return [window.innerWidth, window.innerHeight]")

    def test_opens_at_1100_by_760_titled_tandrel_without_a_title_bar(self):
        x11 = self.desk.x11
        window = wait_for("the window", lambda: x11.app_window("Tandrel"))
        self.assertTrue(x11.is_viewable(window))
        self.assertEqual(x11.name(window), "Tandrel")
        rect = self.app.window_rect()
        self.assertEqual((rect["width"], rect["height"]), (1100, 760))
        # The web content fills the whole inner size: no title bar takes a part.
        self.assertEqual(self.inner_size(), [1100, 760])
        self.assertEqual(self.app.url(), "tandrel://app/index.html")

    def test_cannot_be_made_smaller_than_920_by_640(self):
        try:
            self.app.set_window_rect(width=500, height=400)
            wait_for("the smallest size", lambda: self.inner_size() == [920, 640])
            result = self.app.call("shell", "window:set_size", {"width": 300, "height": 200})
            self.assertEqual(result, {"ok": None})
            self.assertEqual(self.inner_size(), [920, 640])
            self.app.call("shell", "window:set_size", {"width": 1000, "height": 700})
            wait_for("the asked size", lambda: self.inner_size() == [1000, 700])
            self.assertEqual(
                self.app.call("shell", "window:set_size", {"width": "wide", "height": 700}),
                {"err": 'invalid args `width` for command `window:set_size`: invalid type: '
                        'string "wide", expected f64', "type": "string"})
        finally:
            self.app.call("shell", "window:set_size", {"width": 1100, "height": 760})
            wait_for("the first size again", lambda: self.inner_size() == [1100, 760])

    def test_capability_list(self):
        answers = {
            "app:version": {"ok": "0.11.0"},
            "app:name": {"ok": "Tandrel"},
            "app:identifier": {"ok": "com.tandrel.app"},
            "window:is_maximized": {"ok": False},
            "window:center": {"ok": None},
            "window:hide": {"err": "Not allowed: window:hide", "type": "string"},
            "window:show": {"err": "Not allowed: window:show", "type": "string"},
            "window:set_title": {"err": "Not allowed: window:set_title", "type": "string"},
            "fs:read_file": {"err": "Not allowed: fs:read_file", "type": "string"},
            # The updater answers (off the main thread) without touching the network.
            "updater:download": {"err": "No update to download: check for updates first",
                                 "type": "string"},
            "updater:install": {"err": "No update downloaded: download it first",
                                "type": "string"},
        }
        for op, want in answers.items():
            with self.subTest(op=op):
                self.assertEqual(self.app.call("shell", op), want)
        self.assertIn(self.app.call("shell", "window:is_focused")["ok"], (True, False))
        # Still titled as configured after the refused set_title.
        x11 = self.desk.x11
        self.assertEqual(x11.name(x11.app_window("Tandrel")), "Tandrel")

    def test_product_commands_round_trip(self):
        # An empty home: the default installs are listed even so, as a JSON array.
        listed = self.app.call("invoke", "list_code_installs")
        self.assertIsInstance(listed.get("ok"), list, listed)
        self.assertEqual(self.app.call("invoke", "open_url", {"url": "ftp://example.com"}),
                         {"err": "Only http(s) URLs are allowed", "type": "string"})
        self.assertEqual(
            self.app.call("invoke", "send_feedback", {"email": "me@example.com"}),
            {"err": "invalid args `message` for command `send_feedback`: command send_feedback "
                    "missing required key message", "type": "string"})
        self.assertEqual(
            self.app.call("invoke", "reveal_path", {"path": 7}),
            {"err": "invalid args `path` for command `reveal_path`: invalid type: integer `7`, "
                    "expected a string", "type": "string"})

    def test_takes_the_startup_snapshot_beside_the_window(self):
        # Taken on a thread of its own once the window is up; it may still be running.
        listed = wait_for("the start-up snapshot", lambda: self.app.call("invoke", "list_backups")
                          .get("ok"))
        startup = [m for m in listed if m["reason"] == "startup"]
        self.assertEqual(len(startup), 1, listed)
        self.assertEqual(startup[0]["label"], "Startup safety backup")

    def test_unknown_command_is_rejected_with_a_bare_text(self):
        for name in ("list_backup", "no_such_command", "List_desktop_installs"):
            with self.subTest(name=name):
                self.assertEqual(self.app.call("invoke", name, {"x": 1}),
                                 {"err": f"Command {name} not found", "type": "string"})


class BridgeTest(unittest.TestCase):
    """Commands and events through the page (the end-to-end build's test rows)."""

    @classmethod
    def setUpClass(cls):
        cls.desk, cls.app = open_desktop(cls, "tandrel-e2e")

    @classmethod
    def tearDownClass(cls):
        cls.desk.__exit__(None, None, None)

    def test_result_resolves_the_promise_as_json(self):
        result = self.app.call("invoke", "e2e_echo", {
            "text": "héllo · “x”",
            "app": "ignored",
            "changes": [["row", "profile:w", True, None],
                        {"row_id": "r2", "target_install_id": "t", "wants": False,
                         "source_install_id": "default", "extra": 1}]})
        self.assertEqual(result, {"ok": {"text": "héllo · “x”", "changes": [
            {"row_id": "row", "target_install_id": "profile:w", "wants": True,
             "source_install_id": None},
            {"row_id": "r2", "target_install_id": "t", "wants": False,
             "source_install_id": "default"}]}})

    def test_errors_reject_with_the_bare_text(self):
        cases = [
            ({"text": "refuse", "changes": []}, "Refused — as asked: “refuse”"),
            ({"changes": []},
             "invalid args `text` for command `e2e_echo`: command e2e_echo missing required key "
             "text"),
            ({"text": 5, "changes": []},
             "invalid args `text` for command `e2e_echo`: invalid type: integer `5`, expected a "
             "string"),
            ({"text": "t", "changes": [["a", "b", True]]},
             "invalid args `changes` for command `e2e_echo`: invalid length 3, expected struct "
             "LibraryCellChange with 4 elements"),
            ({"text": "t", "changes": [{"row_id": "a", "wants": True}]},
             "invalid args `changes` for command `e2e_echo`: missing field `target_install_id`"),
        ]
        for args, text in cases:
            with self.subTest(args=args):
                self.assertEqual(self.app.call("invoke", "e2e_echo", args),
                                 {"err": text, "type": "string"})

    def test_events_from_any_thread_arrive_in_order(self):
        self.app.execute("""
            window.__got = [];
            window.__TANDREL__.listen("e2e://burst", (e) => window.__got.push(e));
            window.__TANDREL__.listen("e2e://burst", () => {}).then((stop) => stop());
            window.__TANDREL__.listen("e2e://other", (e) => window.__got.push(e));
        """)
        self.assertEqual(self.app.call("invoke", "e2e_emit_burst", {"event": "e2e://burst"}),
                         {"ok": None})
        got = wait_for("41 events", lambda: (lambda g: g if len(g) >= 41 else None)(
            self.app.execute("return window.__got")))
        self.assertEqual([e["payload"]["n"] for e in got], list(range(41)))
        self.assertEqual(got[-1]["payload"], {"n": 40, "from": "main"})
        self.assertEqual({e["event"] for e in got}, {"e2e://burst"})
        self.assertEqual(len({e["id"] for e in got}), 1)

    def test_a_listener_that_stops_hears_nothing_more(self):
        self.app.execute_async("""
            const done = arguments[0];
            window.__late = [];
            window.__TANDREL__.listen("e2e://late", (e) => window.__late.push(e.payload.n))
              .then((stop) => { window.__stopLate = stop; done(true); });
        """)
        self.app.call("invoke", "e2e_emit_burst", {"event": "e2e://late"})
        wait_for("the first burst", lambda: len(self.app.execute("return window.__late")) == 41)
        self.app.execute("window.__stopLate()")
        self.app.call("invoke", "e2e_emit_burst", {"event": "e2e://late"})
        # A second listener added after the stop proves the burst has been delivered.
        self.app.execute("""
            window.__probe = 0;
            window.__TANDREL__.listen("e2e://late", () => { window.__probe += 1; });
        """)
        self.app.call("invoke", "e2e_emit_burst", {"event": "e2e://late"})
        wait_for("the probe's burst", lambda: self.app.execute("return window.__probe") == 41)
        self.assertEqual(len(self.app.execute("return window.__late")), 41)


class NavigationTest(unittest.TestCase):
    """The window stays on its own page; web links go to the system browser."""

    @classmethod
    def setUpClass(cls):
        cls.bin = tempfile.mkdtemp(prefix="tandrel-e2e-bin-")
        cls.opened = os.path.join(cls.bin, "opened.txt")
        opener = os.path.join(cls.bin, "xdg-open")
        with open(opener, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$*" >> "{cls.opened}"\n')
        os.chmod(opener, stat.S_IRWXU)
        cls.desk, cls.app = open_desktop(cls, "tandrel", path_prefix=cls.bin)

    @classmethod
    def tearDownClass(cls):
        cls.desk.__exit__(None, None, None)
        shutil.rmtree(cls.bin, ignore_errors=True)

    def opened_urls(self):
        try:
            with open(self.opened) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def test_a_clicked_web_link_opens_in_the_system_browser(self):
        self.app.execute("""
            window.__marker = "still here";
            const a = document.createElement("a");
            a.id = "e2e-link"; a.href = "https://example.com/page?q=1&r=2"; a.textContent = "link";
            a.style.cssText = "position:fixed;left:300px;top:300px;font-size:40px;z-index:99";
            document.body.appendChild(a);
        """)
        self.app.click(self.app.find_css("#e2e-link"))
        wait_for("the opener", lambda: "https://example.com/page?q=1&r=2" in self.opened_urls())
        self.assertEqual(self.app.url(), "tandrel://app/index.html")
        self.assertEqual(self.app.execute("return window.__marker"), "still here")

    def test_navigation_away_is_refused(self):
        before = len(self.opened_urls())
        self.app.execute("""
            window.__marker2 = "kept";
            window.open("https://example.com/popup");
            location.href = "https://example.com/away";
        """)
        # Give the refused navigation time to have happened, then look.
        time.sleep(1.0)
        self.assertEqual(self.app.url(), "tandrel://app/index.html")
        self.assertEqual(self.app.execute("return window.__marker2"), "kept")
        self.assertEqual(len(self.opened_urls()), before, "nothing the user did not click opens")


class LifecycleTest(unittest.TestCase):
    """Close hides, a second launch shows the same page, Ctrl+Q quits."""

    def setUp(self):
        self.desk, self.app = open_desktop(self, "tandrel")
        self.addCleanup(self.desk.__exit__, None, None, None)
        self.x11 = self.desk.x11
        self.window = wait_for("the window", lambda: self.x11.app_window("Tandrel"))
        self.pid = self.x11.pid(self.window)

    def second_launch(self):
        started = self.desk.run([binary("tandrel")])
        self.assertEqual(started.returncode, 0, started.stderr)
        wait_for("the window to show again", lambda: self.x11.is_viewable(self.window))

    def test_close_hides_and_a_second_launch_shows_the_same_page(self):
        self.app.execute("window.__state = 'kept'; document.body.dataset.e2e = 'kept';")
        self.x11.request_close(self.window)
        wait_for("the window to hide", lambda: not self.x11.is_viewable(self.window))
        self.assertFalse(process_gone(self.pid), "closing must not end the application")
        # The page lives on in the hidden window and still answers.
        self.assertEqual(self.app.call("shell", "app:name"), {"ok": "Tandrel"})

        self.second_launch()
        self.assertEqual(self.x11.app_window("Tandrel"), self.window)
        self.assertEqual(self.app.execute("return [window.__state, document.body.dataset.e2e]"),
                         ["kept", "kept"])
        self.assertEqual(self.app.execute("return [window.innerWidth, window.innerHeight]"),
                         [1100, 760])
        # A reopen while the window is shown changes nothing.
        self.second_launch()
        self.assertEqual(self.app.execute("return window.__state"), "kept")

    def test_the_pages_close_is_a_close_request(self):
        self.assertEqual(self.app.call("shell", "window:close"), {"ok": None})
        wait_for("the window to hide", lambda: not self.x11.is_viewable(self.window))
        self.assertFalse(process_gone(self.pid))
        self.second_launch()

    def web_processes(self):
        return {self.x11.pid(w) for w in self.x11.top_level_windows()
                if self.x11.name(w) == "WebKitWebProcess"}

    def test_restart_starts_the_application_anew(self):
        old_pages = wait_for("the page's process", self.web_processes)
        with contextlib.suppress(WebDriverError):  # the session goes with the old image
            self.app.call("shell", "process:restart")

        # The process image is replaced in place (same process id): the sign
        # of the new one is a page process of its own and a shown window.
        def restarted():
            window = self.x11.app_window("Tandrel")
            fresh = self.web_processes() - old_pages
            return fresh and window and self.x11.is_viewable(window) and window
        window = wait_for("the restarted application", restarted)
        pid = self.x11.pid(window)
        self.assertEqual(pid, self.pid)
        self.assertTrue(all(process_gone(p) for p in old_pages))
        try:
            # It is the primary instance again: a second launch activates it.
            started = self.desk.run([binary("tandrel")])
            self.assertEqual(started.returncode, 0, started.stderr)
            self.assertFalse(process_gone(pid))
        finally:
            os.kill(pid, 15)

    def test_exit_ends_the_application(self):
        self.assertEqual(self.app.call("shell", "process:exit", {"code": "x"}),
                         {"err": 'invalid args `code` for command `process:exit`: invalid type: '
                                 'string "x", expected i32', "type": "string"})
        with contextlib.suppress(WebDriverError):  # the session may go with the process
            self.app.execute("window.__TANDREL__.shell('process:exit', {code: 0})")
        wait_for("the application to end", lambda: process_gone(self.pid))

    def test_ctrl_q_quits(self):
        self.app.execute("""
            window.__keys = [];
            document.addEventListener("keydown", (e) => window.__keys.push(e.key));
        """)
        self.x11.press_keys(self.window, "q")
        wait_for("the page to get the key", lambda: "q" in self.app.execute("return window.__keys"))
        self.assertFalse(process_gone(self.pid), "a plain q must not quit")
        self.x11.press_keys(self.window, "Control_L", "q")
        wait_for("the application to end", lambda: process_gone(self.pid))


class BuildFailureTest(unittest.TestCase):
    def test_no_display_ends_with_status_101(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["GDK_BACKEND"] = "x11"
        r = subprocess.run([binary("tandrel")], env=env, capture_output=True, text=True,
                           timeout=30)
        self.assertEqual(r.returncode, 101)
        self.assertEqual(r.stderr.splitlines()[-1], "error while building Tandrel: cannot open "
                                                    "display: ")


class InvokeToolTest(unittest.TestCase):
    """build/tandrel-invoke over the application's own table."""

    def invoke(self, *args):
        with tempfile.TemporaryDirectory(prefix="tandrel-e2e-home-") as home:
            env = dict(os.environ, HOME=home)
            return subprocess.run([binary("tandrel-invoke"), *args], env=env,
                                  capture_output=True, text=True, timeout=30)

    def test_answers_outside_the_table_and_unreadable_arguments(self):
        r = self.invoke("no_such_command", '{"x":1}')
        self.assertEqual((r.returncode, r.stdout, r.stderr),
                         (1, "", "Command no_such_command not found\n"))
        r = self.invoke("no_such_command")
        self.assertEqual((r.returncode, r.stderr), (1, "Command no_such_command not found\n"))
        r = self.invoke("no_such_command", "{oops")
        self.assertEqual(r.returncode, 1)
        self.assertTrue(r.stderr.startswith("Invalid JSON arguments: "), r.stderr)
        r = self.invoke()
        self.assertEqual((r.returncode, r.stderr), (2, "usage: tandrel-invoke NAME [JSON-ARGS]\n"))


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[2:])
