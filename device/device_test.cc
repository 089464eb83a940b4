/*
 * Exercises the device layer against scratch directories in place of a real unit. Most tests
 * create a temporary directory, point DEVICE_ROOT at it and lay out the programs, sysfs entries or
 * records that the calls should find there. The file replacement tests pass full paths instead,
 * and the path and socket name tests need only the variable. Expectations on sysfs, sockets and
 * reboot fit the implementation that works below a device root, not the one that asks the kernel.
 */
#include "device/device.h"

#include <linux/wireless.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <filesystem>
#include <sys/stat.h>

#include "testsupport/testsupport.h"

namespace {

// An empty root and "/" both leave the path as it is. The last two cases pin the joint: exactly
// one slash, whether the root ends in one or the path starts without one.
TEST(DevicePath, ResolvesUnderRoot) {
    struct Case { const char* root; const char* in; const char* want; };
    const Case cases[] = {
        {"", "/tmp/hostapd.conf.wlan0", "/tmp/hostapd.conf.wlan0"},
        {"/", "/etc/reg_domains.conf", "/etc/reg_domains.conf"},
        {"/srv/root", "/etc/reg_domains.conf", "/srv/root/etc/reg_domains.conf"},
        {"/srv/root/", "/tmp/x", "/srv/root/tmp/x"},
        {"/srv/root", "var/x", "/srv/root/var/x"},
    };
    for (const Case& c : cases) {
        // The root changes between cases within one process, so path() has to follow the variable
        // and can't keep the first value it saw.
        testsupport::ScopedEnv env("DEVICE_ROOT", c.root);
        EXPECT_EQ(device::path(c.in), c.want) << "root=" << c.root << " path=" << c.in;
    }
}

// A file is replaced whole with the mode asked; a failure leaves the old
// file and no temporary one.
TEST(DeviceReplaceFile, ReplacesWholeOrNotAtAll) {
    testsupport::TempDir dir;
    const std::string file = dir.path() + "/conf";
    testsupport::write_file(file, "old\n");
    // The second round replaces a file that already holds the new bytes, so both settings of sync
    // must succeed with the same content and mode.
    for (bool sync : {false, true}) {
        ASSERT_EQ(device::replace_file(file, "new\n", 0600, sync), 0);
        EXPECT_EQ(testsupport::read_file(file), "new\n");
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // The error comes back as the return value itself, not as -1 with errno.
    EXPECT_EQ(device::replace_file(dir.path() + "/missing/conf", "x", 0644, false), ENOENT);
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.is_regular_file();
    // Only conf may remain; a temporary file left by any of the three calls would raise the count.
    EXPECT_EQ(entries, 1u);
}

// update_file leaves a file that already holds the bytes with the mode (the
// same inode stays), and replaces it when the bytes, the size or the mode
// differ, or when the name is a link (whose target stays untouched).
TEST(DeviceUpdateFile, WritesOnlyWhatChanged) {
    testsupport::TempDir dir;
    const std::string file = dir.path() + "/conf";
    const std::string target = dir.path() + "/target";
    auto inode = [](const std::string& p) {
        struct stat st {};
        // lstat looks at the name itself, so a link would show its own inode and not its target's.
        // The 0 stands for a failed lookup.
        return lstat(p.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    bool replaced = false;
    ASSERT_EQ(device::update_file(file, "a=1\n", 0600, false, &replaced), 0);
    EXPECT_TRUE(replaced);
    const ino_t first = inode(file);
    ASSERT_EQ(device::update_file(file, "a=1\n", 0600, false, &replaced), 0);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(inode(file), first);
    struct Case {
        const char* bytes;
        // Each case builds on the file the one before it left: other bytes of the same length,
        // then one byte more, then only the mode, then no bytes at all. Reordering them changes
        // what each one proves.
        mode_t mode;
    } cases[] = {{"a=2\n", 0600}, {"a=2\n\n", 0600}, {"a=2\n\n", 0644}, {"", 0644}};
    for (const Case& c : cases) {
        const ino_t before = inode(file);
        ASSERT_EQ(device::update_file(file, c.bytes, c.mode, false, &replaced), 0);
        EXPECT_TRUE(replaced) << c.bytes;
        // A new inode tells a replaced file from one rewritten in place, which the content check
        // alone would not.
        EXPECT_NE(inode(file), before) << c.bytes;
        EXPECT_EQ(testsupport::read_file(file), c.bytes);
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    // The target already holds the bytes asked for below, so comparing content through the link
    // would find no difference. Only noticing the link itself leads to a regular file under that
    // name.
    testsupport::write_file(target, "a=3\n");
    ASSERT_EQ(unlink(file.c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
    ASSERT_EQ(device::update_file(file, "a=3\n", 0644, false), 0);
    struct stat st {};
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(testsupport::read_file(target), "a=3\n");
}

TEST(DeviceRun, StartsProgramUnderRootWithoutShell) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv env("DEVICE_ROOT", dir.path());
    testsupport::write_file(dir.path() + "/bin/echo-args",
                            "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done\n", 0755);
    std::string out;
    // A shell would split "a b", run id and end the command at the semicolon. The script brackets
    // each argument it receives, so the output shows that all three arrived unchanged.
    EXPECT_EQ(device::run_capture({"/bin/echo-args", "a b", "$(id)", ";x"}, &out), 0);
    EXPECT_EQ(out, "[a b][$(id)][;x]");
}

TEST(DeviceRun, MissingProgramIsMinusOne) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv env("DEVICE_ROOT", dir.path());
    EXPECT_EQ(device::run({"/bin/not-there"}), -1);
    // An empty argument list names no program and must be refused like a missing one.
    EXPECT_EQ(device::spawn({}), -1);
}

TEST(DeviceRun, ExitStatusDirectoryAndEnvironment) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv env("DEVICE_ROOT", dir.path());
    testsupport::write_file(dir.path() + "/bin/where", "#!/bin/sh\npwd\necho \"$EXTRA\"\nexit 3\n", 0755);
    testsupport::make_dirs(dir.path() + "/var/work");
    device::SpawnOptions options;
    options.directory = "/var/work";
    options.env = {"EXTRA=given"};
    std::string out;
    // The script's status 3 comes back unchanged. Its pwd output shows that the directory option,
    // like the program, is taken below the device root.
    EXPECT_EQ(device::run_capture({"/bin/where"}, &out, options), 3);
    EXPECT_EQ(out, dir.path() + "/var/work\ngiven\n");
}

TEST(DeviceRun, TimeLimitKillsAProgramThatDoesNotEnd) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv env("DEVICE_ROOT", dir.path());
    // exec turns the shell into the sleep, so the kill hits the sleeping process itself and leaves
    // no child behind.
    testsupport::write_file(dir.path() + "/bin/slow", "#!/bin/sh\nexec sleep \"$1\"\n", 0755);
    device::SpawnOptions options;
    options.time_limit_s = 1;
    auto start = std::chrono::steady_clock::now();
    // Death by a signal is reported as 128 plus its number, here SIGKILL: 137. The 30 second sleep
    // against a limit of 1 leaves wide room for the 5 second bound, even on a slow machine.
    EXPECT_EQ(device::run({"/bin/slow", "30"}, options), 128 + 9);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(device::run({"/bin/slow", "0"}, options), 0);
}

// Without the driver (no stand-in serving this device root) a request fails.
TEST(DeviceDriver, RequestWithoutDriverFails) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv env("DEVICE_ROOT", dir.path());
    // A null block is refused before any socket is opened. The second call has a valid block and
    // gets as far as connecting.
    EXPECT_EQ(device::driver_request(0x8BE0, nullptr, false), -1);
    iwreq block{};
    std::memcpy(block.ifr_name, "wlan0", 5);
    // Cleared because the call above set errno too; the ENODEV below must come from this request.
    errno = 0;
    EXPECT_EQ(device::driver_request(0x8BE0, &block, false), -1);
    EXPECT_EQ(errno, ENODEV);
}

TEST(DeviceInterfaces, ReadFromSysfsUnderRoot) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv env("DEVICE_ROOT", dir.path());
    testsupport::write_file(dir.path() + "/sys/class/net/wlan0/address", "00:0B:6B:AA:BB:01\n");
    testsupport::write_file(dir.path() + "/sys/class/net/wlan0/ifindex", "7\n");
    // eth0 gets no address file, since looking up an index or a name needs ifindex alone.
    testsupport::write_file(dir.path() + "/sys/class/net/eth0/ifindex", "2\n");
    EXPECT_EQ(device::interface_mac("wlan0"), "00:0b:6b:aa:bb:01");
    EXPECT_EQ(device::interface_index("wlan0"), 7u);
    EXPECT_EQ(device::interface_name(7), "wlan0");
    EXPECT_EQ(device::interface_name(2), "eth0");
    EXPECT_EQ(device::interface_name(9), std::nullopt);
    // Refused for its slashes, before any file is looked for; the case after it has a valid name
    // but no directory.
    EXPECT_EQ(device::interface_mac("../../etc"), std::nullopt);
    EXPECT_EQ(device::interface_index("nosuch"), std::nullopt);
}

TEST(DeviceSockets, AbstractNamesAreQualifiedByRoot) {
    std::string plain, a, b;
    {
        testsupport::ScopedEnv env("DEVICE_ROOT", "/");
        plain = device::abstract_socket_name("hostapd-wlan0");
    }
    {
        testsupport::ScopedEnv env("DEVICE_ROOT", "/srv/a");
        a = device::abstract_socket_name("hostapd-wlan0");
        // Server and client each work out the name for themselves, so a repeated call must give
        // the same result.
        EXPECT_EQ(a, device::abstract_socket_name("hostapd-wlan0"));
    }
    {
        testsupport::ScopedEnv env("DEVICE_ROOT", "/srv/b");
        b = device::abstract_socket_name("hostapd-wlan0");
    }
    EXPECT_EQ(plain, "hostapd-wlan0");
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.ends_with(":hostapd-wlan0")) << a;
    // The tag's 12 characters and the 13 of the name make 25, well within an abstract address.
    EXPECT_LT(a.size(), 40u);
}

}  // namespace

// A reboot on this machine is a line in the device root's record, one per
// request, and a record that cannot be written is a failure.
TEST(DeviceReboot, AppendsToTheRecordUnderRoot) {
    testsupport::TempDir root;
    testsupport::ScopedEnv env("DEVICE_ROOT", root.path());
    ASSERT_TRUE(device::request_reboot());
    // The second request finds the directory and record already there and must add a line, not
    // start the file afresh.
    ASSERT_TRUE(device::request_reboot());
    std::string record = testsupport::read_file(root.path() + "/var/run/reboot-requested");
    EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 2) << record;
    EXPECT_EQ(record.rfind("reboot requested at ", 0), 0u) << record;

    testsupport::write_file(root.path() + "/blocked", "a file where a directory should be");
    // A regular file as root means var/run can't be created below it, so opening the record fails.
    testsupport::ScopedEnv blocked("DEVICE_ROOT", root.path() + "/blocked");
    EXPECT_FALSE(device::request_reboot());
}
