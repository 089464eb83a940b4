// The texts put into a page template before ClearSilver parses it: the page
// renders exactly as the template with its localize calls would, and a
// template that could make a text another is left as it stands.
#include <gtest/gtest.h>

#include <string>

#include "framework/controller.h"
#include "framework/localize.h"
#include "framework/neo.h"
#include "testsupport/testsupport.h"

namespace {

// Output callback for cs_render: ctx is the string passed to that call, and each piece of output
// is added to it. Returning STATUS_OK lets the rendering go on.
NEOERR* append(void* ctx, char* text) {
    static_cast<std::string*>(ctx)->append(text);
    return STATUS_OK;
}

std::string render(HDF* hdf, const std::string& text) {
    CSPARSE* cs = nullptr;
    std::string out;
    NEOERR* err = cs_init(&cs, hdf);
    if (!err) err = cs_register_strfunc(cs, const_cast<char*>("localize"), _localize_strfunc);
    // The parser takes over the buffer it is given and frees it later, hence the strdup. Because
    // of the check in front, no copy is made when an earlier step has failed.
    if (!err) err = cs_parse_string(cs, strdup(text.c_str()), text.size());
    if (!err) err = cs_render(cs, &out, append);
    // The description is read before nerr_ignore releases the error, and it replaces whatever had
    // been rendered so far.
    if (err) out = "(error) " + kx::neo_description(err);
    nerr_ignore(&err);
    cs_destroy(&cs);
    return out;
}

class PageTexts : public ::testing::Test {
protected:
    void SetUp() override {
        kx::framework_reset();
        // The second text contains a tag of its own. Put into the template it would be parsed and
        // print X, the value of x set below, whereas the localize call prints the tag as plain
        // text.
        testsupport::write_file(dir_.path() + "/messages.hdf",
                                "messages.title = Access & <b>point</b>\n"
                                "messages.code = holds <?cs var:x ?> inside\n");
        const char* dirs[] = {dir_.path().c_str(), nullptr};
        ASSERT_EQ(localize_set_search_path(dirs), nullptr);
        NEOERR* err = hdf_set_value(hdf_.get(), "list.0", "a");
        if (!err) err = hdf_set_value(hdf_.get(), "list.1", "b");
        if (!err) err = hdf_set_value(hdf_.get(), "x", "X");
        ASSERT_EQ(err, STATUS_OK);
    }
    void TearDown() override { kx::framework_reset(); }

    testsupport::TempDir dir_;
    kx::HdfPtr hdf_ = kx::new_hdf();
};

TEST_F(PageTexts, PutInTextsRenderAsTheirCalls) {
    // The same key appears in plain text, in a loop and in a macro body. The macro's localize(k)
    // has its key only at render time, so it cannot be replaced beforehand.
    const std::string page =
        "<h1><?cs var:localize(\"messages.title\") ?></h1>\n"
        "<?cs each:i = list ?><li><?cs var:i ?> <?cs var:localize(\"messages.title\") ?></li><?cs /each ?>\n"
        "<?cs def:m(k) ?><?cs var:localize(\"messages.title\") ?>/<?cs var:localize(k) ?><?cs /def ?>"
        "<?cs call:m(\"messages.title\") ?>\n"
        "<p><?cs var:localize(\"messages.code\") ?> <?cs var:localize(\"messages.none\") ?> "
        "<?cs var:localize(\"messages.title, x\") ?> <?cs var:localize(\"messages.title\")?></p>\n";
    std::string out;
    ASSERT_TRUE(kx::put_in_texts(page.c_str(), hdf_.get(), &out));
    // Comparing the two renderings is the real requirement; the searches that follow only pin down
    // which calls were replaced.
    EXPECT_EQ(render(hdf_.get(), out), render(hdf_.get(), page));
    // The plain keys' calls are gone; the others stay calls: a text holding a
    // tag, a key without a text, a key with an argument, a tag of another form.
    EXPECT_EQ(out.find("localize(\"messages.title\") ?>"), std::string::npos) << out;
    EXPECT_NE(out.find("localize(\"messages.code\")"), std::string::npos) << out;
    EXPECT_NE(out.find("localize(\"messages.none\")"), std::string::npos) << out;
    EXPECT_NE(out.find("localize(\"messages.title, x\")"), std::string::npos) << out;
    // This form has no blank before the closing ?>. The search for replaced calls includes the
    // blank, so it does not trip over this one.
    EXPECT_NE(out.find("localize(\"messages.title\")?>"), std::string::npos) << out;
    EXPECT_NE(out.find("<h1>Access & <b>point</b></h1>"), std::string::npos) << out;
}

TEST_F(PageTexts, TemplatesThatCouldMakeATextAnotherStandAsTheyAre) {
    const std::string call = "<?cs var:localize(\"messages.title\") ?>";
    // The first two change the locale while rendering, an escape block would treat a call's output
    // differently from literal text, and included templates bring in content not visible here. In
    // the comment case the call is part of the comment tag, and the last two have nothing to put
    // in.
    const std::string pages[] = {
        "<?cs set:locale.language = \"de\" ?>" + call,
        "<?cs set: locale.country = \"at\" ?>" + call,
        "<?cs escape:\"html\" ?>" + call + "<?cs /escape ?>",
        "<?cs include:\"other.cs\" ?>" + call,
        "<?cs linclude:\"other.cs\" ?>" + call,
        "<?cs # a comment " + call,
        "<?cs var:localize(\"messages.none\") ?>",
        "no tags at all",
    };
    for (const std::string& page : pages) {
        std::string out;
        EXPECT_FALSE(kx::put_in_texts(page.c_str(), hdf_.get(), &out)) << page;
    }
    // Setting a variable outside locale does not stand in the way, so it is the name being set
    // that decides and not the set command.
    std::string out;
    EXPECT_TRUE(kx::put_in_texts(("<?cs set:other = 1 ?>" + call).c_str(), hdf_.get(), &out));
}

TEST_F(PageTexts, ADebuggingDumpOrAnEscapingModeKeepsTheCalls) {
    const std::string page = "<?cs var:localize(\"messages.title\") ?>";
    // Either setting alone is enough to keep the calls.
    for (const char* setting : {"Query.debug", "Config.VarEscapeMode"}) {
        kx::HdfPtr request = kx::new_hdf();
        ASSERT_EQ(hdf_set_value(request.get(), setting, "html"), STATUS_OK);
        std::string out;
        EXPECT_FALSE(kx::put_in_texts(page.c_str(), request.get(), &out)) << setting;
    }
    kx::HdfPtr plain = kx::new_hdf();
    // The mode "none" counts as no escaping, so the text is put in and the resulting template has
    // no tag left.
    ASSERT_EQ(hdf_set_value(plain.get(), "Config.VarEscapeMode", "none"), STATUS_OK);
    std::string out;
    EXPECT_TRUE(kx::put_in_texts(page.c_str(), plain.get(), &out));
    EXPECT_EQ(out, "Access & <b>point</b>");
}

}  // namespace
