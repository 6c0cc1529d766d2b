#pragma once

#include "installer/FormatTable.h"
#include "installer/InstallJob.h"
#include "installer/InstallScope.h"
#include "installer/InstallerSettings.h"
#include "installer/ui/ChangelogOverlay.h"
#include "installer/ui/HeaderBar.h"
#include "installer/ui/InstallPage.h"
#include "installer/ui/Overlays.h"
#include "installer/ui/Toast.h"
#include "installer/ui/Widgets.h"
#include "platform/gui/ui/event_timer.h"
#include "platform/gui/window/application_window.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ovinstaller {

// The installer's one window: the animated header, one selectable row per format the payload
// carries with its installed state, "Select All" and "Install" with a status line between them,
// link buttons along the bottom, four overlays and the install page. Install jobs run on a
// worker thread watched by a 50 ms timer; a destination picked while another program holds the
// settings file waits, tried again every 100 ms. GUI thread only.
class InstallerWindow : public kit::ApplicationWindow, private kit::EventTimer {
public:
    static constexpr int kPollMs = 50;
    static constexpr int kRetryMs = 100;
    static constexpr double kMinimumPageSeconds = 2.5;

    // What a run installs and for whom: the payload folder written at start-up, the scope of
    // the destinations and, for the system scope, the root of the machine's folders (tests
    // point them elsewhere).
    struct Setup {
        std::filesystem::path payloadFolder;
        InstallScope scope = InstallScope::User;
        std::filesystem::path machineRoot = kMachineRoot;
        // By archive name, what the installer's own copy of each archive declares it unpacks
        // to; the archive in the payload folder may not unpack to more.
        std::map<std::string, std::uint64_t> unpackedSizes = {};
        static Setup forThisRun();
    };

    // Also removes what killed runs left in the temporary folder and beside the installed items.
    explicit InstallerWindow(const Setup& setup = Setup::forThisRun());
    // Waits for a running install job to finish.
    ~InstallerWindow() override;

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void dpiChanged() override { resized(); }

    // ---- Rows and overlays ----
    void refreshStatus();
    [[nodiscard]] static std::string statusText(const FormatStatus& status);
    void showOverlay(Overlay& overlay);

    // ---- Install job ----
    void startInstall();
    // Ends an install under way as the window closes: it finishes, but gives up a wait for a
    // preset another program holds. Why it did not install everything, else empty.
    [[nodiscard]] std::string stopInstall();

    // ---- Destinations and support mail ----
    void browseFolder(int row);
    // The user picked `folder` for the destination of the overlay's `row`: used from now on and
    // stored for every installer, the overlay saying so while the pick waits for the settings
    // file, and when it cannot be stored. An empty folder (a cancelled pick) changes nothing.
    void pickDestination(int row, const std::filesystem::path& folder);
    [[nodiscard]] std::filesystem::path itemPathFor(int format) const;
    void openSupportMail();
    // Opens a link; when it cannot be opened here (as root without the user who started the
    // installer), puts `address` on the clipboard and says so in a toast below the link
    // buttons, which also says whether it outlives the installer (a clipboard manager runs).
    void openLink(const std::string& link, const std::string& address);

    // ---- What tests look at ----
    struct RowEntry {
        int formatIndex = 0;
        FormatStatus formatStatus;
        bool selected = false;
        std::unique_ptr<FormatRow> row;
    };
    [[nodiscard]] const std::vector<RowEntry>& rows() const { return rows_; }
    [[nodiscard]] const std::vector<FormatSpec>& formats() const { return formats_; }
    [[nodiscard]] const std::vector<std::filesystem::path>& destinations() const {
        return destinations_;
    }
    [[nodiscard]] const std::vector<int>& settingsFormats() const { return settingsFormats_; }
    [[nodiscard]] const std::vector<Overlay*>& overlays() const { return overlays_; }
    [[nodiscard]] const std::vector<std::unique_ptr<IconButton>>& linkButtons() const {
        return linkButtons_;
    }
    [[nodiscard]] IconButton& selectAllButton() { return selectAllButton_; }
    [[nodiscard]] IconButton& installButton() { return installButton_; }
    [[nodiscard]] TextBlock& statusBlock() { return statusBlock_; }
    [[nodiscard]] Toast& addressToast() { return addressToast_; }
    [[nodiscard]] SupportOverlay& supportOverlay() { return *supportOverlay_; }
    [[nodiscard]] InstallPage& installPage() { return *installPage_; }
    [[nodiscard]] SettingsOverlay& settingsOverlay() { return *settingsOverlay_; }
    [[nodiscard]] HeaderBar& header() { return *header_; }
    [[nodiscard]] int presetsIndex() const { return presetsIndex_; }
    [[nodiscard]] bool isBusy() const { return busy_; }
    [[nodiscard]] bool isInstalled() const { return installed_; }

private:
    void timerCallback() override;
    // Fills the destinations from the settings file and stores there the defaults it lacks.
    // What the window says of it at start: which destinations are not what it holds and why, or
    // that the defaults could not be stored; else empty.
    [[nodiscard]] std::string loadSettings();
    // The destinations from the settings file read (or their defaults, with why, where it could
    // not be read or holds no folder); the defaults it lacks, to store.
    [[nodiscard]] std::vector<ovos::KeyChange> takeDestinations(const std::error_code& unreadable);
    // Which offered formats go to their default folder rather than what the file holds, and why.
    [[nodiscard]] std::string destinationsNotice(const std::error_code& unreadable) const;
    // What became of the pick of `format`'s destination, on the destinations overlay; another
    // installer's later pick is shown and used.
    void sayStored(int format, const std::error_code& result);
    void showDestination(int format, const std::filesystem::path& folder);
    // For a successful install: each format installed into another folder than the settings
    // file holds for it, and why.
    [[nodiscard]] std::string unsavedDestinations() const;
    void setStatus(const std::string& text);
    void buildRows();
    void buildOverlays();
    void buildLinkButtons();
    [[nodiscard]] InstallItem itemFor(int format) const;
    void setBusy(bool busy);
    void finishInstall();
    void showInstallPage();

    std::string productName_;
    std::string version_;
    std::filesystem::path payloadFolder_;
    InstallScope scope_;
    std::filesystem::path machineRoot_;
    std::map<std::string, std::uint64_t> unpackedSizes_;
    InstallerSettings settings_;
    std::vector<FormatSpec> formats_;
    std::vector<std::filesystem::path> destinations_;
    // By format, why its destination is not the folder the settings file holds ("the settings
    // file could not be read (Permission denied)"); empty while it is.
    std::vector<std::string> unsaved_;
    ovos::SharedChangeListener settingsListener_; // hears of picks that waited
    kit::EventTimer retryTimer_;                  // tries the picks that wait again
    std::vector<int> settingsFormats_;
    std::vector<RowEntry> rows_;
    int presetsIndex_ = -1;
    std::unique_ptr<HeaderBar> header_;
    IconButton selectAllButton_{0, "Select All"};
    IconButton installButton_{1, "Install"};
    std::vector<std::unique_ptr<IconButton>> linkButtons_;
    Toast addressToast_; // a link's address when it could not be opened
    TextBlock statusBlock_;
    std::unique_ptr<TextOverlay> licenceOverlay_;
    std::unique_ptr<SupportOverlay> supportOverlay_;
    std::unique_ptr<SettingsOverlay> settingsOverlay_;
    std::unique_ptr<ChangelogOverlay> changelogOverlay_;
    std::vector<Overlay*> overlays_;
    std::unique_ptr<InstallPage> installPage_;
    std::vector<std::pair<int, std::filesystem::path>> jobFormats_; // the last job's, and where
    InstallJob::Wait shownWait_; // what the install page says the job waits for
    bool busy_ = false;
    bool installed_ = false;
    InstallJob job_; // the worker, its two flags and its result
};

// The whole file as raw bytes; empty when it cannot be opened.
[[nodiscard]] std::string readTextFile(const std::filesystem::path& path);

} // namespace ovinstaller
