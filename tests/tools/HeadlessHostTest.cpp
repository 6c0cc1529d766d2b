// The headless host's pieces: reading a Standard MIDI File, rendering a score through the built
// plug-in module, and setting the sound up from preset, state and tuning files.

#include "tools/headless/HeadlessHost.h"
#include "MidiBytes.h"
#include "support/TempDir.h"
#include "tools/headless/MidiFile.h"
#include "tools/headless/Phrase.h"
#include "tools/headless/PluginModule.h"
#include "tools/headless/Renderer.h"
#include "tools/headless/SoundSetup.h"
#include "tools/headless/WavFile.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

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
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(zvhost::readMidiFile(path.string(), score, warnings, error)) << error;
    // The tempo and End-of-Track meta events are not part of the score; only the two channel
    // messages and the sysex are.
    ASSERT_EQ(score.size(), 3u);
    EXPECT_EQ(score[0].kind, zvhost::ScoreEvent::Midi);
    EXPECT_EQ(score[0].bytes, (std::vector<uint8_t>{0x90, 0x3C, 0x64}));
    EXPECT_DOUBLE_EQ(score[0].seconds, 0.0);
    EXPECT_EQ(score[1].bytes, (std::vector<uint8_t>{0x80, 0x3C, 0x40}));
    EXPECT_DOUBLE_EQ(score[1].seconds, 0.5);
    EXPECT_EQ(score[2].kind, zvhost::ScoreEvent::Sysex);
    EXPECT_EQ(score[2].bytes.front(), 0xF0);
    EXPECT_EQ(score[2].bytes.back(), 0xF7);
    // The score's length is the time of its last event, here the sysex that follows the note-off
    // with no delta.
    EXPECT_DOUBLE_EQ(zvhost::scoreLength(score), 0.5);

    // The same path is overwritten, so the reader must look at the bytes and not at a name or an
    // earlier read.
    zvtest::writeFile(path, "not a MIDI file");
    EXPECT_FALSE(zvhost::readMidiFile(path.string(), score, warnings, error));
    EXPECT_FALSE(error.empty());
}

// Damaged and hostile files: a clear error that names the file and says what is wrong, or, for
// the defects common readers pass over, the notes the file holds.
TEST(HeadlessHost, ReadsDamagedMidiFilesAsFarAsTheyGoOrSaysWhatIsWrong) {
    using namespace std::string_literals;
    using zvtest::smf;
    // Used by every case that expects the C4 note-off as the second event.
    const std::string noteOnOff = "\x00\x90\x3C\x64\x60\x80\x3C\x40"s;
    const std::string end = "\x00\xFF\x2F\x00"s;
    // Longer than 127 bytes, so its length field takes more than one byte and the reader must skip
    // it correctly to reach the note.
    const std::string longText = "\x00\xFF\x01\x81\x48"s + std::string(200, 'a');
    const std::string longSysex = "\x00\xF0\x81\x02"s + std::string(129, '\x01') + "\xF7"s;
    // Nine deltas, each the largest a four-byte number may hold; no single delta is too long, only
    // their sum passes 2^31 ticks.
    std::string maxDeltas;
    for (int i = 0; i < 9; ++i)
        maxDeltas += "\xFF\xFF\xFF\x7F\x90\x3C\x64"s;
    struct Case {
        const char* what;
        std::string bytes;
        const char* error; // empty: read, with `events` events
        std::size_t events;
    };
    // Each case is written to the same file in turn; an empty error marks one the reader must
    // accept, with that many events.
    const Case cases[] = {
        {"no End-of-Track", smf({noteOnOff}), "", 2},
        {"a text longer than 127 bytes", smf({longText + noteOnOff + end}), "", 2},
        {"running status", smf({"\x00\x90\x3C\x64\x60\x3C\x00"s + end}), "", 2},
        {"a sysex longer than 127 bytes", smf({longSysex + noteOnOff + end}), "", 3},
        {"a chunk of an unknown kind",
         smf({noteOnOff + end, "XFIL\0\0\0\2ab"s, noteOnOff + end}, 1, 96, 2), "", 4},
        {"not a MIDI file", "RIFF\0\0\0\0RMIDdata and more"s, "is not a Standard MIDI File", 0},
        {"a header cut short", "MThd\0\0\0\6\0\0\0\1\0"s, "is not a Standard MIDI File", 0},
        {"a track past the end",
         smf({noteOnOff + end}).substr(0, 18) + "\0\0\x01\xF4"s + noteOnOff + end,
         "track 1 declares 500 bytes, but only 12 follow", 0},
        {"tracks declared, not present", smf({noteOnOff + end}, 1, 96, 65535),
         "declares 65535 tracks but holds 1", 0},
        {"format 2", smf({noteOnOff + end}, 2), "is of format 2", 0},
        {"SMPTE time", smf({noteOnOff + end}, 0, 0xE728), "SMPTE", 0},
        {"a time division of 0", smf({noteOnOff + end}, 0, 0), "a time division of 0", 0},
        {"a data byte first", smf({"\x00\x3C\x64"s + end}),
         "track 1 holds a data byte without a status at byte 1", 0},
        {"a status byte of no event", smf({"\x00\xF4"s + end}),
         "track 1 holds the status byte 0xF4 at byte 1", 0},
        {"a status byte inside a message", smf({"\x00\x90\x3C\x90"s + end}),
         "track 1 holds the byte 0x90 inside a channel message at byte 3", 0},
        {"a delta of five bytes", smf({"\xFF\xFF\xFF\xFF\x7F\x90\x3C\x64"s + end}),
         "track 1 holds a number longer than four bytes at byte 0", 0},
        {"more than 2^31 ticks", smf({maxDeltas + end}), "track 1 lasts more than 2^31 ticks", 0},
    };
    zvtest::TempDir dir;
    const std::string path = (dir.path() / "song.mid").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zvtest::writeFile(path, c.bytes);
        std::vector<zvhost::ScoreEvent> score;
        std::vector<std::string> warnings;
        std::string error;
        const bool read = zvhost::readMidiFile(path, score, warnings, error);
        // The file must be read exactly when no error is expected.
        EXPECT_EQ(read, *c.error == 0) << error;
        if (!read) {
            // The error starts with the path and a colon, so the user sees which file is meant.
            EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(score.size(), c.events);
        // The message is built only when the expectation fails, and then warnings is not empty, so
        // front() has an element.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        if (score.empty()) continue;
        // The first event must be a note-on or, where a sysex comes first, a message starting with
        // 0xF0.
        EXPECT_EQ(score.front().bytes.front() & 0xF0,
                  score.front().kind == zvhost::ScoreEvent::Sysex ? 0xF0 : 0x90);
        // For cases of two events, the second is the release of the same key, half a second in.
        if (c.events == 2) {
            EXPECT_DOUBLE_EQ(score[1].seconds, 0.5);
            EXPECT_EQ(score[1].bytes[1], 0x3C);
        }
    }
    // The long sysex arrives whole, its length field not among its bytes.
    zvtest::writeFile(path, smf({longSysex + end}));
    std::vector<zvhost::ScoreEvent> score;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(zvhost::readMidiFile(path, score, warnings, error)) << error;
    ASSERT_EQ(score.size(), 1u);
    // 0xF0, the 129 data bytes and 0xF7 make 131.
    EXPECT_EQ(score[0].bytes.size(), 131u);
    EXPECT_EQ(score[0].bytes.back(), 0xF7);
}

// Only regular files of a MIDI file's size are read: a FIFO would block the reader for ever.
TEST(HeadlessHost, RefusesMidiFilesThatAreNoRegularFilesOrTooLarge) {
    zvtest::TempDir dir;
    const auto fifo = dir.path() / "pipe.mid";
    // No writer ever opens this FIFO, so opening it to read would wait for ever.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto large = dir.path() / "large.mid";
    // A valid file padded by kMaxMidiFileBytes zero bytes, so it is larger than the limit by at
    // least its header.
    zvtest::writeFile(large, zvtest::smf({"\x00\xFF\x2F\x00"}) +
                                 std::string(zvhost::kMaxMidiFileBytes, '\0'));
    const struct {
        std::filesystem::path path;
        const char* error;
    } cases[] = {
        {fifo, "is not a regular file"},
        {dir.path(), "is a folder"},
        {dir.path() / "none.mid", "No such file or directory"},
        {large, "is larger than 8 MiB"},
    };
    for (const auto& c : cases) {
        std::vector<zvhost::ScoreEvent> score;
        std::vector<std::string> warnings;
        std::string error;
        EXPECT_FALSE(zvhost::readMidiFile(c.path.string(), score, warnings, error));
        EXPECT_EQ(error, c.path.string() + ": " + c.error);
    }
}

// A plug-in ends with a change of the user's still waiting for its file by logging it as an
// error that starts "not saved: ": the host prints it as every log and keeps that it came, for
// the program to end with a failure. Other errors, and the words at another severity, do not
// count.
TEST(HeadlessHost, KeepsThatThePluginSaidAChangeWasNotSaved) {
    const char* const waiting =
        "not saved: /home/u/.local/share/Ostrova/Zorvalinth/Zorvalinth_globals.txt: tooltips "
        "(held by process 4242 (flock))";
    const struct {
        clap_log_severity severity;
        const char* message;
        bool notSaved;
    } cases[] = {
        {CLAP_LOG_ERROR, waiting, true},
        {CLAP_LOG_WARNING, waiting, false},
        {CLAP_LOG_INFO, waiting, false},
        {CLAP_LOG_ERROR, "Could not save the author of \"Pad\": not saved: busy", false},
        {CLAP_LOG_ERROR, "Not saved: capital", false},
        {CLAP_LOG_ERROR, nullptr, false},
    };
    for (const auto& c : cases) {
        // A fresh host for each case, so a flag set by one case cannot carry into the next.
        zvhost::HeadlessHost host;
        const auto* log = static_cast<const clap_host_log_t*>(
            host.host()->get_extension(host.host(), CLAP_EXT_LOG));
        ASSERT_NE(log, nullptr);
        // The host prints every log message to stderr, so it is caught here to check that the
        // message appears after the closing bracket of its prefix.
        testing::internal::CaptureStderr();
        log->log(host.host(), c.severity, c.message);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(host.changesNotSaved, c.notSaved) << (c.message ? c.message : "(none)");
        if (c.message) {
            EXPECT_THAT(printed, testing::HasSubstr(std::string("] ") + c.message));
        }
    }
}

TEST(HeadlessHost, RendersAScoreThroughThePluginAndWritesAFloatWav) {
    // The plug-in's settings file goes to a temporary folder, not the user's.
    zvtest::ScopedDataHome home;
    zvhost::PluginModule module;
    std::string error;
    ASSERT_TRUE(module.open(ZV_PLUGIN_PATH, error)) << error;
    zvhost::HeadlessHost host;
    const clap_plugin_factory_t* f = module.factory();
    const clap_plugin_t* plugin = f->create_plugin(f, host.host(), "com.ostrova.zorvalinth");
    ASSERT_TRUE(plugin && plugin->init(plugin));

    std::vector<zvhost::ScoreEvent> score;
    std::vector<std::string> warnings;
    zvtest::TempDir dir;
    zvtest::writeFile(dir.path() / "song.mid", kSmallSong);
    ASSERT_TRUE(zvhost::readMidiFile((dir.path() / "song.mid").string(), score, warnings, error));
    // The phrase is merged into the file's events; the stable sort keeps events of equal time in
    // the order they were added.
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
    // Two interleaved channels per frame, with the frame count rounded from the seconds asked for.
    EXPECT_EQ(result.interleaved.size(), 2 * size_t(std::llround(settings.seconds * 44100.0)));
    EXPECT_EQ(result.noteEnds, 22) << "every note of the phrase and of the file ended";
    // A plug-in that logged anything during the render fails here.
    EXPECT_EQ(host.logCount.load(), 0);

    const auto wav = dir.path() / "out.wav";
    std::string written;
    // Collects the WAV bytes in memory; the empty error_code tells the writer each write
    // succeeded.
    const auto toWritten = [&](std::string_view bytes) {
        written += bytes;
        return std::error_code();
    };
    ASSERT_TRUE(zvhost::writeStereoWav(toWritten, result.interleaved, 44100, error)) << error;
    zvtest::writeFile(wav, written);
    SF_INFO info{};
    SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 44100);
    // libsndfile reports the extensible WAV header and float samples.
    EXPECT_EQ(info.format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
    EXPECT_EQ(size_t(info.frames) * 2, result.interleaved.size());
    sf_close(file);

    // The format chunk as strict readers expect it of float audio: the extensible form with
    // its size field (22 more bytes) and the IEEE float sub-format.
    const std::string bytes = zvtest::readFile(wav);
    // Reads a little-endian 16-bit field of the file.
    const auto u16 = [&](size_t at) {
        return unsigned(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
    };
    // The fields read below end within the first 60 bytes: chunk size at 16, format tag at 20,
    // bits per sample at 34, cbSize at 36 and the start of the sub-format GUID at 44.
    ASSERT_GT(bytes.size(), 60u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u16(16), 40u) << "format chunk size";
    EXPECT_EQ(u16(20), 0xFFFEu) << "extensible";
    EXPECT_EQ(u16(34), 32u) << "bits per sample";
    EXPECT_EQ(u16(36), 22u) << "cbSize";
    EXPECT_EQ(u16(44), 3u) << "IEEE float sub-format";
}

// One plug-in instance of the built module, created and initialised by a headless host.
struct Instance {
    // Failures are recorded with ADD_FAILURE rather than asserted, since a constructor cannot
    // return from the test.
    Instance() {
        std::string error;
        if (!module.open(ZV_PLUGIN_PATH, error)) ADD_FAILURE() << error;
        const clap_plugin_factory_t* f = module.factory();
        plugin = f->create_plugin(f, host.host(), "com.ostrova.zorvalinth");
        if (!plugin || !plugin->init(plugin)) ADD_FAILURE() << "not created";
    }
    // The body runs before any member is destroyed, so the plug-in goes while its host and the
    // module holding its code still exist.
    ~Instance() { plugin->destroy(plugin); }
    zvhost::PluginExtensions extensions() const { return zvhost::PluginExtensions(plugin); }
    // Renders with the default settings apart from the length and returns the interleaved stereo
    // samples.
    std::vector<float> render(const std::vector<zvhost::ScoreEvent>& score, double seconds) {
        zvhost::RenderSettings settings;
        settings.seconds = seconds;
        zvhost::RenderResult result;
        std::string error;
        EXPECT_TRUE(zvhost::renderScore(plugin, host, settings, score, result, error)) << error;
        return result.interleaved;
    }

    zvhost::PluginModule module;
    zvhost::HeadlessHost host;
    const clap_plugin_t* plugin = nullptr;
};

// Files beside this test: a darker patch, and a tuning that raises A4 by a fourth.
const std::filesystem::path kFixtures = ZV_TOOLS_FIXTURES;

TEST(HeadlessHost, RendersAPresetAndAStateThatSavesAndReloadsToTheSameSound) {
    zvtest::ScopedDataHome home;
    zvtest::TempDir dir;
    const auto preset = (kFixtures / "Dark.ovpreset").string();
    const auto state = (dir.path() / "project.state").string();
    const auto phrase = zvhost::builtInPhrase();
    std::string error;

    // A render without any preset, as the sound the preset must change.
    Instance fresh;
    const std::vector<float> plain = fresh.render(phrase, 2.0);
    Instance first;
    ASSERT_TRUE(zvhost::loadPresetFile(first.plugin, first.extensions(), first.host, preset, error))
        << error;
    std::vector<uint8_t> saved;
    ASSERT_TRUE(zvhost::saveState(first.plugin, first.extensions(), saved, error)) << error;
    // The state goes through a file so that loadStateFile reads it as it would a saved project.
    zvtest::writeFile(state, std::string(saved.begin(), saved.end()));
    const std::vector<float> dark = first.render(phrase, 2.0);
    EXPECT_NE(dark, plain) << "the preset changed the sound";

    Instance reopened;
    ASSERT_TRUE(zvhost::loadStateFile(reopened.plugin, reopened.extensions(), state, error))
        << error;
    // The floats are compared exactly: the reloaded state must give the same samples, not only a
    // similar sound.
    EXPECT_EQ(reopened.render(phrase, 2.0), dark) << "the saved project plays the same";

    const std::string notPreset = (dir.path() / "notes.txt").string();
    zvtest::writeFile(notPreset, "hello");
    EXPECT_FALSE(zvhost::loadPresetFile(reopened.plugin, reopened.extensions(), reopened.host,
                                        notPreset, error));
    // A text file is neither a preset nor a state the plug-in accepts, and each loader says so in
    // its own words.
    EXPECT_EQ(error, notPreset + ": Not a Zorvalinth preset");
    EXPECT_FALSE(zvhost::loadStateFile(reopened.plugin, reopened.extensions(), notPreset, error));
    EXPECT_EQ(error, notPreset + ": the plug-in refused the state");
}

// Frequency from the mean spacing of rising zero crossings of the left channel, in a window
// where the note sounds steadily.
double measuredHz(const std::vector<float>& stereo, double from, double to) {
    constexpr double kRate = 48000.0;
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    // Starts one sample in, since each step compares a sample with the one before; the stride of 2
    // reads the left channel only.
    for (auto i = size_t(from * kRate) + 1; i < size_t(to * kRate); ++i) {
        const float a = stereo[2 * (i - 1)];
        const float b = stereo[2 * i];
        if (a < 0.0f && b >= 0.0f) {
            // Places the crossing between the two samples by linear interpolation; for a = -0.25
            // and b = 0.75 it falls a quarter of the way after sample i - 1.
            const double t = double(i - 1) + a / (a - b);
            // The first crossing only anchors the count; each later one closes a period.
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    // Periods per sample times the rate: 10 periods over 1090.9 samples at 48000 Hz give 440 Hz.
    // Fewer than two crossings give 0.
    return crossings > 0 ? kRate * crossings / (last - first) : 0.0;
}

TEST(HeadlessHost, ATuningFileRetunesTheRenderedNotes) {
    zvtest::ScopedDataHome home;
    zvtest::TempDir dir;
    const auto tun = (kFixtures / "fourth.tun").string();
    // The note is held until 0.9 s, so the window from 0.2 to 0.8 s misses its attack and release.
    const auto note = [](int16_t key) {
        std::vector<zvhost::ScoreEvent> score(2);
        score[0] = {0.0, zvhost::ScoreEvent::NoteOn, 1, key, 0.8, {}};
        score[1] = {0.9, zvhost::ScoreEvent::NoteOff, 1, key, 0.0, {}};
        return score;
    };
    Instance tuned;
    std::string error;
    ASSERT_TRUE(zvhost::applyTuningFile(tuned.plugin, tuned.extensions(), tun, error)) << error;
    // A fourth up from 440 Hz is 440 × 2^(5/12), about 587.3 Hz.
    EXPECT_NEAR(measuredHz(tuned.render(note(69), 1.0), 0.2, 0.8), 440.0 * std::exp2(5.0 / 12.0),
                1.0);
    // Key 57 is expected to keep its plain pitch of 220 Hz under this tuning.
    EXPECT_NEAR(measuredHz(tuned.render(note(57), 1.0), 0.2, 0.8), 220.0, 0.5);
    Instance plain;
    // The same key without a tuning file plays at 440 Hz.
    EXPECT_NEAR(measuredHz(plain.render(note(69), 1.0), 0.2, 0.8), 440.0, 0.5);

    // What is no readable file is said so, as for the other files the sound is set up from.
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.tun").c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* problem;
    } unreadable[] = {
        {(dir.path() / "none.tun").string(), "No such file or directory"},
        {dir.path().string(), "is a folder"},
        {(dir.path() / "fifo.tun").string(), "is not a regular file"},
        {"/dev/null", "is not a regular file"},
    };
    for (const auto& u : unreadable) {
        // Each refusal is checked on an instance without a tuning, and the error names the path
        // followed by the problem.
        EXPECT_FALSE(zvhost::applyTuningFile(plain.plugin, plain.extensions(), u.path, error));
        EXPECT_EQ(error, u.path + ": " + u.problem);
    }
}

} // namespace
