/*
 * Checks the format table the installer works from: which rows defaultFormats yields for each
 * scope and where they point, which rows isOffered keeps for a given payload folder, how
 * readVersionMarker finds a version inside a binary, how compareVersions orders versions, and how
 * probeFormat combines a presence check, the marker and the comparison into one status. The marker
 * tests build their file contents from kPrefix, and the probe tests reach the rows by position, so
 * they depend on the table's order.
 */
#include "installer/FormatTable.h"
#include "InstallerTestSupport.h"
#include "installer/Payload.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovinstaller {
namespace {

namespace fs = std::filesystem;

// The text readVersionMarker looks for; the version follows it and must end at a NUL byte, as the
// marker cases show.
const std::string kPrefix = "com.ostrova.version=";

// HOME and XDG_DATA_HOME both point into a temporary folder, so every expected user destination
// can be built from that folder.
TEST(FormatTable, RowsForTheUserAndForTheSystem) {
    zvtest::TempDir home;
    zvtest::ScopedEnv homeVar("HOME", home.path().string());
    zvtest::ScopedEnv dataVar("XDG_DATA_HOME", (home.path() / "data").string());
    // Other tests pick rows by index (0 VST3, 1 CLAP, 2 AAX, 3 Standalone, 4 Presets), so this
    // order is part of the contract.
    const auto user = defaultFormats(InstallScope::User);
    ASSERT_EQ(user.size(), 5u);
    const char* names[] = {"VST3", "CLAP", "AAX", "Standalone", "Presets"};
    const char* archives[] = {"vst3.zip", "clap.zip", "aax.zip", "standalone.zip", "presets.zip"};
    // Presets is the one row with an empty settings key, and installedItemName gives it an empty
    // name as well.
    const char* keys[] = {"VST3_Path", "CLAP_Path", "AAX_Path", "Standalone_Path", ""};
    for (size_t i = 0; i < user.size(); ++i) {
        EXPECT_EQ(user[i].name, names[i]);
        EXPECT_EQ(user[i].archiveName, archives[i]);
        EXPECT_EQ(user[i].settingsKey, keys[i]);
    }
    EXPECT_EQ(user[0].defaultDestination, home.path() / ".vst3");
    EXPECT_EQ(user[1].defaultDestination, home.path() / ".clap");
    EXPECT_EQ(user[3].defaultDestination, home.path() / ".local/bin");
    // The presets folder hangs off XDG_DATA_HOME and not off HOME, which shows the variable is
    // honoured.
    EXPECT_EQ(user[4].defaultDestination, home.path() / "data/Ostrova/Zorvalinth/Presets");
    EXPECT_EQ(installedItemName(user[1]), "Zorvalinth.clap");
    EXPECT_EQ(installedItemName(user[3]), "Zorvalinth");
    EXPECT_EQ(installedItemName(user[4]), "");

    EXPECT_EQ(user[2].defaultDestination, home.path() / ".aax");

    // Installing for the machine never points into the home that the environment names; every
    // folder lies below the machine's root.
    const fs::path root = home.path() / "machine";
    // Listed in table order, so index i matches row i of both the plain and the rooted system
    // table.
    const std::vector<fs::path> machineFolders = {"/usr/lib/vst3", "/usr/lib/clap", "/usr/lib/aax",
                                                  "/usr/local/bin",
                                                  "/usr/local/share/Ostrova/Zorvalinth/Presets"};
    const auto system = defaultFormats(InstallScope::System);
    // The second argument is a root prefix; relative_path drops the leading slash, so
    // "/usr/lib/clap" is expected at root/usr/lib/clap.
    const auto scratch = defaultFormats(InstallScope::System, root);
    for (size_t i = 0; i < system.size(); ++i) {
        EXPECT_EQ(system[i].defaultDestination, machineFolders[i]);
        EXPECT_EQ(scratch[i].defaultDestination, root / machineFolders[i].relative_path());
    }
}

// A format is offered exactly when its archive made it into the payload folder.
TEST(FormatTable, OfferedFormatsFollowThePayload) {
    // The literal holds three bytes including its NUL, but the entries use a size of 2; a size of
    // 0 stands for an archive that exists but is empty.
    const unsigned char zip[] = "PK";
    const PayloadEntry clap{"clap.zip", zip, 2}, presets{"presets.zip", zip, 2},
        standalone{"standalone.zip", zip, 0}; // a build without the standalone program
    struct Case {
        std::vector<PayloadEntry> payload;
        std::vector<std::string> offered;
    };
    // The fourth case lists the payload as Standalone then CLAP and still expects CLAP first, so
    // the offered list follows the table order, not the payload order.
    const Case cases[] = {
        {{clap, presets, standalone}, {"CLAP", "Presets"}},
        {{clap}, {"CLAP"}},
        {{presets}, {"Presets"}},
        {{{"standalone.zip", zip, 2}, clap}, {"CLAP", "Standalone"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        zvtest::TempDir folder;
        writePayload(folder.path(), c.payload);
        std::vector<std::string> offered;
        for (const FormatSpec& f : defaultFormats(InstallScope::User))
            if (isOffered(f, folder.path())) offered.push_back(f.name);
        EXPECT_EQ(offered, c.offered);
    }
    // An empty folder path offers nothing.
    EXPECT_FALSE(isOffered(defaultFormats()[1], {}));
}

// One marker case: a label for failure messages, the raw file bytes, and the expected version,
// where "" means no valid marker.
struct MarkerCase {
    const char* what;
    std::string bytes;
    std::string version;
};

TEST(VersionMarker, ReadsOnlyWellFormedMarkers) {
    // Sixty-four characters is the longest version accepted; one more rejects the marker.
    const std::string v64(64, '7'), v65(65, '7');
    // The prefix is 20 bytes long. With (1 << 20) - 7 bytes of padding, 7 of its bytes fall in the
    // first 1 MiB chunk and 13 in the second. With (1 << 20) - 22, the prefix ends 2 bytes before
    // the boundary, so "3." lies in the first chunk and "2" in the next. The "first marker
    // malformed" case shows the reader gives up at the first prefix rather than searching on for a
    // later one.
    const MarkerCase cases[] = {
        {"plain",
         "\x7f"
         "ELF" +
             kPrefix + "1.0.0" + '\0' + "rest",
         "1.0.0"},
        {"all allowed characters", kPrefix + "2.0.1-rc+Build.7" + '\0', "2.0.1-rc+Build.7"},
        {"64 characters", kPrefix + v64 + '\0', v64},
        {"65 characters", kPrefix + v65 + '\0', ""},
        {"empty version", kPrefix + '\0', ""},
        {"a space", kPrefix + "1.0 beta" + '\0', ""},
        {"truncated before the NUL", kPrefix + "1.0.0", ""},
        {"truncated inside the prefix", kPrefix.substr(0, 10), ""},
        {"no marker", std::string(5000, 'x'), ""},
        {"empty file", "", ""},
        {"first marker malformed", kPrefix + "bad!" + '\0' + kPrefix + "1.0.0" + '\0', ""},
        // Across the reader's 1 MiB chunks.
        {"prefix across a chunk boundary", std::string((1 << 20) - 7, 'x') + kPrefix + "3.1" + '\0',
         "3.1"},
        {"version across a chunk boundary",
         std::string((1 << 20) - 22, 'x') + kPrefix + "3.2" + '\0', "3.2"},
    };
    zvtest::TempDir dir;
    for (const MarkerCase& c : cases) {
        const fs::path file = dir.path() / "lib.so";
        zvtest::writeFile(file, c.bytes);
        EXPECT_EQ(readVersionMarker(file), c.version) << c.what;
    }
    EXPECT_EQ(readVersionMarker(dir.path() / "missing.so"), "");
    // A directory in place of a file also yields an empty version.
    EXPECT_EQ(readVersionMarker(dir.path()), "");
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(readVersionMarker(fifo), ""); // returns at once instead of waiting for a writer
}

// A file past 2 GiB (sparse, so it costs no disk) with its marker at the very end: offsets past
// the range of a signed 32-bit number, and no whole-file buffer.
TEST(VersionMarker, FindsTheMarkerAtTheEndOfAHugeFile) {
    zvtest::TempDir dir;
    const fs::path file = dir.path() / "huge.so";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::string tail = kPrefix + "9.8.7" + '\0';
    // 2^31 + 123 lies past 2147483647, the largest signed 32-bit value, so a 32-bit offset would
    // wrap negative; the bytes before it are never written, which leaves the file sparse.
    const off_t at = (off_t(1) << 31) + 123;
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), at), ssize_t(tail.size()));
    ::close(fd);
    EXPECT_EQ(readVersionMarker(file), "9.8.7");
    // Cutting one byte removes the closing NUL, which turns the marker into the truncated case.
    ASSERT_EQ(::truncate(file.c_str(), at + off_t(tail.size()) - 1), 0); // the NUL cut off
    EXPECT_EQ(readVersionMarker(file), "");
}

// The cases pin results such as 2.0b3 ranking above 2.0.1 and 1.0.0-rc2 equalling 1.0.2, so any
// change to how letters inside a component are handled shows up here.
TEST(Versions, CompareByNumericComponents) {
    struct Case {
        const char *a, *b;
        int order;
    };
    // Seventy and ninety nines both exceed 64 bits, so the second components saturate and compare
    // equal, while a first component of 1 still ranks below 2.
    const std::string huge = "1." + std::string(70, '9');
    const std::string huger = "1." + std::string(90, '9');
    const Case cases[] = {
        {"1.0", "1.0.0", 0},
        {"1.2", "1.10", -1},
        {"2.0b3", "2.0.1", 1},
        {"1.0.0-rc2", "1.0.2", 0},
        {"0.9.12", "1.0.0", -1},
        {"1.0.1", "1.0.0", 1},
        {"", "0", 0},
        {"", "0.0.1", -1},
        {"1.", "1.0", 0},
        {"18446744073709551616", "9223372036854775807", 0}, // both saturate
        {huge.c_str(), huger.c_str(), 0},
        {huge.c_str(), "2", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
        // Swapping the arguments must negate the result, which keeps the ordering antisymmetric.
        EXPECT_EQ(compareVersions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
}

TEST(ProbeFormat, PresenceAndVersions) {
    zvtest::TempDir dir;
    const auto formats = defaultFormats(InstallScope::User);
    const FormatSpec &vst3 = formats[0], &clap = formats[1], &aax = formats[2],
                     &presets = formats[4];
    const fs::path clapItem = dir.path() / "Zorvalinth.clap";

    // A missing item is not present, whatever version is expected.
    EXPECT_FALSE(probeFormat(clap, clapItem, "1.0.0").present);
    zvtest::writeFile(clapItem, "no marker here");
    FormatStatus s = probeFormat(clap, clapItem, "1.0.0");
    EXPECT_TRUE(s.present);
    EXPECT_EQ(s.installedVersion, "");
    // A present item without a readable marker has an unknown version and is never flagged for
    // update.
    EXPECT_FALSE(s.needsUpdate);
    for (const auto& [installed, update] : std::vector<std::pair<std::string, bool>>{
             {"0.9.12", true}, {"1.0.0", false}, {"1.0.1", false}}) {
        zvtest::writeFile(clapItem, kPrefix + installed + '\0');
        s = probeFormat(clap, clapItem, "1.0.0");
        EXPECT_EQ(s.installedVersion, installed);
        EXPECT_EQ(s.needsUpdate, update) << installed;
    }

    // A bundle counts only with its library.
    const fs::path bundle = dir.path() / "Zorvalinth.vst3";
    fs::create_directories(bundle / "Contents/x86_64-linux");
    // An empty bundle folder counts as absent until its library file exists.
    EXPECT_FALSE(probeFormat(vst3, bundle, "1.0.0").present);
    zvtest::writeFile(bundle / "Contents/x86_64-linux/Zorvalinth.so", kPrefix + "0.5" + '\0');
    s = probeFormat(vst3, bundle, "1.0.0");
    EXPECT_TRUE(s.present);
    EXPECT_EQ(s.installedVersion, "0.5");
    EXPECT_TRUE(s.needsUpdate);
    const fs::path aaxBundle = dir.path() / "Zorvalinth.aaxplugin";
    // The AAX library sits under Contents/x64 and carries the bundle's own name.
    zvtest::writeFile(aaxBundle / "Contents/x64/Zorvalinth.aaxplugin", kPrefix + "1.1" + '\0');
    EXPECT_EQ(probeFormat(aax, aaxBundle, "1.0.0").installedVersion, "1.1");
    // installedVersion on a bundle that does not exist gives "".
    EXPECT_EQ(installedVersion(dir.path() / "Empty.vst3"), "");

    // The presets count as installed with a Factory folder, not with a file of that name.
    const fs::path library = dir.path() / "Presets";
    fs::create_directories(library / "User");
    EXPECT_FALSE(probeFormat(presets, library, "1.0.0").present);
    zvtest::writeFile(library / "Factory", "a file");
    // A regular file named Factory does not count; only a folder with that name marks the presets
    // as present.
    EXPECT_FALSE(probeFormat(presets, library, "1.0.0").present);
    fs::remove(library / "Factory");
    fs::create_directories(library / "Factory");
    s = probeFormat(presets, library, "1.0.0");
    EXPECT_TRUE(s.present);
    EXPECT_EQ(s.installedVersion, "");
}

} // namespace
} // namespace ovinstaller
