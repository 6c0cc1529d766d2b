// The headless host's pieces: reading a Standard MIDI File and rendering a score through the
// built plug-in module.

#include "tools/headless/HeadlessHost.h"
#include "support/TempDir.h"
#include "tools/headless/Phrase.h"
#include "tools/headless/PluginModule.h"
#include "tools/headless/Renderer.h"
#include "tools/headless/WavFile.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

// Format 0 at 120 BPM, 480 ticks a quarter: C4 on at 0 s, off at 0.5 s, then a system-exclusive
// message, then the end of the track.
const std::string kSmallSong{"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0"
                             "MTrk\x00\x00\x00\x1C"
                             "\x00\xFF\x51\x03\x07\xA1\x20"
                             "\x00\x90\x3C\x64"
                             "\x83\x60\x80\x3C\x40"
                             "\x00\xF0\x05\x7E\x7F\x09\x01\xF7"
                             "\x00\xFF\x2F\x00",
                             14 + 8 + 28};

TEST(HeadlessHost, ReadsChannelAndSystemExclusiveMessagesOfAMidiFile) {
    zvtest::TempDir dir;
    const auto path = dir.path() / "song.mid";
    zvtest::writeFile(path, kSmallSong);
    std::vector<zvhost::ScoreEvent> score;
    std::string error;
    ASSERT_TRUE(zvhost::readMidiFile(path.string(), score, error)) << error;
    ASSERT_EQ(score.size(), 3u);
    EXPECT_EQ(score[0].kind, zvhost::ScoreEvent::Midi);
    EXPECT_EQ(score[0].bytes, (std::vector<uint8_t>{0x90, 0x3C, 0x64}));
    EXPECT_DOUBLE_EQ(score[0].seconds, 0.0);
    EXPECT_EQ(score[1].bytes, (std::vector<uint8_t>{0x80, 0x3C, 0x40}));
    EXPECT_DOUBLE_EQ(score[1].seconds, 0.5);
    EXPECT_EQ(score[2].kind, zvhost::ScoreEvent::Sysex);
    EXPECT_EQ(score[2].bytes.front(), 0xF0);
    EXPECT_EQ(score[2].bytes.back(), 0xF7);
    EXPECT_DOUBLE_EQ(zvhost::scoreLength(score), 0.5);

    zvtest::writeFile(path, "not a MIDI file");
    EXPECT_FALSE(zvhost::readMidiFile(path.string(), score, error));
    EXPECT_FALSE(error.empty());
}

TEST(HeadlessHost, RendersAScoreThroughThePluginAndWritesAFloatWav) {
    zvtest::ScopedDataHome home;
    zvhost::PluginModule module;
    std::string error;
    ASSERT_TRUE(module.open(ZV_PLUGIN_PATH, error)) << error;
    zvhost::HeadlessHost host;
    const clap_plugin_factory_t* f = module.factory();
    const clap_plugin_t* plugin = f->create_plugin(f, host.host(), "com.ostrova.zorvalinth");
    ASSERT_TRUE(plugin && plugin->init(plugin));

    std::vector<zvhost::ScoreEvent> score;
    zvtest::TempDir dir;
    zvtest::writeFile(dir.path() / "song.mid", kSmallSong);
    ASSERT_TRUE(zvhost::readMidiFile((dir.path() / "song.mid").string(), score, error));
    const auto phrase = zvhost::builtInPhrase();
    score.insert(score.end(), phrase.begin(), phrase.end());
    std::stable_sort(score.begin(), score.end(),
                     [](const auto& a, const auto& b) { return a.seconds < b.seconds; });

    zvhost::RenderSettings settings;
    settings.sampleRate = 44100.0;
    settings.blockSize = 100;
    settings.seconds = zvhost::scoreLength(score) + 1.0;
    zvhost::RenderResult result;
    ASSERT_TRUE(zvhost::renderScore(plugin, host, settings, score, result, error)) << error;
    plugin->destroy(plugin);
    EXPECT_EQ(result.processErrors, 0);
    EXPECT_EQ(result.interleaved.size(), 2 * size_t(std::llround(settings.seconds * 44100.0)));
    EXPECT_EQ(result.noteEnds, 22) << "every note of the phrase and of the file ended";
    EXPECT_EQ(host.logCount.load(), 0);

    const auto wav = dir.path() / "out.wav";
    ASSERT_TRUE(zvhost::writeStereoWav(wav.string(), result.interleaved, 44100, error)) << error;
    SF_INFO info{};
    SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(size_t(info.frames) * 2, result.interleaved.size());
    sf_close(file);
}

} // namespace
