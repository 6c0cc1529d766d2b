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
#include <vector>

namespace ovinstaller {

// The installer's one window: the animated header, one selectable row per format the payload
// carries with its installed state, "Select All" and "Install" with a status line between them,
// link buttons along the bottom, four overlays and the install page. Install jobs run on a
// worker thread watched by a 50 ms timer. GUI thread only.
class InstallerWindow : public kit::ApplicationWindow, private kit::EventTimer {
public:
    static constexpr int kPollMs = 50;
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
    void setDestination(int format, int row, const std::filesystem::path& folder);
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
    void loadSettings();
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
    InstallJob::Wait shownWait_; // what the install page says the job waits for
    bool busy_ = false;
    bool installed_ = false;
    InstallJob job_; // the worker, its two flags and its result
};

// The whole file as raw bytes; empty when it cannot be opened.
[[nodiscard]] std::string readTextFile(const std::filesystem::path& path);

} // namespace ovinstaller
