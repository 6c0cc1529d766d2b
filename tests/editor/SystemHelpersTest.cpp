// Link encoding and opening, the machine description and the support mail.
#include "editor/SystemHelpers.h"
#include "editor/SupportMail.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace zorvalinth {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PercentEncode, KeepsUnreservedBytesAndEncodesEveryOther) {
    EXPECT_EQ(percentEncode("a b&c=d"), "a%20b%26c%3Dd");
    EXPECT_EQ(percentEncode("A-Z_a.z~0"), "A-Z_a.z~0");
    EXPECT_EQ(percentEncode("\xc3\xa9\n+/"), "%C3%A9%0A%2B%2F");
    EXPECT_EQ(percentEncode(""), "");
}

TEST(OpenUrl, AcceptsOnlyWebAndMailLinksWithoutControlCharacters) {
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {"https://ostrova.audio/products/zorvalinth", true},
        {"http://example.com", true},
        {"mailto:support@ostrova.audio?subject=a%20b", true},
        {"https://example.com/a b;$(touch x)", true}, // one argument, never a shell
        {"HTTPS://example.com", false},
        {"Mailto:x@y", false},
        {"ftp://example.com", false},
        {"example.com", false},
        {"file:///etc/passwd", false},
        {"--help", false},
        {"https:/", false},
        {"", false},
        {"https://example.com/\nX-Header: 1", false},
        {"https://example.com/\r", false},
        {"mailto:a@b\t", false},
        {"https://example.com/\x7f", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isOpenableUrl(c.url), c.accepted) << c.url;
}

// The link reaches xdg-open as its single argument; refused links never start it.
TEST(OpenUrl, HandsTheLinkToXdgOpenAsOneArgument) {
    zvtest::TempDir bin;
    const fs::path log = bin.path() / "opened";
    write(bin.path() / "xdg-open",
          "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + log.string() + "'\n");
    fs::permissions(bin.path() / "xdg-open", fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.path().string() + ":" + oldPath).c_str(), 1);
    const std::string hostile =
        "https://example.com/a b;$(touch " + bin.path().string() + "/owned)";
    openUrl("ftp://example.com");
    openUrl("https://example.com/\nsecond");
    openUrl(hostile);
    setenv("PATH", oldPath.c_str(), 1);
    for (int i = 0; i < 500 && read(log).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(read(log), "1|" + hostile + "\n");
    EXPECT_FALSE(fs::exists(bin.path() / "owned"));
}

TEST(DescribeSystem, ReadsOsReleaseDmiAndCpuinfo) {
    zvtest::TempDir root;
    write(root.path() / "etc/os-release",
          "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"  \n");
    write(root.path() / "sys/class/dmi/id/sys_vendor", "Acme\n");
    write(root.path() / "sys/class/dmi/id/product_name", "Acme Box 5 \n");
    write(root.path() / "proc/cpuinfo",
          "processor\t: 0\nmodel name\t: Example CPU @ 3.00GHz\nprocessor\t: 1\n"
          "model name\t: Example CPU @ 3.00GHz\n");
    EXPECT_EQ(describeSystem({root.path()}),
              "Operating System: Debian GNU/Linux 12 (bookworm)\nDevice: Acme Box 5\n"
              "CPU: Example CPU @ 3.00GHz\n");

    zvtest::TempDir empty;
    EXPECT_EQ(describeSystem({empty.path()}), "Operating System: Linux\nDevice: \nCPU: \n")
        << "missing files leave the values empty, the labels stay";
}

TEST(DescribeSystem, DeviceTextJoinsMakerAndModel) {
    EXPECT_EQ(deviceText("Acme", "Acme Box 5"), "Acme Box 5");
    EXPECT_EQ(deviceText("Acme Ltd", "Box 5"), "Acme Ltd Box 5");
    EXPECT_EQ(deviceText("Acme", "Acme"), "Acme");
    EXPECT_EQ(deviceText("Acme", ""), "Acme");
    EXPECT_EQ(deviceText("", "Box 5"), "Box 5");
}

class SupportMail : public ::testing::Test {
protected:
    zvtest::TempDir root;
    void SetUp() override {
        write(root.path() / "etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
        write(root.path() / "sys/class/dmi/id/sys_vendor", "Acme\n");
        write(root.path() / "sys/class/dmi/id/product_name", "Box 5\n");
        write(root.path() / "proc/cpuinfo", "model name\t: Example CPU\n");
    }
};

TEST_F(SupportMail, BodyNamesTheHostAndTheMachine) {
    const std::string machine = "Operating System: Debian GNU/Linux 12 (bookworm)\n"
                                "Device: Acme Box 5\nCPU: Example CPU\n";
    const std::string ask = "\nYour problem, and the steps to recreate it, if possible:\n";
    EXPECT_EQ(supportMailBody("CLAP-Wrapper-As-Standalone", {root.path()}),
              "Plugin: Zorvalinth 1.0.0\nHost Name: Standalone\n\n" + machine + ask);
    EXPECT_EQ(supportMailBody("Some Host 5.1", {root.path()}),
              "Plugin: Zorvalinth 1.0.0\nHost Name: Some Host 5.1\n\n" + machine + ask);
    EXPECT_TRUE(
        supportMailBody("CLAP-Wrapper-As-Standalone 1.0", {root.path()})
            .starts_with("Plugin: Zorvalinth 1.0.0\nHost Name: CLAP-Wrapper-As-Standalone 1.0\n"))
        << "only the exact standalone name is replaced";
}

TEST_F(SupportMail, LinkEncodesSubjectAndBodyByteByByte) {
    const std::string url = supportMailUrl("Höst\nX 2", {root.path()});
    EXPECT_TRUE(url.starts_with(std::string("mailto:") + kSupportAddress +
                                "?subject=Zorvalinth%20help&body=Plugin%3A%20Zorvalinth%201.0.0"
                                "%0AHost%20Name%3A%20H%C3%B6st%0AX%202%0A%0AOperating"))
        << url;
    EXPECT_TRUE(url.ends_with("if%20possible%3A%0A")) << url;
    EXPECT_TRUE(isOpenableUrl(url));
}

} // namespace
} // namespace zorvalinth
