// The maintenance tool stand-ins: firmware images against their manifest,
// and configuration documents checked by the device-model daemon with the
// unit's plug-ins; what restore and upgrade leave under the device root.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/devtools/firmware_image.h"
#include "testsupport/testsupport.h"
#include "testsupport/wireless.h"

namespace {

using devtools::check_image;
using devtools::make_image;

TEST(FirmwareImage, TarRoundTripKeepsBytes) {
    // Sizes around the 512-byte block: 15 bytes need padding, 512 need none, and the empty file is
    // a header alone. The kernel text starts with a NUL, so its length is given; a plain literal
    // would end up as an empty string.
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
    // The manifest sorts before the lower-case names, so the first 1024 bytes are its header and
    // its padded text. The cut falls on a block border, and the reader refuses because no
    // end-of-archive block follows.
    std::string cut = good.substr(0, 1024);
    std::string bad_header = good;
    // One flipped bit in the first member's name shifts the header sum by one, so the stored
    // checksum no longer agrees.
    bad_header[10] ^= 1;
    auto image_with = [&](const std::string& manifest, std::map<std::string, std::string> more = {}) {
        more[devtools::kManifest] = manifest;
        return devtools::write_tar(more);
    };
    const std::string digest = devtools::sha256_hex("kernel bytes");
    // The malformed line has one space after the digest instead of two. For "gone" the manifest
    // has a line with no member behind it.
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
    };
    for (const auto& [image, want] : bad) {
        // Only the start is compared, because the malformed-line message goes on with the line
        // itself.
        std::string got = check_image(image);
        EXPECT_EQ(got.rfind(want, 0), 0u) << "got \"" << got << "\" want \"" << want << "\"";
    }
}

// An image whose manifest lists its files is flashed only when it holds
// nothing else: every member a regular file with a plain name, once.
TEST(FirmwareImage, HostileArchivesAreRefused) {
    using devtools::TarMember;
    const std::string kernel = "kernel bytes";
    const std::string manifest = devtools::sha256_hex(kernel) + "  kernel.bin\n";
    // Uses the vector form of write_tar(), which keeps order, types and repeated names; a map
    // would merge the second "kernel.bin" into the first. Without listed_kernel the real kernel is
    // left out, so that a link can take its listed name or the name can be missing.
    auto image = [&](std::vector<TarMember> more, bool listed_kernel = true) {
        std::vector<TarMember> members{{devtools::kManifest, manifest}};
        if (listed_kernel) members.push_back({"kernel.bin", kernel});
        members.insert(members.end(), more.begin(), more.end());
        return devtools::write_tar(members);
    };
    // The base archive passes, so each refusal below comes from what the case adds or leaves out.
    EXPECT_EQ(check_image(image({})), "");
    // The third field is the tar type flag. read_tar() looks at the type, then the name, then
    // repeats, before the manifest is compared, so the unlisted link "etc" is reported as not
    // regular rather than as not in the manifest. The second kernel is refused although its bytes
    // are the same, and "a/../../escape" shows that ".." counts in the middle of a path too.
    const std::pair<std::string, std::string> hostile[] = {
        {image({{"etc", "", '2', "/etc"}}), "not a regular file: etc"},
        {image({{"shadow", "", '1', "/etc/shadow"}}), "not a regular file: shadow"},
        {image({{"kernel.bin", "", '2', "/boot/vmlinuz"}}, false), "not a regular file: kernel.bin"},
        {image({{"console", "", '3'}}), "not a regular file: console"},
        {image({{"disk", "", '4'}}), "not a regular file: disk"},
        {image({{"pipe", "", '6'}}), "not a regular file: pipe"},
        {image({{"rootfs", "", '5'}}), "not a regular file: rootfs"},
        {image({{"PaxHeader", "path=/etc/passwd\n", 'x'}}), "not a regular file: PaxHeader"},
        {image({{"extra.bin", "unlisted"}}), "not in the manifest: extra.bin"},
        {image({}, false), "missing from the image: kernel.bin"},
        {image({{"kernel.bin", kernel}}), "a name given twice: kernel.bin"},
        {image({{"/etc/passwd", "x"}}), "a name outside the image: /etc/passwd"},
        {image({{"../escape", "x"}}), "a name outside the image: ../escape"},
        {image({{"a/../../escape", "x"}}), "a name outside the image: a/../../escape"},
    };
    for (const auto& [archive, want] : hostile) EXPECT_EQ(check_image(archive), want);
}

// Runs the tools as separate programs against a temporary device root, with their input files in a
// second directory. Each test gets its own pair of directories, so what it finds under the root
// was put there by SetUp() or by its own steps.
class DeviceTools : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::make_dirs(root_.path() + "/etc/pavo");
        testsupport::install_wireless_standins(root_.path());
        testsupport::install_maintenance_standins(root_.path());
        factory_ = testsupport::read_file(file("/etc/pavo/factory-default.xml"));
    }
    int tool(const std::vector<std::string>& argv, std::string* out = nullptr) {
        testsupport::ScopedEnv env("DEVICE_ROOT", root_.path());
        return testsupport::run(argv, out);
    }
    std::string file(const std::string& relative) const { return root_.path() + relative; }
    std::string put(const std::string& name, const std::string& bytes) {
        testsupport::write_file(work_.path() + "/" + name, bytes);
        return work_.path() + "/" + name;
    }
    // The factory default with one text replaced.
    std::string factory_with(const std::string& from, const std::string& to) const {
        std::string text = factory_;
        // Replaces the first match only. A text that isn't found fails the test; otherwise a case
        // meant to be broken would quietly check the unchanged default.
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    }
    testsupport::TempDir root_;
    testsupport::TempDir work_;
    std::string factory_;
};

// The daemon's own check decides: what the unit would start from as it
// stands is valid; anything else is refused with its first problem.
TEST_F(DeviceTools, ConfigFileChecksWithTheDaemon) {
    const std::string radio = "<radio name=\"wlan0\"><status>up</status>";
    // An empty problem means the file is accepted. The two long ids hit different limits: 100 KiB
    // is too much for the value, while 5 MiB already exceeds the 4 MiB allowed for the file. The
    // NUL case passes its length of 27 (17 bytes before the NUL, the NUL, 9 after), as the literal
    // would otherwise stop at the NUL.
    const std::pair<std::string, std::string> cases[] = {
        {factory_, ""},
        {factory_with("<country>us</country>", "<country>de</country>"), ""},
        {"<config><bogusclass><x>1</x></bogusclass></config>", "class bogusclass has no plug-in"},
        {factory_with(radio, radio + "<bogus>1</bogus>"), "radio wlan0: radio has no property bogus"},
        {factory_with(radio, radio + "<num-sta>1</num-sta>"), "radio wlan0: property num-sta is not stored"},
        {factory_with("<static-channel>6</static-channel>", "<static-channel>999</static-channel>"),
         "radio wlan0: radio refuses the value of static-channel"},
        {factory_with("<ssid>accesspoint</ssid>", "<ssid>access\npoint</ssid>"),
         "service-set wlan0: service-set refuses the value of ssid"},
        {factory_with("<id>accesspoint</id>", "<id>" + std::string(100 * 1024, 'h') + "</id>"), "host: value of id is too long"},
        {factory_with("<id>accesspoint</id>", "<id>" + std::string(5 * 1024 * 1024, 'h') + "</id>"),
         "the file is larger than 4 MiB"},
        {factory_with("<radio name=\"wlan1\">", "<radio name=\"wlan2\">"),
         "the configuration is refused: radio wlan1 of the unit is missing"},
        {factory_with("<time><zone>UTC</zone></time>", "<clock><zone>UTC</zone></clock>"), "class clock has no plug-in"},
        {factory_with("<host><id>accesspoint</id>", "<host name=\"h\"><id>accesspoint</id>"),
         "host instance with a malformed or unexpected name"},
        {"<config><dot11><status>up</status></dot11></config>", "the configuration has no system, which the unit needs"},
        {"<config></config>", "the configuration holds no instance"},
        {"<config><system>", "the document is not well-formed XML"},
        {"<settings><system/></settings>", "the root element is not config"},
        {"<!DOCTYPE config [<!ENTITY x \"y\">]><config><system>&x;</system></config>",
         "the document has a document type declaration"},
        {std::string("<config><system/>\0</config>", 27), "the document holds a NUL byte"},
        {"", "the document is not well-formed XML"},
    };
    for (const auto& [text, problem] : cases) {
        std::string out;
        EXPECT_EQ(tool({CONFIG_FILE, "validate", put("c.xml", text)}, &out), problem.empty() ? 0 : 1) << problem << "\n" << out;
        if (!problem.empty()) {
            // The line break after the problem pins the end of the line, so a message with more
            // text behind it fails. The tool writes this line to standard error, so out has to
            // carry that stream too.
            EXPECT_NE(out.find("config-file: invalid configuration: " + problem + "\n"), std::string::npos) << problem << "\n" << out;
        }
    }
    // A missing argument and an unknown verb are usage errors, exit 2; a file that doesn't exist
    // counts as a refused configuration, exit 1.
    EXPECT_EQ(tool({CONFIG_FILE, "validate"}), 2);
    EXPECT_EQ(tool({CONFIG_FILE, "apply", put("c.xml", factory_)}), 2);
    EXPECT_EQ(tool({CONFIG_FILE, "validate", work_.path() + "/missing.xml"}), 1);
    // After the runs above, accepted ones included, validate has stored nothing and asked for no
    // reboot.
    EXPECT_FALSE(testsupport::file_exists(file("/etc/pavo/startup-config.xml")));
    EXPECT_FALSE(testsupport::file_exists(file("/var/run/reboot-requested")));
}

TEST_F(DeviceTools, ConfigFileRestoreReplacesTheStartupFileAndAsksForAReboot) {
    testsupport::write_file(file("/etc/pavo/startup-config.xml"), factory_);
    // A reset pending beforehand lets the test show both outcomes: a refused restore keeps it, a
    // successful one drops it.
    testsupport::write_file(file("/etc/pavo/factory-reset"), "");
    const std::string refused = put("bad.xml", factory_with("<ssid>accesspoint</ssid>", "<ssid>a\nb</ssid>"));
    EXPECT_EQ(tool({CONFIG_FILE, "restore", refused}), 1);
    EXPECT_EQ(testsupport::read_file(file("/etc/pavo/startup-config.xml")), factory_);
    EXPECT_TRUE(testsupport::file_exists(file("/etc/pavo/factory-reset")));
    EXPECT_FALSE(testsupport::file_exists(file("/var/run/reboot-requested")));

    const std::string restored = factory_with("<country>us</country>", "<country>de</country>");
    std::string out;
    EXPECT_EQ(tool({CONFIG_FILE, "restore", put("good.xml", restored)}, &out), 0) << out;
    EXPECT_EQ(testsupport::read_file(file("/etc/pavo/startup-config.xml")), restored);
    // It holds keys, communities and the password hash: its owner's alone.
    struct stat st {};
    ASSERT_EQ(stat(file("/etc/pavo/startup-config.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(testsupport::file_exists(file("/etc/pavo/factory-reset")));
    EXPECT_NE(testsupport::read_file(file("/var/run/reboot-requested")).find("reboot requested"), std::string::npos);
}

TEST_F(DeviceTools, FlashToolsCheckAndKeepTheImage) {
    const std::string good = make_image({{"kernel.bin", "kernel"}, {"rootfs.img", "rootfs"}});
    std::string tampered = good;
    // Searching from 1024 skips the manifest, which also holds "rootfs.img". The first match is
    // then the name in that member's header at 2048, so the header checksum fails and the image is
    // refused as no tar archive.
    tampered[tampered.find("rootfs", 1024)] = 'R';
    EXPECT_EQ(tool({FLASH_VALIDATE, put("good.tar", good)}), 0);
    EXPECT_EQ(tool({FLASH_VALIDATE, put("bad.tar", tampered)}), 1);
    EXPECT_EQ(tool({FLASH_VALIDATE}), 2);

    // The refused upgrade runs first, while the root holds none of its results; after a successful
    // one the two absence checks could not tell the runs apart.
    EXPECT_EQ(tool({FLASH_UPGRADE_TOOL, put("bad.tar", tampered)}), 1);
    EXPECT_FALSE(testsupport::file_exists(file("/var/lib/firmware/flashed.tar")));
    EXPECT_FALSE(testsupport::file_exists(file("/var/run/reboot-requested")));

    std::string out;
    EXPECT_EQ(tool({FLASH_UPGRADE_TOOL, put("good.tar", good)}, &out), 0) << out;
    EXPECT_EQ(testsupport::read_file(file("/var/lib/firmware/flashed.tar")), good);
    // The log names the digest of the whole archive, not one of the digests in its manifest.
    EXPECT_NE(testsupport::read_file(file("/var/log/flash-upgrade.log")).find("flashed " + devtools::sha256_hex(good)),
              std::string::npos);
    EXPECT_NE(testsupport::read_file(file("/var/run/reboot-requested")).find("reboot requested"), std::string::npos);
}

}  // namespace
