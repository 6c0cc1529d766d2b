// The standalone's remembered device choices.
#include "tools/standalone/StandaloneSettings.h"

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
    ASSERT_TRUE(s.save(file));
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

} // namespace
} // namespace zvstandalone
