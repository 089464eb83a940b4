// The maintenance tool stand-ins: firmware images against their manifest,
// and configuration documents as the daemon loads them; what restore and
// upgrade leave under the device root.
#include <gtest/gtest.h>

#include <string>

#include "platform/devtools/firmware_image.h"
#include "testsupport/testsupport.h"

namespace {

using devtools::check_image;
using devtools::make_image;

TEST(FirmwareImage, TarRoundTripKeepsBytes) {
    std::map<std::string, std::string> files = {
        {"kernel.bin", std::string("\0\x01\xff zero inside", 15)}, {"rootfs/etc/version", "2.1.1\n"},
        {"block", std::string(512, 'b')}, {"empty", ""}};
    auto back = devtools::read_tar(devtools::write_tar(files));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, files);
}

TEST(FirmwareImage, ManifestDecidesValidity) {
    const std::map<std::string, std::string> files = {{"kernel.bin", "kernel bytes"}, {"rootfs.img", "root bytes"}};
    const std::string good = make_image(files);
    EXPECT_EQ(check_image(good), "");

    std::string flipped = good;
    flipped[flipped.find("root bytes")] = 'R';   // content changed after the manifest was made
    std::string cut = good.substr(0, 1024);
    std::string bad_header = good;
    bad_header[10] ^= 1;
    auto image_with = [&](const std::string& manifest, std::map<std::string, std::string> more = {}) {
        more[devtools::kManifest] = manifest;
        return devtools::write_tar(more);
    };
    const std::string digest = devtools::sha256_hex("kernel bytes");
    const std::pair<std::string, const char*> bad[] = {
        {flipped, "checksum mismatch: rootfs.img"},
        {cut, "not a tar archive"},
        {bad_header, "not a tar archive"},
        {"", "not a tar archive"},
        {std::string(2048, 'x'), "not a tar archive"},
        {devtools::write_tar(files), "no MANIFEST.sha256"},
        {image_with(""), "empty manifest"},
        {image_with(digest + " kernel.bin\n", {{"kernel.bin", "kernel bytes"}}), "malformed manifest line: "},
        {image_with(digest + "  kernel.bin\n", {{"kernel.bin", "kernel bytes"}, {"extra", "x"}}), "not in the manifest: extra"},
        {image_with(digest + "  kernel.bin\n" + digest + "  gone\n", {{"kernel.bin", "kernel bytes"}}),
         "missing from the image: gone"},
        {devtools::write_tar({{"../escape", "x"}}), "not a tar archive"},
    };
    for (const auto& [image, want] : bad) {
        std::string got = check_image(image);
        EXPECT_EQ(got.rfind(want, 0), 0u) << "got \"" << got << "\" want \"" << want << "\"";
    }
}

class DeviceTools : public ::testing::Test {
protected:
    void SetUp() override { testsupport::make_dirs(root_.path() + "/etc/pavo"); }
    int tool(const std::vector<std::string>& argv, std::string* out = nullptr) {
        testsupport::ScopedEnv env("DEVICE_ROOT", root_.path());
        return testsupport::run(argv, out);
    }
    std::string file(const std::string& relative) const { return root_.path() + relative; }
    std::string put(const std::string& name, const std::string& bytes) {
        testsupport::write_file(work_.path() + "/" + name, bytes);
        return work_.path() + "/" + name;
    }
    testsupport::TempDir root_;
    testsupport::TempDir work_;
};

TEST_F(DeviceTools, ConfigFileValidatesAsTheDaemonLoads) {
    const std::pair<std::string, int> cases[] = {
        {"<?xml version=\"1.0\"?>\n<config>\n<system><country>de</country></system>\n</config>\n", 0},
        {"<config><radio name=\"wlan0\"/></config>", 0},
        {"<config></config>", 1},
        {"<config><system>", 1},
        {"<settings><system/></settings>", 1},
        {"<!DOCTYPE config [<!ENTITY x \"y\">]><config><system>&x;</system></config>", 1},
        {std::string("<config><system/>\0</config>", 27), 1},
        {"", 1},
        {"plain text", 1},
    };
    for (const auto& [text, want] : cases) {
        std::string out;
        EXPECT_EQ(tool({CONFIG_FILE, "validate", put("c.xml", text)}, &out), want) << text << "\n" << out;
    }
    EXPECT_EQ(tool({CONFIG_FILE, "validate"}), 2);
    EXPECT_EQ(tool({CONFIG_FILE, "apply", put("c.xml", "<config><system/></config>")}), 2);
    EXPECT_EQ(tool({CONFIG_FILE, "validate", work_.path() + "/missing.xml"}), 1);
    EXPECT_FALSE(testsupport::file_exists(file("/etc/pavo/startup-config.xml")));
    EXPECT_FALSE(testsupport::file_exists(file("/var/run/reboot-requested")));
}

TEST_F(DeviceTools, ConfigFileRestoreReplacesTheStartupFileAndAsksForAReboot) {
    testsupport::write_file(file("/etc/pavo/startup-config.xml"), "<config><system/></config>\n");
    testsupport::write_file(file("/etc/pavo/factory-reset"), "");
    const std::string refused = put("bad.xml", "<config>");
    EXPECT_EQ(tool({CONFIG_FILE, "restore", refused}), 1);
    EXPECT_EQ(testsupport::read_file(file("/etc/pavo/startup-config.xml")), "<config><system/></config>\n");
    EXPECT_FALSE(testsupport::file_exists(file("/var/run/reboot-requested")));

    const std::string restored = "<config><system><country>de</country></system></config>\n";
    std::string out;
    EXPECT_EQ(tool({CONFIG_FILE, "restore", put("good.xml", restored)}, &out), 0) << out;
    EXPECT_EQ(testsupport::read_file(file("/etc/pavo/startup-config.xml")), restored);
    EXPECT_FALSE(testsupport::file_exists(file("/etc/pavo/factory-reset")));
    EXPECT_NE(testsupport::read_file(file("/var/run/reboot-requested")).find("reboot requested"), std::string::npos);
}

TEST_F(DeviceTools, FlashToolsCheckAndKeepTheImage) {
    const std::string good = make_image({{"kernel.bin", "kernel"}, {"rootfs.img", "rootfs"}});
    std::string tampered = good;
    tampered[tampered.find("rootfs", 1024)] = 'R';
    EXPECT_EQ(tool({FLASH_VALIDATE, put("good.tar", good)}), 0);
    EXPECT_EQ(tool({FLASH_VALIDATE, put("bad.tar", tampered)}), 1);
    EXPECT_EQ(tool({FLASH_VALIDATE}), 2);

    EXPECT_EQ(tool({FLASH_UPGRADE_TOOL, put("bad.tar", tampered)}), 1);
    EXPECT_FALSE(testsupport::file_exists(file("/var/lib/firmware/flashed.tar")));
    EXPECT_FALSE(testsupport::file_exists(file("/var/run/reboot-requested")));

    std::string out;
    EXPECT_EQ(tool({FLASH_UPGRADE_TOOL, put("good.tar", good)}, &out), 0) << out;
    EXPECT_EQ(testsupport::read_file(file("/var/lib/firmware/flashed.tar")), good);
    EXPECT_NE(testsupport::read_file(file("/var/log/flash-upgrade.log")).find("flashed " + devtools::sha256_hex(good)),
              std::string::npos);
    EXPECT_NE(testsupport::read_file(file("/var/run/reboot-requested")).find("reboot requested"), std::string::npos);
}

}  // namespace
