#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ovclap {

// The per-product settings store: string values by key, backed by one small XML file in the
// product's data folder and shared by every instance on the machine. Loaded once; every change
// is written at once (to a temporary file renamed over the old one, so a failed write leaves the
// old file in place). Main thread only.
class Globals {
public:
    // A settings file holds a few KB; anything beyond this is not ours.
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;

    // Empties the store and reads "<product>_globals.txt" from the product's data folder when it
    // exists. A missing file, or one refused (not a regular file, over kMaxFileBytes, unreadable),
    // leaves the store empty; the refusal is returned (a SettingsFileProblem), empty otherwise.
    [[nodiscard]] std::error_code load(const std::string& product);
    // Why the file load found was not read, until a write has stored every value over it.
    [[nodiscard]] const std::error_code& unread() const noexcept { return unread_; }
    // Writes the whole file; the reason when there is no data folder or the write failed. A
    // folder, a FIFO or a device in the file's place is refused in the words its read gives
    // (a SettingsFileProblem), and nothing is written to it.
    [[nodiscard]] std::error_code save();
    // Why the file lacks values the store holds: the reason its last write failed. Empty once a
    // write (of any kind: each holds the whole store) has stored every value.
    [[nodiscard]] const std::error_code& unwritten() const noexcept { return unwritten_; }

    [[nodiscard]] std::string getString(const std::string& key, const std::string& def) const;
    // The stored text read as std::stoi would (leading space, sign, stops at the first
    // non-digit); the default when missing, without digits or outside the int range.
    [[nodiscard]] int getInt(const std::string& key, int def) const;
    // Stores and saves unless the same value is already stored and the file holds the store;
    // the reason when the save failed.
    [[nodiscard]] std::error_code setString(const std::string& key, const std::string& value);
    [[nodiscard]] std::error_code setInt(const std::string& key, int value);
    // Stores the editor's "uiWidth" and "uiHeight" and the scale they were stored at, "uiScale"
    // in percent, in one save when any changed; ignored unless both sides are above 0. The size
    // is no setting the user chose: a file that could not be read (unread) is not replaced for
    // it, the values waiting in the store for the next write.
    [[nodiscard]] std::error_code setUiSize(int width, int height, int scalePercent);
    // Stores every value and writes the whole file, also when nothing changed: what the user
    // saves is on the disk afterwards, whatever became of the file meanwhile. The reason when it
    // could not be written; the values are stored all the same.
    [[nodiscard]] std::error_code saveValues(const std::map<std::string, std::string>& values);

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    [[nodiscard]] const std::map<std::string, std::string>& values() const noexcept {
        return values_;
    }

private:
    // Reads the file at path_ into the store; why not, empty also when there is none.
    [[nodiscard]] std::error_code read();
    // Why what is at path_ is no file to read or write (a folder, a FIFO, a device); empty for
    // a regular file or nothing there.
    [[nodiscard]] std::error_code notAFile() const;
    void parse(const std::string& text);

    std::string product_;
    std::filesystem::path path_;
    std::map<std::string, std::string> values_;
    std::error_code unwritten_;
    std::error_code unread_;
};

// Why an existing settings file was not read; each message completes "The settings file <path>".
enum class SettingsFileProblem { TooLarge = 1, Unreadable, NotRegular, Folder };
[[nodiscard]] std::error_code make_error_code(SettingsFileProblem problem);
// "The settings file <path> <problem>; the default settings are used."
[[nodiscard]] std::string settingsFileWords(const std::filesystem::path& file,
                                            const std::error_code& problem);

// XML attribute escaping of the settings file: " & < > become entities, all else is copied.
[[nodiscard]] std::string escapeXmlValue(std::string_view text);
// &quot; &apos; &lt; &gt; &amp;, each replaced in that order over the whole text.
[[nodiscard]] std::string unescapeXmlValue(std::string_view text);

// The product's data folder (per user on this platform); empty when there is none.
[[nodiscard]] std::filesystem::path dataFolder(const std::string& product);
// The settings file: dataFolder / "<product>_globals.txt"; empty when the data folder is empty.
[[nodiscard]] std::filesystem::path settingsFile(const std::string& product);
// dataFolder / "Presets"; empty when the data folder is empty.
[[nodiscard]] std::filesystem::path presetsFolder(const std::string& product);
// The machine-wide preset libraries read beside presetsFolder (an installer run as root puts the
// factory presets there for every user), most important first; they may not exist.
[[nodiscard]] std::vector<std::filesystem::path> sharedPresetsFolders(const std::string& product);

} // namespace ovclap

template <> struct std::is_error_code_enum<ovclap::SettingsFileProblem> : std::true_type {};
