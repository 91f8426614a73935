"""End-to-end tests of the front end's frame: the real embedded page in the real
window under Xvfb through WebKitWebDriver, with the service on loopback.

    dbus-run-session -- python3 tests/e2e/frontend_e2e.py BUILD_DIR [TestClass ...]

The window is the end-to-end build (tandrel-e2e), which takes the service
address and the update key from TANDREL_E2E_SERVICE_ADDRESS and
TANDREL_E2E_UPDATE_PUBKEY; everything else is the product's own. Each class
runs the application in its own display and home folder; the updater classes
run a copy of the executable, since an install replaces the file it runs from.
"""

import base64
import hashlib
import json
import os
import platform
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import ESCAPE, Desktop, WebDriverError, wait_for  # noqa: E402
from loopback_service import LoopbackService  # noqa: E402

BUILD = None  # the build folder, from the command line
MINISIGN = "/usr/bin/minisign"
MANIFEST = "/releases/latest.json"
FEEDBACK = "/v1/feedback"
PACKAGE = "/releases/tandrel-0.12.0"
CURRENT_VERSION = "0.11.0"

# The frame as the page shows it, read in one go.
FRAME_SCRIPT = """
    const banner = document.querySelector("header + [role=status]");
    const dialog = document.querySelector("[role=dialog]");
    const names = (root) => root ? [...root.querySelectorAll("button")].map(
        (b) => b.getAttribute("aria-label") || b.textContent.trim()) : [];
    const text = (root) => {  // without the buttons' own texts
        const copy = root.cloneNode(true);
        copy.querySelectorAll("button").forEach((b) => b.remove());
        return copy.textContent;
    };
    const bar = banner && banner.querySelector("[role=progressbar]");
    return {
        banner: banner && text(banner),
        bannerButtons: names(banner),
        progress: bar && bar.getAttribute("aria-valuenow"),
        dialog: dialog && dialog.textContent,
        alert: dialog && (dialog.querySelector("[role=alert]") || {}).textContent || null,
    };
"""


def binary(name):
    return os.path.join(BUILD, name)


class Frame:
    """The application's page, seen and used as a user would."""

    def __init__(self, app):
        self.app = app

    def state(self):
        return self.app.execute(FRAME_SCRIPT)

    def mounted(self):
        """Waits for the frame: the page's script mounts it after the document is complete."""
        wait_for("the frame", lambda: self.app.execute(
            "return document.querySelector('header button') !== null"))

    def reload(self):
        self.app.refresh()
        self.mounted()

    def wait(self, what, condition):
        return wait_for(what, lambda: (lambda s: s if condition(s) else None)(self.state()))

    def hover_until(self, what, element, condition):
        """Keeps the pointer moving by a pixel on the element (or an empty spot
        of the page) until `condition` holds: one jump of the pointer is one
        pointer event, and a tooltip notices a pointer that left it only on a
        later one, as a hand on a mouse gives it."""
        step = [0]

        def moved():
            step[0] ^= 1
            if element:
                self.app.pointer_to(element, x=step[0])
            else:
                self.app.pointer_to(x=600 + step[0], y=400)
            return condition()
        return wait_for(what, moved, interval=0.1)

    def click_label(self, name):
        self.app.click(self.app.find_css(f'[aria-label="{name}"]'))

    def click_text(self, text, within="body"):
        self.app.click(self.app.find(
            "xpath", f'//{within}//button[normalize-space()="{text}"]'))

    def field(self, label):
        return self.app.find_css(f'[role=dialog] [aria-label="{label}"]')

    def value(self, label):
        return self.app.execute(
            "return document.querySelector(arguments[0]).value",
            f'[role=dialog] [aria-label="{label}"]')


def open_window(service, launch="tandrel-e2e", key=None):
    """A Desktop on the loopback service with the app launched; closed again by the test."""
    env = {"TANDREL_E2E_SERVICE_ADDRESS": service.address}
    if key:
        env["TANDREL_E2E_UPDATE_PUBKEY"] = key.setting
    desk = Desktop(env=env).__enter__()
    try:
        app = desk.launch(launch if os.path.isabs(launch) else binary(launch))
        Frame(app).mounted()
    except BaseException:
        desk.__exit__(None, None, None)
        raise
    return desk, app


def no_update():
    return {"status": 200, "content_type": "application/json",
            "body": json.dumps({"version": CURRENT_VERSION, "platforms": {}})}


# ---------------------------------------------------------------- signing ----

class MinisignKey:
    """A key pair made with minisign -G -W (no password), in `folder`."""

    def __init__(self, folder):
        os.makedirs(folder)
        self.public = os.path.join(folder, "key.pub")
        self.secret = os.path.join(folder, "key.sec")
        subprocess.run([MINISIGN, "-G", "-W", "-p", self.public, "-s", self.secret], check=True,
                       capture_output=True, timeout=30)
        with open(self.public, "rb") as f:
            self.setting = base64.b64encode(f.read()).decode()

    def sign(self, path, comment):
        """The manifest's "signature": base64 of minisign's signature file."""
        sig = path + ".minisig"
        subprocess.run([MINISIGN, "-S", "-s", self.secret, "-m", path, "-x", sig, "-t", comment],
                       check=True, capture_output=True, timeout=30)
        with open(sig, "rb") as f:
            return base64.b64encode(f.read()).decode()


def platform_key():
    return f"linux-{platform.machine()}"


def manifest(service, version, package_path, signature):
    return {"status": 200, "content_type": "application/json", "body": json.dumps({
        "version": version, "notes": "Faster and kinder.", "pub_date": "2025-05-01T12:00:00Z",
        "platforms": {platform_key(): {"url": service.url(package_path),
                                       "signature": signature}}})}


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class UpdaterFixture:
    """A copy of the executable to update, a trusted key and a stranger's key."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="tandrel-e2e-update-")
        self.app_dir = os.path.join(self.dir, "app")
        os.makedirs(self.app_dir)
        self.executable = os.path.join(self.app_dir, "tandrel")
        shutil.copy2(binary("tandrel-e2e"), self.executable)
        self.key = MinisignKey(os.path.join(self.dir, "trusted"))
        self.stranger = MinisignKey(os.path.join(self.dir, "stranger"))

    def file(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class WindowCase(unittest.TestCase):
    """One window on its own loopback service for the class's tests, which
    answers "no update" until a test says otherwise."""

    launch = "tandrel-e2e"
    key = None

    @classmethod
    def setUpClass(cls):
        cls.service = LoopbackService().__enter__()
        cls.addClassCleanup(cls.service.__exit__, None, None, None)
        cls.service.route(MANIFEST, **no_update())
        cls.desk, cls.app = open_window(cls.service, cls.launch, key=cls.key)
        cls.addClassCleanup(cls.desk.__exit__, None, None, None)
        cls.frame = Frame(cls.app)


# ---------------------------------------------------------------- toolbar ----

class ToolbarTest(WindowCase):
    """The title-bar toolbar as it renders in the window."""

    def test_title_mark_and_buttons(self):
        got = self.app.execute("""
            const header = document.querySelector("header");
            const box = (e) => { const r = e.getBoundingClientRect();
                                 return [Math.round(r.width), Math.round(r.height)]; };
            const style = getComputedStyle(header);
            const mark = header.querySelector("img");
            const title = [...header.querySelectorAll("span")].find(
                (s) => s.textContent === "Tandrel");
            const controls = [...header.querySelectorAll(
                "button, [role=separator], [data-orientation]")];
            return {
                document: document.title,
                header: [box(header)[1], style.paddingLeft, style.paddingRight],
                mark: [mark.alt, mark.getAttribute("src"), mark.complete && mark.naturalWidth > 0,
                       box(mark), getComputedStyle(mark).borderRadius],
                title: title && [getComputedStyle(title).fontSize,
                                 getComputedStyle(title).fontFamily.split(",")[0]],
                controls: controls.map((e) => e.tagName === "BUTTON"
                    ? [e.getAttribute("aria-label") || e.textContent.trim(), box(e)[1]]
                    : ["separator", box(e)[1]]),
                iconWidths: ["Toggle theme", "Send feedback", "Check for updates"].map(
                    (n) => box(header.querySelector(`[aria-label="${n}"]`))[0]),
            };
        """)
        self.assertEqual(got["document"], "Orvane")
        self.assertEqual(got["header"], [45, "80px", "16px"])
        self.assertEqual(got["mark"], ["Tandrel", "./logo-mark.png", True, [16, 16], "4px"])
        self.assertEqual(got["title"], ["14px", "Fraunces"])
        self.assertEqual(got["controls"], [["Toggle theme", 28], ["Backups and restore", 28],
                                           ["Send feedback", 28], ["Check for updates", 28],
                                           ["separator", 16], ["Refresh", 28]])
        self.assertEqual(got["iconWidths"], [28, 28, 28])

    def test_tooltips_name_each_control(self):
        tips = {"Toggle theme": "Theme: system",
                "Backups and restore": "Backups & restore — roll back to a snapshot",
                "Send feedback": "Send feedback",
                "Check for updates": "Check for updates"}
        shown = "return [...document.querySelectorAll('[role=tooltip]')].map((t) => t.textContent)"
        for name, tip in tips.items():
            with self.subTest(control=name):
                self.frame.hover_until("no tooltip", None, lambda: self.app.execute(shown) == [])
                control = self.app.find_css(f'[aria-label="{name}"]')
                self.frame.hover_until(f"the tooltip {tip!r}", control,
                                       lambda: self.app.execute(shown) == [tip])
        self.app.pointer_to(x=600, y=400)

    def test_refresh_remounts_the_page_below(self):
        self.app.execute("document.querySelector('main').dataset.e2e = 'old';"
                         "window.__kept = 'yes';")
        self.frame.click_text("Refresh", within="header")
        wait_for("a fresh page", lambda: self.app.execute(
            "const m = document.querySelector('main'); return m && !m.dataset.e2e;"))
        # The document itself stays: only the library page is mounted anew.
        self.assertEqual(self.app.execute("return window.__kept"), "yes")


# ---------------------------------------------------------------- theme ------

class ThemeTest(WindowCase):
    """The theme cycle, kept under "tdl.theme" across reloads."""

    def shown(self):
        return self.app.execute("""
            const icon = document.querySelector('[aria-label="Toggle theme"] svg');
            return {
                stored: localStorage.getItem("tdl.theme"),
                dark: document.documentElement.classList.contains("dark"),
                systemDark: matchMedia("(prefers-color-scheme: dark)").matches,
                icon: [...icon.classList].find(
                    (c) => c.startsWith("lucide-") && c !== "lucide-icon"),
                background: getComputedStyle(document.body).backgroundImage,
            };
        """)

    def test_cycles_light_dark_system_and_survives_a_reload(self):
        first = self.shown()
        self.assertEqual(first["stored"], None)
        self.assertEqual(first["dark"], first["systemDark"], "system follows the appearance")
        self.assertEqual(first["icon"], "lucide-sun-moon")

        light_gradient = "rgb(246, 236, 215)"
        dark_gradient = "rgb(42, 38, 34)"
        expected = [("light", False, "lucide-sun", light_gradient),
                    ("dark", True, "lucide-moon", dark_gradient),
                    ("system", first["systemDark"], "lucide-sun-moon", None),
                    ("light", False, "lucide-sun", light_gradient)]
        for theme, dark, icon, gradient in expected:
            with self.subTest(theme=theme):
                self.app.click(self.app.find_css('[aria-label="Toggle theme"]'))
                now = wait_for(f"the theme {theme}", lambda: (
                    lambda s: s if s["stored"] == theme else None)(self.shown()))
                self.assertEqual((now["dark"], now["icon"]), (dark, icon))
                if gradient:
                    self.assertIn(gradient, now["background"])
                self.frame.reload()
                again = self.shown()
                self.assertEqual((again["stored"], again["dark"], again["icon"]),
                                 (theme, dark, icon), "after a reload")


# ---------------------------------------------------------------- feedback ---

class FeedbackTest(WindowCase):
    """The feedback dialog through the real send_feedback to the loopback service."""

    def setUp(self):
        self.frame.reload()  # a fresh dialog: nothing typed, no error
        self.frame.click_label("Send feedback")
        self.frame.wait("the dialog", lambda s: s["dialog"])

    def send_button(self):
        return self.app.execute("""
            const b = [...document.querySelectorAll("[role=dialog] button")].find(
                (b) => ["Send", "Sending…"].includes(b.textContent));
            return b && [b.textContent, b.disabled];
        """)

    def test_sends_the_trimmed_texts_and_thanks(self):
        self.assertEqual(self.frame.state()["dialog"], "Send feedback"
                         "Ideas, bugs, requests — it goes straight to the maintainer.Send")
        self.assertEqual(self.app.execute("""
            return [...document.querySelectorAll("[role=dialog] textarea, [role=dialog] input")]
                .map((e) => e.placeholder);"""),
            ["What's on your mind?", "Your email (optional — so we can reply)"])
        self.assertEqual(self.send_button(), ["Send", True])
        self.app.send_keys(self.frame.field("Message"), " x ")
        self.assertEqual(self.send_button(), ["Send", True], "one character is too short")

        self.service.route(FEEDBACK, status=204)
        before = len(self.service.requests(FEEDBACK))
        self.app.send_keys(self.frame.field("Message"), "é · from the window  ")
        self.app.send_keys(self.frame.field("Email"), " me@example.com ")
        self.assertEqual(self.send_button(), ["Send", False])
        # The command holds the main thread (and with it the driver) until the
        # answer, so the page itself notes what its Send button goes through.
        self.app.execute("""
            const button = () => [...document.querySelectorAll("[role=dialog] button")].find(
                (b) => ["Send", "Sending…"].includes(b.textContent));
            const now = () => {
                const b = button();
                return b ? `${b.textContent}:${b.disabled}` : "gone";
            };
            window.__sendStates = [now()];
            new MutationObserver(() => {
                if (window.__sendStates.at(-1) !== now()) window.__sendStates.push(now());
            }).observe(document.body, {subtree: true, childList: true, characterData: true,
                                       attributes: true});
        """)
        self.frame.click_text("Send", within="*[@role='dialog']")

        thanks = "✓ Thanks — got it. We read everything."
        self.frame.wait("the thanks", lambda s: s["dialog"] and thanks in s["dialog"])
        self.assertEqual(self.app.execute("return window.__sendStates"),
                         ["Send:false", "Sending…:true", "gone"])
        [request] = self.service.requests(FEEDBACK)[before:]
        self.assertEqual(request["method"], "POST")
        self.assertEqual(request["headers"]["content-type"], "application/json")
        self.assertEqual(request["body"].decode(),
                         '{"email":"me@example.com","message":"x é · from the window",'
                         '"source":"app"}')
        self.frame.wait("the dialog to close", lambda s: s["dialog"] is None)

        # Reopened: the message is gone, the e-mail stays (an e-mail field's
        # value never keeps surrounding blanks).
        self.frame.click_label("Send feedback")
        self.frame.wait("the dialog", lambda s: s["dialog"])
        self.assertEqual((self.frame.value("Message"), self.frame.value("Email")),
                         ("", "me@example.com"))

    def test_a_refusal_shows_the_commands_text_and_keeps_what_was_typed(self):
        self.service.route(FEEDBACK, status=500, body="down")
        self.app.send_keys(self.frame.field("Message"), "Is anyone there?")
        self.frame.click_text("Send", within="*[@role='dialog']")
        text = "Couldn't send — check your connection. (The requested URL returned error: 500)"
        self.frame.wait("the refusal", lambda s: s["alert"] == text)
        self.assertEqual(self.send_button(), ["Send", False])
        # Closed and reopened, the dialog shows the same texts and error.
        self.frame.click_label("Close")
        self.frame.wait("the dialog to close", lambda s: s["dialog"] is None)
        self.frame.click_label("Send feedback")
        state = self.frame.wait("the dialog", lambda s: s["dialog"])
        self.assertEqual(state["alert"], text)
        self.assertEqual((self.frame.value("Message"), self.frame.value("Email")),
                         ("Is anyone there?", ""))

        # The e-mail left empty is sent as none, which the core sends as "".
        self.service.route(FEEDBACK, status=200)
        before = len(self.service.requests(FEEDBACK))
        self.frame.click_text("Send", within="*[@role='dialog']")
        self.frame.wait("the thanks", lambda s: s["dialog"] and "Thanks" in s["dialog"])
        self.assertEqual(self.service.requests(FEEDBACK)[before]["body"].decode(),
                         '{"email":"","message":"Is anyone there?","source":"app"}')

    def test_closes_from_its_backdrop_but_not_on_escape(self):
        before = len(self.service.requests(FEEDBACK))
        self.app.send_keys(self.frame.field("Message"), "draft")
        self.app.key_chord(ESCAPE)
        self.assertTrue(self.frame.state()["dialog"], "Escape does nothing")
        # A press inside the card keeps it open; one on the backdrop closes it.
        self.app.pointer_to(self.app.find_css("[role=dialog]"), click=True)
        self.assertTrue(self.frame.state()["dialog"])
        self.app.pointer_to(x=20, y=700, click=True)
        self.frame.wait("the dialog to close", lambda s: s["dialog"] is None)
        self.assertEqual(len(self.service.requests(FEEDBACK)), before, "nothing was sent")


# ---------------------------------------------------------------- updates ----

class UpdateCheckTest(WindowCase):
    """The banner for what the updater's checks report, and refused packages."""

    @classmethod
    def setUpClass(cls):
        cls.fixture = UpdaterFixture()
        cls.addClassCleanup(cls.fixture.close)
        cls.launch, cls.key = cls.fixture.executable, cls.fixture.key
        cls.original = digest(cls.fixture.executable)
        super().setUpClass()

    def offer(self, package, signature):
        self.service.route(PACKAGE, body=package)
        self.service.route(MANIFEST, **manifest(self.service, "0.12.0", PACKAGE, signature))

    def setUp(self):
        self.service.route(MANIFEST, **no_update())

    def settle_startup_check(self):
        """Reloads the page and waits until its silent check has been answered:
        once its request is in, a second check through the same updater is
        answered after it."""
        asked = len(self.service.requests(MANIFEST))
        self.frame.reload()
        wait_for("the silent check", lambda: len(self.service.requests(MANIFEST)) > asked)
        self.app.call("shell", "updater:check")

    def test_manual_check_up_to_date(self):
        self.settle_startup_check()
        self.assertIsNone(self.frame.state()["banner"], "no update: nothing shows")
        held = self.service.route(MANIFEST, hold=True, **no_update())
        self.frame.click_label("Check for updates")
        self.frame.wait("the checking row", lambda s: s["banner"] == "Checking for updates…")
        self.assertEqual(self.app.execute(
            "return document.querySelector('[aria-label=\"Check for updates\"]').disabled"), True)
        held.release()
        state = self.frame.wait("the answer", lambda s: s["banner"] != "Checking for updates…")
        self.assertEqual((state["banner"], state["bannerButtons"]),
                         ("You're on the latest version.", ["Dismiss"]))
        self.frame.click_label("Dismiss")
        self.frame.wait("the banner to go", lambda s: s["banner"] is None)

    def test_failures_of_the_checks(self):
        self.service.route(MANIFEST, status=500, body="down")
        self.settle_startup_check()
        self.assertIsNone(self.frame.state()["banner"], "a failed silent check shows nothing")
        self.frame.click_label("Check for updates")
        state = self.frame.wait("the error row", lambda s: "failed" in (s["banner"] or ""))
        self.assertEqual((state["banner"], state["bannerButtons"]),
                         ("Update failed — Couldn't check for updates (The requested URL "
                          "returned error: 500)", ["Dismiss"]))

    def test_offered_update_refused_for_its_signature(self):
        signed = b"#!/bin/sh\nexit 0\n" + b"#" * 4096 + b"\n"
        package = self.fixture.file("package", signed)
        self.offer(signed, self.fixture.stranger.sign(package, "tandrel 0.12.0 " + platform_key()))
        self.settle_startup_check()
        state = self.frame.wait("the offer", lambda s: s["banner"])
        self.assertEqual((state["banner"], state["bannerButtons"]),
                         ("Tandrel 0.12.0 is available · you're on 0.11.0",
                          ["Install & restart", "Later"]))
        self.frame.click_text("Install & restart")
        state = self.frame.wait("the refusal", lambda s: (s["banner"] or "").startswith(
            "Update failed"))
        self.assertEqual((state["banner"], state["bannerButtons"]),
                         ("Update failed — The update was signed with another key than this "
                          "build trusts", ["Retry", "Dismiss"]))

        # Retry downloads the held update again, and it is refused again.
        fetched = len(self.service.requests(PACKAGE))
        self.frame.click_text("Retry")
        wait_for("the second download", lambda: len(self.service.requests(PACKAGE)) > fetched)
        self.frame.wait("the refusal again", lambda s: s["banner"] == state["banner"])

        # Signed by the trusted key, but the bytes served are not the ones signed.
        signature = self.fixture.key.sign(package, "tandrel 0.12.0 " + platform_key())
        self.offer(b"#!/bin/sh\nexit 1\n" + b"#" * 4096 + b"\n", signature)
        self.frame.click_label("Check for updates")
        self.frame.wait("the new offer", lambda s: s["bannerButtons"] == ["Install & restart",
                                                                          "Later"])
        self.frame.click_text("Install & restart")
        state = self.frame.wait("the third refusal",
                                lambda s: "does not match" in (s["banner"] or ""))
        self.assertEqual(state["banner"],
                         "Update failed — The update's signature does not match the downloaded "
                         "package")
        self.assertEqual(digest(self.fixture.executable), self.original)
        self.assertEqual(os.listdir(self.fixture.app_dir), ["tandrel"], "nothing was written")

        self.frame.click_label("Dismiss")
        self.frame.wait("the banner to go", lambda s: s["banner"] is None)


class UpdateInstallTest(unittest.TestCase):
    """Install & restart: progress, the install over the executable, the restart."""

    def setUp(self):
        self.fixture = UpdaterFixture()
        self.addCleanup(self.fixture.close)
        self.service = LoopbackService().__enter__()
        self.addCleanup(self.service.__exit__, None, None, None)

        # The new version: a script that notes its arguments when the restart runs it.
        self.marker = os.path.join(self.fixture.dir, "restarted")
        script = (f'#!/bin/sh\nprintf "%s\\n" "$@" > "{self.marker}"\nexit 0\n').encode()
        package = self.fixture.file("tandrel-0.12.0", script + b"#" * 200_000 + b"\n")
        with open(package, "rb") as f:
            self.package = f.read()
        self.download = self.service.route(PACKAGE, body=self.package, hold=True, split=True)
        self.service.route(MANIFEST, **manifest(
            self.service, "0.12.0", PACKAGE,
            self.fixture.key.sign(package, "tandrel 0.12.0 " + platform_key())))
        self.mode = stat.S_IMODE(os.stat(self.fixture.executable).st_mode)

        self.desk, self.app = open_window(self.service, self.fixture.executable,
                                          key=self.fixture.key)
        self.addCleanup(self.desk.__exit__, None, None, None)
        self.frame = Frame(self.app)

    def test_downloads_with_progress_installs_and_restarts_into_the_new_file(self):
        # The silent check at start offers it.
        state = self.frame.wait("the offer", lambda s: s["banner"])
        self.assertEqual(state["banner"], "Tandrel 0.12.0 is available · you're on 0.11.0")

        # The page's restart request is held here until the ready row has been
        # seen, then let through to the shell.
        self.app.execute("""
            const handler = window.webkit.messageHandlers.tandrel;
            const post = handler.postMessage.bind(handler);
            window.__restart = {asked: false, release: null};
            handler.postMessage = (text) => {
                if (JSON.parse(text).op !== "process:restart") return post(text);
                window.__restart.asked = true;
                return new Promise((resolve) => {
                    window.__restart.release = () => resolve(post(text));
                });
            };
        """)
        self.frame.click_text("Install & restart")

        # Half the package has arrived; the rest waits for the test.
        state = self.frame.wait("half the download", lambda s: s["progress"] == "50")
        self.assertEqual((state["banner"], state["bannerButtons"]),
                         ("Downloading Tandrel 0.12.0…50%", []))
        self.assertEqual(self.app.execute(
            "return document.querySelector('[role=progressbar] > div').style.width"), "50%")
        self.assertTrue(self.download.reached.is_set())
        self.download.release()

        state = self.frame.wait("the ready row", lambda s: s["banner"] and
                                s["banner"].startswith("Installing"))
        self.assertEqual((state["banner"], state["progress"]), ("Installing — restarting…100%",
                                                                "100"))
        wait_for("the restart request", lambda: self.app.execute("return window.__restart.asked"))
        with open(self.fixture.executable, "rb") as f:
            self.assertEqual(f.read(), self.package, "the executable was replaced")
        self.assertEqual(stat.S_IMODE(os.stat(self.fixture.executable).st_mode), self.mode)
        self.assertEqual(sorted(os.listdir(self.fixture.app_dir)), ["tandrel"])

        try:
            self.app.execute("window.__restart.release()")
        except WebDriverError:
            pass  # the session may go with the old process image
        wait_for("the new executable to run", lambda: os.path.exists(self.marker))
        with open(self.marker) as f:
            self.assertEqual(f.read().splitlines(), ["--automation"])


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[2:])
