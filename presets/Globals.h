#pragma once

#include "presets/SharedFiles.h"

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
// loads the plug-in. Loaded once and read again when asked (reload). A change writes only its
// keys, onto the file as it is then (a SharedFile), so what another instance changed meanwhile
// stays; the store then holds what the file holds. Changes that could not be written wait in
// the store and go with the next write. Main thread only.
class Globals {
public:
    // A settings file holds a few KB; anything beyond this is not ours.
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;

    // Empties the store and reads "<product>_globals.txt" from the product's data folder when it
    // exists. A missing file, or one refused (not a regular file, over kMaxFileBytes, unreadable),
    // leaves the store empty; the refusal is returned (a SettingsFileProblem), empty otherwise.
    [[nodiscard]] std::error_code load(const std::string& product);
    // Reads the file again as it is now, what another instance changed included, keeping this
    // instance's changes not written yet; a file that cannot be read leaves the store as it was
    // and its reason is returned (and kept in unread()).
    [[nodiscard]] std::error_code reload();
    // Why the file was not read at the last load or reload, until it is read or written.
    [[nodiscard]] const std::error_code& unread() const noexcept { return unread_; }
    // Why the file lacks changes the store holds: the reason its last write failed (the file's
    // read problem where it could not be read: a file that cannot be read is never written over).
    // Empty once a write has stored every change.
    [[nodiscard]] const std::error_code& unwritten() const noexcept { return unwritten_; }

    [[nodiscard]] std::string getString(const std::string& key, const std::string& def) const;
    // The stored text read as std::stoi would (leading space, sign, stops at the first
    // non-digit); the default when missing, without digits or outside the int range.
    [[nodiscard]] int getInt(const std::string& key, int def) const;
    // Stores and writes the key unless the same value is already stored and the file lacks no
    // change; the reason when the write failed.
    [[nodiscard]] std::error_code setString(const std::string& key, const std::string& value);
    [[nodiscard]] std::error_code setInt(const std::string& key, int value);
    // Stores the editor's "uiWidth" and "uiHeight" and the scale they were stored at, "uiScale"
    // in percent, and writes those three keys when any changed; ignored unless both sides are
    // above 0.
    [[nodiscard]] std::error_code setUiSize(int width, int height, int scalePercent);
    // Stores every value and writes each of them, also those unchanged: what the user saves is
    // on the disk afterwards, whatever became of the file meanwhile. The reason when it could
    // not be written; the values are stored all the same.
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
    // Writes the changes waiting in `pending_` onto the file as it is now.
    [[nodiscard]] std::error_code write();
    [[nodiscard]] std::string fileText(const std::map<std::string, std::string>& values) const;
    // The pairs of a file's `text` with this instance's changes not written yet over them.
    [[nodiscard]] std::map<std::string, std::string> withPending(const std::string& text) const;

    std::string product_;
    ovos::SharedFile file_{settingsFileKind};
    std::map<std::string, std::string> values_;
    std::map<std::string, std::string> pending_; // changed here, not yet in the file
    std::error_code unwritten_;
    std::error_code unread_;
};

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
// The machine-wide preset libraries read beside presetsFolder (an installer run as root puts the
// factory presets there for every user), most important first; they may not exist.
[[nodiscard]] std::vector<std::filesystem::path> sharedPresetsFolders(const std::string& product);

} // namespace ovclap

template <> struct std::is_error_code_enum<ovclap::SettingsFileProblem> : std::true_type {};
