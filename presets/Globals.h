#pragma once

#include "platform/os/SharedFile.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ovclap {

// The per-product settings store: string values by key, backed by one small XML file in the
// product's data folder and shared by every instance on the machine and by every program that
// loads the plug-in. Read once and again when asked (reload). Each change is the user's: the
// key set to the value chosen, put into the file as it is then under its lock (a SharedFile), so
// what another instance changed meanwhile stays. While another program holds the lock the change
// waits there, and the store shows it. Main thread only.
class Globals {
public:
    // A settings file holds a few KB; anything beyond this is not ours.
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;

    Globals();

    // Empties the store and reads "<product>_globals.txt" from the product's data folder when it
    // exists. A missing file, or one refused (not a regular file, over kMaxFileBytes, unreadable),
    // leaves the store empty; the refusal is returned (a SettingsFileProblem), empty otherwise.
    [[nodiscard]] std::error_code load(const std::string& product);
    // Reads the file again as it is now, what another instance changed included, with this
    // program's changes that wait for the lock over it; a file that cannot be read leaves the
    // store as it was and its reason is returned (and kept in unread()).
    [[nodiscard]] std::error_code reload();
    // Why the file was not read at the last load or reload, until it is read.
    [[nodiscard]] const std::error_code& unread() const noexcept { return unread_; }
    // What became of the last change: empty once it is in the file, SharedFileProblem::Waiting
    // while it waits for another program's lock, Overtaken where another changed it later, else
    // why it was not written (the file's read problem where it could not be read: a file that
    // cannot be read is never written over).
    [[nodiscard]] const std::error_code& lastChange() const noexcept { return lastChange_; }

    [[nodiscard]] std::string getString(const std::string& key, const std::string& def) const;
    // The stored text read as std::stoi would (leading space, sign, stops at the first
    // non-digit); the default when missing, without digits or outside the int range.
    [[nodiscard]] int getInt(const std::string& key, int def) const;
    // The user chose `value` for `key`: it goes into the file, unless another program changes
    // the key while this change waits for its lock. What became of it (lastChange).
    [[nodiscard]] std::error_code setString(const std::string& key, const std::string& value);
    [[nodiscard]] std::error_code setInt(const std::string& key, int value);
    // The user gave the editor this size: "uiWidth", "uiHeight" and the scale they were given
    // at, "uiScale" in percent. Ignored unless both sides are above 0.
    [[nodiscard]] std::error_code setUiSize(int width, int height, int scalePercent);
    // The user saved these values: each goes into the file whatever it holds, also those the
    // file holds already.
    [[nodiscard]] std::error_code saveValues(const std::map<std::string, std::string>& values);

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return file_.path(); }
    [[nodiscard]] const std::map<std::string, std::string>& values() const noexcept {
        return values_;
    }

    // The settings file read as the store reads it: a file not there yet reads as empty; one
    // that is no small regular file gives why (a SettingsFileProblem).
    [[nodiscard]] static std::error_code readFile(const std::filesystem::path& file,
                                                  std::string& bytes);

private:
    [[nodiscard]] std::error_code change(std::vector<ovos::KeyChange> changes);

    ovos::SharedFile file_;
    std::map<std::string, std::string> values_; // what the file holds, what waits over it
    std::error_code lastChange_;
    std::error_code unread_;
    ovos::SharedChangeListener waited_; // hears of changes that waited
};

// The settings file: "<product>_globals.txt". A setting is the user's latest choice: the later
// of two is kept.
extern const ovos::SharedFileKind settingsFileKind;

// Why an existing settings file was not read; each message completes "The settings file <path>".
enum class SettingsFileProblem { TooLarge = 1, Unreadable, NotRegular, Folder };
[[nodiscard]] std::error_code make_error_code(SettingsFileProblem problem);
// "The settings file <path> <problem>; the default settings are used.", without the path where
// it is empty (where a line has no room for it).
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
// The favourites file's name, in the user's presets folder.
inline constexpr const char* kFavoritesFileName = "favorites.txt";
// presetsFolder / kFavoritesFileName; empty when the data folder is empty.
[[nodiscard]] std::filesystem::path favoritesFile(const std::string& product);
// The machine-wide preset libraries read beside presetsFolder (an installer run as root puts the
// factory presets there for every user), most important first; they may not exist.
[[nodiscard]] std::vector<std::filesystem::path> sharedPresetsFolders(const std::string& product);

} // namespace ovclap

template <> struct std::is_error_code_enum<ovclap::SettingsFileProblem> : std::true_type {};
