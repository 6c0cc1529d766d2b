// The standalone's remembered device choices.
#include "tools/standalone/StandaloneSettings.h"

#include "JackFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zvstandalone {
namespace {

TEST(StandaloneSettings, RoundTripAndDamagedFiles) {
    zvtest::ScopedDataHome home;
    const auto file = StandaloneSettings::file();
    EXPECT_EQ(file, home.productFolder() / "Standalone.txt");
    EXPECT_EQ(StandaloneSettings::load(file).driver, "") << "no file: defaults";

    StandaloneSettings s;
    s.driver = "alsa";
    s.output = "USB Interface\nsecond line";
    s.sampleRate = 96000;
    s.bufferSize = 128;
    s.firstChannel = 2;
    s.midiInput = "Keys:Keys MIDI 1";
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

    std::ofstream(file) << "sampleRate=fast\nbufferSize=-64\nfirstChannel=99999999999\n"
                           "garbage\ndriver=jack\n";
    const StandaloneSettings damaged = StandaloneSettings::load(file);
    EXPECT_EQ(damaged.driver, "jack");
    EXPECT_EQ(damaged.sampleRate, 0);
    EXPECT_EQ(damaged.bufferSize, 0);
    EXPECT_EQ(damaged.firstChannel, 0);
}

// The choices cannot be kept (a folder stands where the file goes): the settings page's status
// line and stderr say so and why, until a save succeeds again.
TEST(StandaloneSettings, AFailedSaveIsToldOnTheStatusLineAndStderr) {
    zvtest::ScopedDataHome home;
    const auto file = StandaloneSettings::file();
    std::filesystem::create_directories(file);
    zvtest::StandalonePlugin loaded;
    ASSERT_NE(loaded.plugin, nullptr) << loaded.error;
    StandaloneEngine& engine = loaded.engine.emplace(loaded.host, loaded.plugin, file);

    testing::internal::CaptureStderr();
    engine.selectMidi("Keys");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(engine.state().status(), "Settings not saved: Is a directory");
    EXPECT_NE(said.find("zv-standalone: could not save the settings to " + file.string() +
                        ": Is a directory\n"),
              std::string::npos)
        << said;

    std::filesystem::remove(file);
    engine.selectMidi(std::nullopt);
    EXPECT_EQ(engine.state().settingsMessage, "");
    EXPECT_EQ(StandaloneSettings::load(file).midiInput, "") << "saved: all inputs";
}

} // namespace
} // namespace zvstandalone
