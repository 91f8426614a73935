/*
 * Drives the updater end to end against a loopback HTTP peer: it publishes a manifest, serves a
 * package signed with a test minisign key and replaces a dummy executable. A fixture builds these
 * per test and exposes helpers to publish manifests, count requests and check the executable
 * folder afterwards. Driven wraps Updater so that each asynchronous operation is awaited through a
 * promise, and it records the progress payloads. Tests run the check, download and install
 * operations in various orders and check the state each one leaves for the next, the exact error
 * texts, and that a refused update leaves the executable untouched.
 */
#include "update/updater.hpp"

#include <sys/stat.h>

#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "support/expected.hpp"
#include "support/http_peer.hpp"
#include "support/minisign_keys.hpp"
#include "support/temp_home.hpp"

namespace tandrel::update {
namespace {

using testing::error_of;
using testing::HttpPeer;
using testing::MinisignKey;
namespace fs = std::filesystem;

// A service on loopback with a manifest, a package signed by the trusted key,
// and an installed executable to replace.
class UpdaterTest : public ::testing::Test {
  protected:
    testing::TempHome home;
    // The peer keeps every request it receives across the test, so request counts are cumulative.
    HttpPeer peer{home / "peer"};
    MinisignKey trusted = testing::make_minisign_key(home / "keys/trusted");
    // This is a second key, used only to sign a package that the trusted setting must refuse.
    MinisignKey other = testing::make_minisign_key(home / "keys/other");
    std::string package;
    fs::path package_file = home / "release/tandrel-0.12.0";
    fs::path executable = home / "app/tandrel";

    void SetUp() override {
        // Each of the 3000 bytes is (i * 7919) masked to its low byte, so the package varies byte
        // by byte and is large enough to arrive in more than one progress chunk.
        for (int i = 0; i < 3000; ++i) package += static_cast<char>((i * 7919) & 0xff);
        testing::write_file(package_file, package);
        testing::write_file(executable, "old executable");
        // The mode is set explicitly so that expect_executable can check that an install keeps it.
        fs::permissions(executable, fs::perms(0755));
        peer.route("/download/tandrel", HttpPeer::Route::file(package_file));
    }

    // Points the updater at the peer's manifest, trusts only the trusted key, and claims version
    // 0.11.0 on linux-x86_64, so 0.12.0 counts as newer.
    Settings settings() const {
        Settings s;
        s.manifest_url = peer.url("/releases/latest.json");
        s.public_key = trusted.setting();
        s.current_version = "0.11.0";
        s.platform = "linux-x86_64";
        s.executable = executable;
        return s;
    }

    // The manifest carries the minisign signature file base64-encoded.
    std::string signature(const MinisignKey& key) {
        return testing::base64(testing::minisign_sign(key, package_file));
    }

    // A second platform entry with an unreachable URL is included, so a request to it would show
    // that the wrong entry was chosen; path lets a test point the package URL at a redirect.
    void publish(const std::string& version, const std::string& sig,
                 const std::string& path = "/download/tandrel") {
        nlohmann::json m = {
            {"version", version},
            {"notes", "Faster lists"},
            {"pub_date", "2025-05-01T12:00:00Z"},
            {"platforms",
             {{"linux-x86_64", {{"url", peer.url(path)}, {"signature", sig}}},
              {"darwin-aarch64", {{"url", "https://nowhere/"}, {"signature", "x"}}}}}};
        peer.route("/releases/latest.json", HttpPeer::Route::answer(200, m.dump()));
    }

    // Tests compare this count before and after a step to tell whether the package was fetched.
    std::size_t requests_for(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : peer.requests()) n += r.path == path;
        return n;
    }

    // The executable's folder holds the executable alone, with these bytes.
    void expect_executable(const std::string& bytes) {
        EXPECT_TRUE(testing::read_file(executable) == bytes) << "the executable holds other bytes";
        std::vector<std::string> names;
        // Listing the folder also catches any temporary or backup file that an install left beside
        // the executable.
        for (const auto& e : fs::directory_iterator(executable.parent_path()))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"tandrel"});
        EXPECT_EQ(fs::status(executable).permissions() & fs::perms::all, fs::perms(0755));
    }
};

// The updater with its progress payloads recorded, answering synchronously.
struct Driven {
    // The lock pairs with the one in taken_events, so the recorded list is never read while the
    // sink appends to it.
    explicit Driven(Settings s)
        : updater(std::move(s), [this](const nlohmann::json& p) {
              std::lock_guard lock(mutex);
              events.push_back(p);
          }) {}

    // Blocks until the updater's callback sets the promise; the EXPECT checks that the operation
    // name was accepted.
    Result<nlohmann::ordered_json> run(std::string_view op) {
        std::promise<Result<nlohmann::ordered_json>> answered;
        auto answer = answered.get_future();
        EXPECT_TRUE(updater.run(
            op, [&](Result<nlohmann::ordered_json> r) { answered.set_value(std::move(r)); }));
        return answer.get();
    }

    std::vector<nlohmann::json> taken_events() {
        std::lock_guard lock(mutex);
        // The exchange empties the list, so a later call sees only new events.
        return std::exchange(events, {});
    }

    std::mutex mutex;
    std::vector<nlohmann::json> events;
    Updater updater;  // last: stopped before the members its sink uses
};

TEST_F(UpdaterTest, CheckReportsANewerVersion) {
    publish("0.12.0", signature(trusted));
    Driven d(settings());
    const auto found = d.run("updater:check");
    ASSERT_TRUE(found) << found.error();
    // The fields come out in a fixed order: version, currentVersion, date, body.
    EXPECT_EQ(found->dump(), R"({"version":"0.12.0","currentVersion":"0.11.0",)"
                             R"("date":"2025-05-01T12:00:00Z","body":"Faster lists"})");

    // A manifest without pub_date and notes must still parse, and those fields are reported as
    // null.
    peer.route("/releases/latest.json",
               HttpPeer::Route::answer(200, R"({"version":"0.11.1","platforms":{"linux-x86_64":)"
                                            R"({"url":"u","signature":"s"}}})"));
    const auto bare = d.run("updater:check");
    ASSERT_TRUE(bare) << bare.error();
    EXPECT_EQ(bare->dump(),
              R"({"version":"0.11.1","currentVersion":"0.11.0","date":null,"body":null})");
}

TEST_F(UpdaterTest, ALowerOrEqualVersionIsNoUpdate) {
    // An equal version, one that differs only in build metadata, a prerelease of the current
    // version and older versions all yield null.
    for (const char* version : {"0.11.0", "0.11.0+rebuilt", "0.11.0-rc.2", "0.10.9", "0.9.99"}) {
        publish(version, signature(trusted));
        Driven d(settings());
        const auto found = d.run("updater:check");
        ASSERT_TRUE(found) << version << ": " << found.error();
        EXPECT_TRUE(found->is_null()) << version;
    }
    // No package for this platform does not matter when nothing is newer.
    peer.route("/releases/latest.json",
               HttpPeer::Route::answer(200, R"({"version":"0.10.0","platforms":{}})"));
    // Called directly, check_for_update reports no update as an empty optional rather than an
    // error, and it fetches nothing.
    EXPECT_EQ(check_for_update(settings()).value(), std::nullopt);
    EXPECT_EQ(requests_for("/download/tandrel"), 0u);
}

TEST_F(UpdaterTest, AFailedCheckSaysWhy) {
    // HTTP failures, a manifest without this platform and a version that does not parse each map
    // to one exact message.
    const std::pair<HttpPeer::Route, std::string> cases[] = {
        {HttpPeer::Route::answer(404, "gone"),
         "Couldn't check for updates (The requested URL returned error: 404)"},
        {HttpPeer::Route::answer(503),
         "Couldn't check for updates (The requested URL returned error: 503)"},
        {HttpPeer::Route::answer(200, R"({"version":"0.12.0","platforms":{}})"),
         "Tandrel 0.12.0 has no package for linux-x86_64"},
        {HttpPeer::Route::answer(200, R"({"version":"latest","platforms":{}})"),
         "The update manifest is not valid: \"latest\" is not a semantic version"},
    };
    for (const auto& [route, error] : cases) {
        peer.route("/releases/latest.json", route);
        EXPECT_EQ(error_of(check_for_update(settings())), error);
    }
    auto s = settings();
    // Port 1 on loopback is expected to refuse the connection.
    s.manifest_url = "http://127.0.0.1:1/releases/latest.json";
    EXPECT_TRUE(
        error_of(check_for_update(s)).starts_with("Couldn't check for updates (Failed to connect"));
    // A file URL fails at the protocol check instead of being read from disk.
    s.manifest_url = "file://" + package_file.string();
    EXPECT_TRUE(
        error_of(check_for_update(s)).starts_with("Couldn't check for updates (Protocol \"file\""));
}

TEST_F(UpdaterTest, DownloadAndInstallReplacesTheExecutableWithProgress) {
    // The package is reached through a redirect, as release hosts do.
    peer.route("/latest/tandrel",
               HttpPeer::Route::answer(302).header("Location", "/download/tandrel"));
    publish("0.12.0", signature(trusted), "/latest/tandrel");
    Driven d(settings());
    ASSERT_TRUE(d.run("updater:check"));
    const auto installed = d.run("updater:download_and_install");
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_TRUE(installed->is_null());
    expect_executable(package);

    const auto events = d.taken_events();
    ASSERT_GE(events.size(), 3u);
    // nlohmann::json sorts object keys, so "data" comes before "event" in the dump.
    EXPECT_EQ(events.front().dump(), R"({"data":{"contentLength":)" +
                                         std::to_string(package.size()) +
                                         R"(},"event":"Started"})");
    EXPECT_EQ(events.back().dump(), R"({"event":"Finished"})");
    std::uint64_t received = 0;
    // Every event between the first and the last must be Progress, and their chunk lengths must
    // add up to the package size.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i]["event"], "Progress");
        received += events[i]["data"]["chunkLength"].get<std::uint64_t>();
    }
    EXPECT_EQ(received, package.size());

    // Installed once: a second install has nothing downloaded.
    EXPECT_EQ(error_of(d.run("updater:install")), "No update downloaded: download it first");
}

TEST_F(UpdaterTest, DownloadThenInstallAsTwoSteps) {
    // Served without a length, the package leads to a null contentLength in the Started event.
    peer.route("/download/tandrel", HttpPeer::Route::file(package_file).without_length());
    publish("0.12.0", signature(trusted));
    Driven d(settings());
    // Each step refuses to run until the step before it has succeeded.
    EXPECT_EQ(error_of(d.run("updater:download")),
              "No update to download: check for updates first");
    EXPECT_EQ(error_of(d.run("updater:install")), "No update downloaded: download it first");
    ASSERT_TRUE(d.run("updater:check"));
    ASSERT_TRUE(d.run("updater:download"));
    expect_executable("old executable");  // downloading alone writes nothing
    const auto events = d.taken_events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().dump(), R"({"data":{"contentLength":null},"event":"Started"})");
    ASSERT_TRUE(d.run("updater:install"));
    expect_executable(package);
}

TEST_F(UpdaterTest, RefusesWhatDoesNotVerifyAndWritesNothing) {
    const std::string good = testing::minisign_sign(trusted, package_file);
    const fs::path decoy = home / "release/decoy";
    testing::write_file(decoy, "another build");
    const std::string of_decoy = testing::base64(testing::minisign_sign(trusted, decoy));
    std::string comment_changed = good;
    // The offset 18 is the length of "\ntrusted comment: ", so this replaces the first character
    // of the comment text and leaves the rest of the signature intact.
    comment_changed.replace(comment_changed.find("\ntrusted comment: ") + 18, 1, "X");

    const struct {
        const char* what;
        std::string signature;
        std::string key;
        std::string error;
        // It is false for cases that must be refused before any download.
        bool fetched;  // whether the package was asked for
    } cases[] = {
        {"signature of another file", of_decoy, trusted.setting(),
         "The update's signature does not match the downloaded package", true},
        {"signed by another key", signature(other), trusted.setting(),
         "The update was signed with another key than this build trusts", true},
        {"trusted comment changed", testing::base64(comment_changed), trusted.setting(),
         "The update's trusted comment does not match its signature", true},
        {"signature not base64", "%%%", trusted.setting(),
         "The update's signature is not a minisign signature", false},
        {"no key in the build", testing::base64(good), "",
         "This build has no update public key, so it can't verify updates", false},
        {"key setting not a key", testing::base64(good),
         testing::base64("untrusted comment: x\nRWQ\n"),
         "The update public key of this build is not a minisign public key", false},
    };
    for (const auto& t : cases) {
        publish("0.12.0", t.signature);
        auto s = settings();
        s.public_key = t.key;
        // Counted before each case because the peer's request log accumulates across iterations.
        const std::size_t before = requests_for("/download/tandrel");
        Driven d(s);
        ASSERT_TRUE(d.run("updater:check")) << t.what;
        EXPECT_EQ(error_of(d.run("updater:download_and_install")), t.error) << t.what;
        EXPECT_EQ(requests_for("/download/tandrel") - before, t.fetched ? 1u : 0u) << t.what;
        // Refused after a download, nothing is left to install either.
        EXPECT_EQ(error_of(d.run("updater:install")), "No update downloaded: download it first");
        expect_executable("old executable");
    }
}

TEST_F(UpdaterTest, AFailedDownloadSaysWhy) {
    peer.route("/download/tandrel", HttpPeer::Route::answer(404));
    publish("0.12.0", signature(trusted));
    Driven d(settings());
    ASSERT_TRUE(d.run("updater:check"));
    EXPECT_EQ(error_of(d.run("updater:download_and_install")),
              "Couldn't download the update (The requested URL returned error: 404)");
    expect_executable("old executable");
    // No Started event is sent when the download fails.
    EXPECT_TRUE(d.taken_events().empty());
}

TEST_F(UpdaterTest, AFailedCheckKeepsTheUpdateFoundBeforeAndNoUpdateDropsIt) {
    publish("0.12.0", signature(trusted));
    Driven d(settings());
    ASSERT_TRUE(d.run("updater:check"));
    peer.route("/releases/latest.json", HttpPeer::Route::answer(500));
    ASSERT_FALSE(d.run("updater:check"));
    // The failed check did not discard the 0.12.0 update found before it.
    ASSERT_TRUE(d.run("updater:download"));  // the retry still has its update

    publish("0.11.0", signature(trusted));
    // A check that finds nothing newer clears both the found update and the one already
    // downloaded.
    ASSERT_TRUE(d.run("updater:check"));
    EXPECT_EQ(error_of(d.run("updater:install")), "No update downloaded: download it first");
    EXPECT_EQ(error_of(d.run("updater:download")),
              "No update to download: check for updates first");
    expect_executable("old executable");
}

TEST_F(UpdaterTest, AnswersOnlyTheUpdatersOperations) {
    Updater updater(settings(), nullptr);
    // Matching is exact and case-sensitive; a refused operation returns false and never calls its
    // callback, which is why a null sink is enough here.
    for (const char* op : {"updater:Check", "updater:", "process:restart", "updater:relaunch"})
        EXPECT_FALSE(updater.run(op, [](auto) { ADD_FAILURE() << "answered"; })) << op;
}

TEST_F(UpdaterTest, InstallNeedsARegularFile) {
    // The message includes the path and the system error text with its number.
    EXPECT_EQ(error_of(install_update(home / "app/missing", "x")),
              "Couldn't install the update: " + (home / "app/missing").string() +
                  ": No such file or directory (os error 2)");
    EXPECT_EQ(error_of(install_update(home / "app", "x")),
              "Couldn't install the update: " + (home / "app").string() + " is not a regular file");
    // The link resolves to the executable's own name, yet it is still refused because the path
    // itself is not a regular file.
    testing::make_link("tandrel", home / "app/link");
    EXPECT_EQ(
        error_of(install_update(home / "app/link", "x")),
        "Couldn't install the update: " + (home / "app/link").string() + " is not a regular file");
    // None of the refused installs changed the real executable.
    EXPECT_EQ(testing::read_file(executable), "old executable");
}

TEST(ProductSettings, ReadTheManifestOfTheServiceForThisVersion) {
    // These are the settings built into the program, not the fixture's; they leave the executable
    // unset, and running_executable resolves the path of the running test binary instead.
    const auto s = product_settings();
    EXPECT_TRUE(s.manifest_url.ends_with("/releases/latest.json"));
    EXPECT_FALSE(s.manifest_url.ends_with("//releases/latest.json"));
    EXPECT_EQ(s.current_version, "0.11.0");
    EXPECT_FALSE(s.executable);
    const auto exe = running_executable();
    ASSERT_TRUE(exe) << exe.error();
    EXPECT_EQ(paths::name(*exe), "tandrel_tests");
}

}  // namespace
}  // namespace tandrel::update
