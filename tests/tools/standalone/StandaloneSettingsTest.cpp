// The standalone's remembered device choices.
#include "tools/standalone/StandaloneSettings.h"

#include "JackFixture.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace zvstandalone {
namespace {

// Saves every choice through StandaloneSettingsFile, reads the file back, then loads a
// hand-damaged file; good keys still load while unreadable numbers fall back to 0.
TEST(StandaloneSettings, RoundTripAndDamagedFiles) {
    // The data home is redirected to a temporary place for this scope, so file() resolves inside
    // it, as the next check shows.
    zvtest::ScopedDataHome home;
    const auto file = StandaloneSettings::file();
    EXPECT_EQ(file, home.productFolder() / "Standalone.txt");
    // Nothing has been written yet, so load finds no file and returns defaults with an empty
    // driver.
    EXPECT_EQ(StandaloneSettings::load(file).driver, "") << "no file: defaults";

    StandaloneSettings s;
    s.driver = "alsa";
    // The embedded line break checks that saving drops it; kept, "second line" would become a line
    // of its own in the key=value file.
    s.output = "USB Interface\nsecond line";
    s.sampleRate = 96000;
    s.bufferSize = 128;
    s.firstChannel = 2;
    s.midiInput = "Keys:Keys MIDI 1";
    // An empty first argument with the full settings; the test expects false from a write that
    // succeeds.
    ASSERT_FALSE(StandaloneSettingsFile(file).choose({}, s));
    EXPECT_EQ(zvtest::readFile(file), "driver=alsa\noutput=USB Interfacesecond line\n"
                                      "sampleRate=96000\nbufferSize=128\nfirstChannel=2\n"
                                      "midiInput=Keys:Keys MIDI 1\n")
        << "a new file holds every choice";
    const StandaloneSettings back = StandaloneSettings::load(file);
    EXPECT_EQ(back.driver, "alsa");
    EXPECT_EQ(back.output, "USB Interfacesecond line") << "a line break cannot split the file";
    EXPECT_EQ(back.sampleRate, 96000);
    EXPECT_EQ(back.bufferSize, 128);
    EXPECT_EQ(back.firstChannel, 2);
    EXPECT_EQ(back.midiInput, "Keys:Keys MIDI 1");

    // Each line is damaged differently: a word for a number, a negative value, a number too large,
    // a line with no '=', and finally a valid driver that must still be taken after the garbage.
    std::ofstream(file) << "sampleRate=fast\nbufferSize=-64\nfirstChannel=99999999999\n"
                           "garbage\ndriver=jack\n";
    const StandaloneSettings damaged = StandaloneSettings::load(file);
    EXPECT_EQ(damaged.driver, "jack");
    // All three bad numbers land on 0, the default.
    EXPECT_EQ(damaged.sampleRate, 0);
    EXPECT_EQ(damaged.bufferSize, 0);
    EXPECT_EQ(damaged.firstChannel, 0);
}

// The choices cannot be kept (a folder stands where the file goes): the settings page's status
// line and stderr say so and why, until a save succeeds again.
TEST(StandaloneSettings, AFailedSaveIsToldOnTheStatusLineAndStderr) {
    zvtest::ScopedDataHome home;
    const auto file = StandaloneSettings::file();
    // A folder at the settings path makes every later save fail with "Is a directory".
    std::filesystem::create_directories(file);
    zvtest::StandalonePlugin loaded;
    ASSERT_NE(loaded.plugin, nullptr) << loaded.error;
    // The engine is handed the settings path, so selectMidi saves to it.
    StandaloneEngine& engine = loaded.engine.emplace(loaded.host, loaded.plugin, file);

    // stderr is captured around the choice so the exact message line can be searched for.
    testing::internal::CaptureStderr();
    engine.selectMidi("Keys");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(engine.state().status(), "Settings not saved: Is a directory");
    EXPECT_NE(said.find("zv-standalone: could not save the settings to " + file.string() +
                        ": Is a directory\n"),
              std::string::npos)
        << said;

    // With the folder gone, choosing no MIDI input saves again; the message must clear and the
    // stored input be empty.
    std::filesystem::remove(file);
    engine.selectMidi(std::nullopt);
    EXPECT_EQ(engine.state().settingsMessage, "");
    EXPECT_EQ(StandaloneSettings::load(file).midiInput, "") << "saved: all inputs";
}

// A file that cannot be read at start (a FIFO, a folder, one its user may not read): the run takes
// the defaults and says why on the status line and stderr; a choice then is refused with the same
// reason, and the file stays as it was.
TEST(StandaloneSettings, AFileThatCannotBeReadIsSaidAtStartAndNeverWrittenOver) {
    namespace fs = std::filesystem;
    // Each case holds a trace name, how to build the unreadable path, a step run before the engine
    // (for mode 000, becoming a plain user, since a superuser reads the file anyway), the expected
    // reason text, and a check that the path is unchanged afterwards.
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::function<bool()> prepare;
        const char* reason;
        std::function<bool(const fs::path&)> asItWas;
    } cases[] = {
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); },
         [] { return true; }, "Not a regular file",
         [](const fs::path& f) { return fs::is_fifo(f); }},
        {"a folder", [](const fs::path& f) { fs::create_directories(f / "inside"); },
         [] { return true; }, "Is a directory",
         [](const fs::path& f) { return fs::is_directory(f / "inside"); }},
        {"mode 000",
         [](const fs::path& f) {
             // The file holds a real choice before its permissions are removed, so a default
             // driver later shows it was not read.
             zvtest::writeFile(f, "driver=alsa\n");
             fs::permissions(f, fs::perms::none);
         },
         zvtest::becomePlainUser, "Permission denied",
         [](const fs::path& f) {
             return fs::status(f).permissions() == fs::perms::none &&
                    zvtest::readFile(f) == "driver=alsa\n";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zvtest::ScopedDataHome home;
        // Execute for others lets a process that is no longer the owner still pass through the
        // data home to the file.
        fs::permissions(home.path(), fs::perms::others_exec, fs::perm_options::add);
        const fs::path file = StandaloneSettings::file();
        fs::create_directories(file.parent_path());
        c.make(file);
        // Folds status at start, status after a choice, the loaded driver and any missing stderr
        // line into one string, so a single comparison shows every part.
        const auto run = [&] {
            zvtest::StandalonePlugin loaded;
            // A plug-in that fails to load returns its error, which cannot match the expected
            // string.
            if (!loaded.plugin) return loaded.error;
            testing::internal::CaptureStderr();
            StandaloneEngine& engine = loaded.engine.emplace(loaded.host, loaded.plugin, file);
            const std::string atStart = engine.state().status();
            engine.selectMidi("Keys");
            const std::string said = testing::internal::GetCapturedStderr();
            const std::string line = "zv-standalone: could not read the settings in " +
                                     file.string() + ": " + c.reason + "\n";
            return atStart + " | " + engine.state().status() + " | " + engine.settings().driver +
                   (said.find(line) == std::string::npos ? " | not on stderr: " + said : "");
        };
        // The empty text after the last separator is the driver: defaults were taken even where
        // the file says alsa.
        EXPECT_EQ(zvtest::inChild(c.prepare, run), std::string("Settings not read: ") + c.reason +
                                                       " | Settings not saved: " + c.reason +
                                                       " | ");
        // The FIFO, the folder's contents, or the mode and content must be as made.
        EXPECT_TRUE(c.asItWas(file)) << "never written over";
    }
}

} // namespace
} // namespace zvstandalone
