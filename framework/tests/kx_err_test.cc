/*
 * Checks how error records are built, linked, printed and released. Records link in two ways: a
 * cause chain, made by re-raising, tells how one failure travelled outwards, and a next chain,
 * made by appending, gathers separate failures. Conversion to text follows the first, while filing
 * errors in a page's data set walks the second. Filing leaves ownership with the caller, so the
 * tests free those records themselves, by the head of the chain.
 */
#include "framework/kx_err.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/neo.h"

namespace {

// The text comes malloc'ed and is copied before it is freed; a null text becomes an empty string.
std::string text_of(kx_err* err) {
    char* t = kx_err_asstring(err);
    std::string s = t ? t : "";
    std::free(t);
    return s;
}

TEST(KxErr, RaiseFormatsAndRecordsWhere) {
    kx_err* err = kx_err_raise("_action_load", "controller", 42, "no spec for action id: %s", "radio");
    EXPECT_STREQ(err->message, "no spec for action id: radio");
    EXPECT_STREQ(err->function, "_action_load");
    EXPECT_STREQ(err->file, "controller");
    EXPECT_EQ(err->line, 42);
    EXPECT_EQ(err->cause, nullptr);
    EXPECT_EQ(err->next, nullptr);
    kx_err_free(err);
    // The percent sign sits in an argument, not in the format, so it must come through as it is.
    kx_err* plain = kx_err_raise("f", "u", 1, "%s", "100% sure");
    EXPECT_STREQ(plain->message, "100% sure");
    kx_err_free(plain);
}

TEST(KxErr, AsStringWalksCauseChainNewestFirst) {
    kx_err* inner = kx_err_raise("svc", "ap_service", 7, "select failed");
    kx_err* middle = kx_err_reraise(inner, "data_service", "data_service", 20, "error occured for query on path %s", "device.radio");
    kx_err* outer = kx_err_reraise(middle, "_action_execute_handlers", "controller", 30, "handler %s returned error", "radio");
    EXPECT_EQ(text_of(outer),
              "handler radio returned error (function: _action_execute_handlers, file: controller, line: 30)\n   "
              "error occured for query on path device.radio (function: data_service, file: data_service, line: 20)\n   "
              "select failed (function: svc, file: ap_service, line: 7)");
    EXPECT_EQ(kx_err_asstring(nullptr), nullptr);
    // inner and middle belong to outer once re-raised, so they are not freed on their own.
    kx_err_free(outer);
}

TEST(KxErr, AsStringLeavesOutTheNextChain) {
    kx_err* list = kx_err_raise("a", "u", 1, "first");
    kx_err_append(list, kx_err_raise("b", "u", 2, "second"));
    kx_err_append(list, kx_err_raise("c", "u", 3, "third"));
    EXPECT_EQ(text_of(list), "first (function: a, file: u, line: 1)");
    kx_err_free(list);
}

// The first error filed becomes the value of KX.err itself and later ones its children from 0 up.
// Numbering goes on across calls: the list of two takes KX.err and KX.err.0, so three lands at 1
// and four at 2.
TEST(KxErr, AddErrorsListsEveryRecordOfTheNextChain) {
    kx::HdfPtr page = kx::new_hdf();
    kx_err* list = kx_err_raise("a", "u", 1, "one");
    kx_err_append(list, kx_err_raise("b", "u", 2, "two"));
    kx_err* three = kx_err_raise("c", "u", 3, "three");
    kx_err* four = kx_err_raise("d", "u", 4, "four");
    _add_errors(page.get(), list);
    _add_errors(page.get(), three);
    _add_errors(page.get(), four);
    EXPECT_EQ(kx::value_of(page.get(), "KX.err"), "one (function: a, file: u, line: 1)");
    EXPECT_EQ(kx::value_of(page.get(), "KX.err.0"), "two (function: b, file: u, line: 2)");
    EXPECT_EQ(kx::value_of(page.get(), "KX.err.1"), "three (function: c, file: u, line: 3)");
    EXPECT_EQ(kx::value_of(page.get(), "KX.err.2"), "four (function: d, file: u, line: 4)");
    // With no error or no page the call does nothing, so the count of children stays at three.
    _add_errors(page.get(), nullptr);
    _add_errors(nullptr, list);
    EXPECT_EQ(kx::children(hdf_get_obj(page.get(), "KX.err")).size(), 3u);
    kx_err_free(list);
    kx_err_free(three);
    kx_err_free(four);
}

TEST(KxErr, FormatNeoErrorCarriesMessageAndTraceback) {
    kx::HdfPtr hdf = kx::new_hdf();
    NEOERR* neo = hdf_read_file(hdf.get(), "/nonexistent/admin-config.hdf");
    ASSERT_NE(neo, nullptr);
    kx_err* err = KX_NEO_RAISE(neo, "controller", "error while loading configuration");
    std::string message = err->message;
    // rfind with start 0 matches only at the beginning, so the caller's text must come first.
    EXPECT_EQ(message.rfind("error while loading configuration ...\n", 0), 0u) << message;
    EXPECT_NE(message.find("admin-config.hdf"), std::string::npos) << message;
    kx_err_free(err);
}

}  // namespace
