#include "installer/ui/InstallerWindow.h"

#include "installer/DesktopServices.h"
#include "installer/InstallEngine.h"
#include "installer/Product.h"
#include "installer/payload/ExtractPayload.h"
#include "installer/ui/InstallerFonts.h"
#include "installer/ui/LicenceText.h"
#include "installer/ui/SupportMail.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace ovinstaller {
namespace {

constexpr char kToolVersion[] = "2.0.0";
constexpr char kManualLink[] = "https://ostrova.audio/docs/zorvalinth-manual.pdf";
constexpr char kWebsiteLink[] = "https://ostrova.audio/zorvalinth";
constexpr char kDiscordLink[] = "https://discord.gg/ostrova";
constexpr char kSettingsNote[] =
    "These are the paths that all Ostrova installers will use for their respective formats. Edit "
    "them to personal taste, but keep in mind that some formats have specific homes. Use this "
    "feature at your own risk; follow the naming and separator conventions exactly as you see "
    "them, or you could end up with unintended consequences. If you delete this file, the next "
    "time you run the Packwright for any OV product, a new one with the default locations will "
    "be written.";
constexpr char kNothingSelected[] = "Nothing is selected.";
constexpr char kInstalling[] = "Installing...";
constexpr char kInstall[] = "Install";

// Why a format's destination is its default rather than what the file holds for it.
std::string noFolderIn(const std::string& key) {
    return "the settings file's " + key + " is no absolute folder";
}

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

} // namespace

std::string readTextFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

InstallerWindow::Setup InstallerWindow::Setup::forThisRun() {
    Setup setup{extractPayload(), currentScope(), kMachineRoot, {}};
    for (const PayloadEntry& entry : payloadEntries())
        setup.unpackedSizes[entry.fileName] = declaredUnpackedBytes({entry.data, entry.size});
    return setup;
}

InstallerWindow::InstallerWindow(const Setup& setup)
    : kit::ApplicationWindow("installer"), productName_(kProductName), version_(kProductVersion),
      payloadFolder_(setup.payloadFolder), scope_(setup.scope), machineRoot_(setup.machineRoot),
      unpackedSizes_(setup.unpackedSizes), formats_(defaultFormats(setup.scope, setup.machineRoot)),
      retryTimer_([this] {
          if (!ovos::retryWaitingChanges()) retryTimer_.stop();
      }) {
    const std::string settingsNotice = loadSettings();
    settingsListener_.onSettled = [this](const std::filesystem::path&,
                                         const std::vector<std::string>& keys,
                                         const std::error_code& result) {
        for (int j : settingsFormats_)
            if (std::find(keys.begin(), keys.end(), formats_[size_t(j)].settingsKey) != keys.end())
                sayStored(j, result);
    };
    std::vector<std::filesystem::path> itemFolders;
    std::filesystem::path presetsFolder;
    for (size_t j = 0; j < formats_.size(); ++j) {
        if (formats_[j].looseContent)
            presetsFolder = destinations_[j];
        else
            itemFolders.push_back(destinations_[j]);
    }
    removeLeftovers(itemFolders, presetsFolder);
    header_ = std::make_unique<HeaderBar>(productName_,
                                          "v" + version_ + " for " + platform::platformName(),
                                          std::string("packwright v") + kToolVersion);
    addChild(header_.get());
    buildRows();
    addChild(&selectAllButton_);
    selectAllButton_.onClick = [this] {
        for (RowEntry& entry : rows_) {
            entry.selected = true;
            entry.row->setSelected(true);
        }
    };
    addChild(&installButton_);
    installButton_.onClick = [this] { startInstall(); };
    addChild(&statusBlock_);
    statusBlock_.setColor(0xff8c8c8c);
    statusBlock_.setJustification(0);
    installPage_ = std::make_unique<InstallPage>();
    addChild(installPage_.get(), false);
    installPage_->setOnTop(true);
    buildOverlays();
    buildLinkButtons();
    addChild(&addressToast_, false);
    addressToast_.setOnTop(true);
    settingsOverlay_->setMessage(settingsNotice);
    setStatus(rows_.empty() ? "This installer has no payload." : settingsNotice);
}

InstallerWindow::~InstallerWindow() {
    kit::EventTimer::stop();
    // job_ is the last member: destroyed first, it joins a worker that is still running.
}

void InstallerWindow::buildRows() {
    for (int i = 0; i < int(formats_.size()); ++i) {
        const FormatSpec& format = formats_[size_t(i)];
        // A format without a folder (no home folder to put it in) has nowhere to go.
        if (!isOffered(format, payloadFolder_) || destinations_[size_t(i)].empty()) continue;
        if (format.looseContent) {
            presetsIndex_ = i;
            continue;
        }
        auto row = std::make_unique<FormatRow>();
        row->setName(format.name);
        addChild(row.get());
        rows_.push_back({i, {}, false, std::move(row)});
    }
    for (size_t k = 0; k < rows_.size(); ++k) {
        rows_[k].row->onClick = [this, k] {
            rows_[k].selected = !rows_[k].selected;
            rows_[k].row->setSelected(rows_[k].selected);
        };
    }
    refreshStatus();
    for (RowEntry& entry : rows_) {
        entry.selected = entry.formatStatus.present;
        entry.row->setSelected(entry.selected);
    }
}

void InstallerWindow::buildOverlays() {
    licenceOverlay_ = std::make_unique<TextOverlay>("License Agreement", kLicenceText);
    supportOverlay_ = std::make_unique<SupportOverlay>(kToolVersion);
    supportOverlay_->onDiscord = [this] { openLink(kDiscordLink, kDiscordLink); };
    supportOverlay_->onEmail = [this] { openSupportMail(); };
    settingsOverlay_ = std::make_unique<SettingsOverlay>();
    for (int j : settingsFormats_)
        settingsOverlay_->addRow(formats_[size_t(j)].name,
                                 platform::pathToUtf8(destinations_[size_t(j)]));
    settingsOverlay_->onBrowse = [this](int row) { browseFolder(row); };
    const std::string changelog = readTextFile(payloadFolder_ / "CHANGELOG.md");
    if (!changelog.empty())
        changelogOverlay_ =
            std::make_unique<ChangelogOverlay>("Changelog - " + productName_, changelog);
    for (Overlay* overlay :
         std::initializer_list<Overlay*>{licenceOverlay_.get(), supportOverlay_.get(),
                                         settingsOverlay_.get(), changelogOverlay_.get()}) {
        if (!overlay) continue;
        addChild(overlay, false);
        overlay->setOnTop(true);
        overlays_.push_back(overlay);
    }
}

void InstallerWindow::buildLinkButtons() {
    auto add = [this](int kind, const char* label, std::function<void()> action) {
        auto button = std::make_unique<IconButton>(kind, label);
        button->onClick = std::move(action);
        addChild(button.get());
        button->setOnTop(true);
        linkButtons_.push_back(std::move(button));
    };
    add(2, "EULA", [this] { showOverlay(*licenceOverlay_); });
    add(3, "Manual", [this] { openLink(kManualLink, kManualLink); });
    add(4, "Website", [this] { openLink(kWebsiteLink, kWebsiteLink); });
    add(5, "Support", [this] { showOverlay(*supportOverlay_); });
    add(6, "Settings", [this] { showOverlay(*settingsOverlay_); });
    if (changelogOverlay_) add(7, "Changes", [this] { showOverlay(*changelogOverlay_); });
}

// ---- Layout and drawing ----

void InstallerWindow::resized() {
    const float a = width() / 100;
    header_->setBounds(0, 0, width(), 36 * a);
    for (size_t k = 0; k < rows_.size(); ++k) {
        FormatRow& row = *rows_[k].row;
        row.setFontSize(2.8f * a);
        row.setCornerRadius(1.2f * a);
        row.setSurfaceBounds(4 * a, 38 * a + 7 * a * float(k), 92 * a, 6 * a, 0.5f * a);
    }
    const float e = 38 * a + 7 * a * float(rows_.size()) + a;
    const float n = float(linkButtons_.size());
    const float gap = 1.6f * a;
    const float w = n > 0 ? (92 * a - (n - 1) * gap) / n : 20 * a;
    auto place = [a](IconButton& button, float x, float y, float width) {
        button.setFontSize(2.2f * a);
        button.setCornerRadius(1.2f * a);
        button.setSurfaceBounds(x, y, width, 5 * a, 0.5f * a);
    };
    place(selectAllButton_, 4 * a, e, w);
    place(installButton_, 96 * a - w, e, w);
    for (size_t i = 0; i < linkButtons_.size(); ++i)
        place(*linkButtons_[i], 4 * a + float(i) * (w + gap), 91 * a, w);
    // A long line (why a destination is not the stored one) runs down into the free space above
    // the link buttons.
    const float statusWidth = 92 * a - 2 * (w + gap);
    statusBlock_.setFontSize(2.4f * a);
    statusBlock_.setBounds(
        4 * a + w + gap, e - 1.5f * a, statusWidth,
        std::clamp(statusBlock_.heightForWidth(statusWidth, dpiScale()), 8 * a, 90.5f * a - e));
    for (Overlay* overlay : overlays_)
        overlay->setBounds(0, 0, width(), height());
    installPage_->setBounds(0, 0, width(), height());
    // Centred in the band below the link buttons, where no view draws anything: above them
    // the overlays' content and the support page's notice line reach down to 89a.
    addressToast_.setFontSize(2.2f * a);
    addressToast_.setBounds(4 * a, 96.75f * a, 92 * a, 2.5f * a);
}

void InstallerWindow::draw(kit::Canvas& canvas) {
    const float a = width() / 100;
    canvas.setColor(0xff111111);
    canvas.fillRect(0, 0, width(), height());
    if (!installed_) return;
    canvas.setColor(0xffe0e0e0);
    canvas.text("Success!", regularFont(8 * a, canvas.dpiScale()), kit::Justification::Center,
                4 * a, 45 * a, 92 * a, 20 * a);
}

// ---- Rows and overlays ----

void InstallerWindow::setStatus(const std::string& text) {
    statusBlock_.setText(text);
    resized();
}

void InstallerWindow::refreshStatus() {
    for (RowEntry& entry : rows_) {
        entry.formatStatus = probeFormat(formats_[size_t(entry.formatIndex)],
                                         itemPathFor(entry.formatIndex), version_);
        entry.row->setStatus(statusText(entry.formatStatus));
        entry.row->setNeedsUpdate(entry.formatStatus.needsUpdate);
    }
    redraw();
}

std::string InstallerWindow::statusText(const FormatStatus& status) {
    if (!status.present) return "Not installed";
    const std::string prefix =
        status.installedVersion.empty() ? std::string{} : "v" + status.installedVersion + " ";
    return prefix + (status.needsUpdate ? "needs update" : "installed");
}

void InstallerWindow::showOverlay(Overlay& overlay) {
    for (Overlay* other : overlays_)
        if (other != &overlay) other->setVisible(false);
    overlay.setBounds(0, 0, width(), height());
    overlay.setVisible(true);
}

// ---- Destinations and support mail ----

// Every format with a settings key is listed and stored, offered or not, so that the shared
// file has the same keys everywhere; the presets go to the plug-in's preset library, which is
// never stored.
std::string InstallerWindow::loadSettings() {
    std::error_code unreadable;
    const bool found = readSettings(settings_, settingsFilePath(scope_, machineRoot_), &unreadable);
    if (settings_.filePath.empty()) unreadable.clear(); // no home folder: nothing to read
    std::vector<ovos::KeyChange> missing = takeDestinations(unreadable);
    std::string notice = destinationsNotice(unreadable);
    // A file that cannot be read is never written over.
    if (unreadable || (found && missing.empty())) return notice;
    // Only what this file lacks, onto the file as it is now: keys another installer stored
    // meanwhile stay. Nobody asked for it, so it waits for no one.
    if (!found)
        missing.insert(missing.begin(),
                       ovos::KeyChange::set("Important_Note:", kSettingsNote).since({}));
    const std::error_code stored =
        changeSettings(settings_, std::move(missing), nullptr, ovos::Waits::No);
    if (stored && stored != ovos::SharedFileProblem::Busy)
        notice += (notice.empty() ? "" : " ") +
                  std::string("The default folders could not be stored in the settings file ") +
                  platform::pathToUtf8(settings_.filePath) + ": " + stored.message() + ".";
    return notice;
}

std::vector<ovos::KeyChange> InstallerWindow::takeDestinations(const std::error_code& unreadable) {
    std::vector<ovos::KeyChange> missing;
    destinations_.assign(formats_.size(), {});
    unsaved_.assign(formats_.size(), {});
    for (int j = 0; j < int(formats_.size()); ++j) {
        const FormatSpec& format = formats_[size_t(j)];
        if (format.looseContent || format.settingsKey.empty()) {
            destinations_[size_t(j)] = format.defaultDestination;
            continue;
        }
        if (format.defaultDestination.empty()) continue; // no home folder to put it in
        const std::string stored = settings_.get(format.settingsKey);
        destinations_[size_t(j)] = destinationFromSetting(stored, format.defaultDestination);
        settingsFormats_.push_back(j);
        if (stored.empty())
            missing.push_back(ovos::KeyChange::set(format.settingsKey,
                                                   platform::pathToUtf8(format.defaultDestination))
                                  .since({}));
        if (unreadable)
            unsaved_[size_t(j)] =
                "the settings file could not be read (" + unreadable.message() + ")";
        else if (!stored.empty() && destinations_[size_t(j)] != stored)
            unsaved_[size_t(j)] = noFolderIn(format.settingsKey);
    }
    return missing;
}

std::string InstallerWindow::destinationsNotice(const std::error_code& unreadable) const {
    std::vector<std::string> defaulted; // the offered formats
    std::string notice;
    for (int j : settingsFormats_) {
        const FormatSpec& format = formats_[size_t(j)];
        if (unsaved_[size_t(j)].empty() || !isOffered(format, payloadFolder_)) continue;
        defaulted.push_back(format.name);
        notice += (notice.empty() ? "" : " ") + std::string("The settings file's ") +
                  format.settingsKey + " is no absolute folder, so " + format.name +
                  " goes to its default folder.";
    }
    if (!unreadable) return notice;
    return "The settings file " + platform::pathToUtf8(settings_.filePath) +
           " could not be read (" + unreadable.message() + "), so " + listed(defaulted) +
           (defaulted.size() == 1 ? " goes to its default folder"
                                  : " go to their default folders") +
           "; the file is left as it is.";
}

void InstallerWindow::browseFolder(int row) {
    if (row < 0 || row >= int(settingsFormats_.size())) return;
    settingsOverlay_->setMessage({});
    platform::FolderPicker::pick(
        destinations_[size_t(settingsFormats_[size_t(row)])],
        [this, row](std::filesystem::path folder) { pickDestination(row, folder); },
        [this](const std::string& problem) { settingsOverlay_->setMessage(problem); });
}

void InstallerWindow::pickDestination(int row, const std::filesystem::path& folder) {
    if (folder.empty() || row < 0 || row >= int(settingsFormats_.size())) return;
    const int format = settingsFormats_[size_t(row)];
    // Onto the file as it is now: what another installer stored meanwhile stays, and a
    // destination both chose keeps the later pick.
    ovos::KeyChange pick =
        destinationPicked(settings_, formats_[size_t(format)].settingsKey, folder);
    showDestination(format, folder);
    sayStored(format, changeSettings(settings_, {std::move(pick)}, &settingsListener_));
}

void InstallerWindow::sayStored(int format, const std::error_code& result) {
    const FormatSpec& spec = formats_[size_t(format)];
    const std::string folder = platform::pathToUtf8(destinations_[size_t(format)]);
    const std::string file = platform::pathToUtf8(settings_.filePath);
    std::string& unsaved = unsaved_[size_t(format)];
    std::string message;
    unsaved.clear();
    if (result == ovos::SharedFileProblem::Waiting) {
        message = spec.name + ": " + folder + " waits to be saved, as " +
                  ovos::lockHolderWords(settings_.filePath) + " holds the settings file " + file +
                  ". It is used meanwhile.";
        unsaved = "the folder picked waits to be saved in the settings file";
        retryTimer_.start(kRetryMs);
    } else if (result == ovos::SharedFileProblem::Overtaken) {
        const std::string theirs = ovos::SharedFile(installerSettingsKind, settings_.filePath)
                                       .value(spec.settingsKey)
                                       .value_or(std::string());
        showDestination(format, destinationFromSetting(theirs, spec.defaultDestination));
        if (destinations_[size_t(format)] != theirs) unsaved = noFolderIn(spec.settingsKey);
        message = spec.name + ": another installer stored " + theirs + " since, and it stands.";
    } else if (result) {
        message = spec.name + ": " + folder +
                  " is used, but could not be saved in the settings file " + file + ": " +
                  result.message() + ".";
        unsaved =
            "the folder picked could not be saved in the settings file (" + result.message() + ")";
    }
    settingsOverlay_->setMessage(message);
    refreshStatus();
}

void InstallerWindow::showDestination(int format, const std::filesystem::path& folder) {
    destinations_[size_t(format)] = folder;
    const auto row = std::find(settingsFormats_.begin(), settingsFormats_.end(), format);
    settingsOverlay_->setRowPath(int(row - settingsFormats_.begin()), platform::pathToUtf8(folder));
}

std::string InstallerWindow::unsavedDestinations() const {
    std::string notes;
    for (const auto& [format, folder] : jobFormats_) {
        const std::string& why = unsaved_[size_t(format)];
        if (why.empty() || destinations_[size_t(format)] != folder) continue;
        notes += "\n" + formats_[size_t(format)].name + " went to " + platform::pathToUtf8(folder) +
                 ": " + why + ".";
    }
    return notes;
}

std::filesystem::path InstallerWindow::itemPathFor(int format) const {
    const FormatSpec& spec = formats_[size_t(format)];
    const std::filesystem::path& destination = destinations_[size_t(format)];
    return spec.looseContent ? destination : destination / installedItemName(spec);
}

void InstallerWindow::openSupportMail() {
    openLink(supportMailLink(productName_, version_, describeSystem()), kSupportAddress);
}

void InstallerWindow::openLink(const std::string& link, const std::string& address) {
    if (platform::shellOpen(link)) return;
    setClipboardText(address);
    addressToast_.show((hasClipboardManager() ? "Copied to the clipboard: "
                                              : "Copied to the clipboard until the installer "
                                                "closes: ") +
                       address);
}

// ---- Install job ----

InstallItem InstallerWindow::itemFor(int format) const {
    const FormatSpec& spec = formats_[size_t(format)];
    InstallItem item{spec.archiveName,
                     payloadFolder_ / spec.archiveName,
                     itemPathFor(format),
                     installedItemName(spec),
                     {},
                     0};
    if (spec.looseContent)
        item.keepIfPresent = {std::filesystem::path("User") / "Default.ovpreset"};
    if (const auto size = unpackedSizes_.find(spec.archiveName); size != unpackedSizes_.end())
        item.maxUnpackedBytes = size->second;
    return item;
}

void InstallerWindow::startInstall() {
    if (busy_) return;
    std::vector<InstallItem> items;
    jobFormats_.clear();
    for (const RowEntry& entry : rows_) {
        if (!entry.selected) continue;
        items.push_back(itemFor(entry.formatIndex));
        jobFormats_.emplace_back(entry.formatIndex, destinations_[size_t(entry.formatIndex)]);
    }
    if (items.empty()) {
        setStatus(kNothingSelected);
        return;
    }
    if (presetsIndex_ >= 0) items.push_back(itemFor(presetsIndex_));
    setStatus(kInstalling);
    setBusy(true);
    shownWait_ = {};
    job_.start(std::move(items));
    kit::EventTimer::start(kPollMs);
}

std::string InstallerWindow::stopInstall() {
    if (!busy_) return {};
    job_.stopWaiting();
    return job_.finish().message;
}

void InstallerWindow::setBusy(bool busy) {
    busy_ = busy;
    for (RowEntry& entry : rows_)
        entry.row->setEnabled(!busy);
    selectAllButton_.setEnabled(!busy);
    installButton_.setEnabled(!busy);
    installButton_.setLabel(busy ? kInstalling : kInstall);
}

void InstallerWindow::showInstallPage() {
    installPage_->setBounds(0, 0, width(), height());
    installPage_->showInstalling();
}

void InstallerWindow::timerCallback() {
    const bool done = job_.done();
    if (!installPage_->isVisible() && job_.started()) showInstallPage();
    if (const InstallJob::Wait wait = job_.waitingFor(); wait != shownWait_) {
        shownWait_ = wait;
        // Named in the preset library, which a whole path would not leave room for.
        const std::filesystem::path preset =
            presetsIndex_ < 0 ? wait.file
                              : wait.file.lexically_relative(destinations_[size_t(presetsIndex_)]);
        installPage_->showWaiting(wait.file.empty()
                                      ? std::string()
                                      : "Waiting for the preset " + platform::pathToUtf8(preset) +
                                            ", which " + wait.holder + " holds.");
    }
    if (!done) return;
    (void)job_.finish(); // joins the worker, which has ended
    if (installPage_->isVisible() && installPage_->secondsShown() < kMinimumPageSeconds) return;
    kit::EventTimer::stop();
    finishInstall();
}

void InstallerWindow::finishInstall() {
    setBusy(false);
    refreshStatus();
    if (!installPage_->isVisible()) showInstallPage();
    const InstallResult& result = job_.finish();
    if (result.code != 0) {
        installPage_->showFailure(result.message);
        setStatus(result.message);
        return;
    }
    installPage_->showSuccess(productName_ + " is now installed and ready to use." +
                              unsavedDestinations());
    installed_ = true;
    setStatus({});
    for (RowEntry& entry : rows_)
        entry.row->setVisible(false);
    selectAllButton_.setVisible(false);
    installButton_.setVisible(false);
    redraw();
}

} // namespace ovinstaller
