// Handler plug-ins: "<dir>/<name>.so" exporting the function <name>.
#include "framework/handlers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "framework/config.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::TempDir;

// Links stand in for installed plug-ins, so one test library can appear under each name the loader
// is asked for.
TEST(Plugin, LoadsTheFirstDirectoryThatExportsTheName) {
    TempDir first, second;
    // In the first directory a file of that name without the function.
    ASSERT_EQ(symlink(EMPTY_PLUGIN, (first.path() + "/kx_test_echo.so").c_str()), 0);
    ASSERT_EQ(symlink(TEST_PLUGIN, (second.path() + "/kx_test_echo.so").c_str()), 0);
    ASSERT_EQ(symlink(TEST_PLUGIN, (second.path() + "/kx_test_fail.so").c_str()), 0);
    const char* dirs[] = {first.path().c_str(), second.path().c_str(), nullptr};
    action_handler_fn echo = dyn_handler_load(dirs, "kx_test_echo");
    ASSERT_NE(echo, nullptr);
    // The first directory has no file of this name at all, whereas for kx_test_echo it has a file
    // without the function. The search has to go on to the second directory in both cases.
    action_handler_fn fail = dyn_handler_load(dirs, "kx_test_fail");
    ASSERT_NE(fail, nullptr);
    kx_err* err = fail(nullptr);
    ASSERT_NE(err, nullptr);
    // The error carries the name of the function that raised it, which shows that the right symbol
    // was bound.
    EXPECT_STREQ(err->function, "kx_test_fail");
    kx_err_free(err);
    EXPECT_EQ(dyn_handler_load(dirs, "kx_test_nothing_here_either"), nullptr);
    EXPECT_EQ(dyn_handler_load(nullptr, "kx_test_echo"), nullptr);
}

TEST(Plugin, OnlyPlainNamesNameAFile) {
    TempDir dir;
    testsupport::make_dirs(dir.path() + "/sub");
    ASSERT_EQ(symlink(TEST_PLUGIN, (dir.path() + "/sub/kx_test_echo.so").c_str()), 0);
    const char* dirs[] = {dir.path().c_str(), nullptr};
    // sub/kx_test_echo.so does exist below dir, so the null comes from refusing the slash and not
    // from a missing file.
    EXPECT_EQ(dyn_handler_load(dirs, "sub/kx_test_echo"), nullptr);
    EXPECT_EQ(dyn_handler_load(dirs, "../x"), nullptr);
    for (const char* name : {"kx_test_echo", "A1_b"}) EXPECT_TRUE(plain_handler_name(name)) << name;
    for (const char* name : {"", ".", "a-b", "a/b", "a.so", "a b"}) EXPECT_FALSE(plain_handler_name(name)) << name;
}

}  // namespace
