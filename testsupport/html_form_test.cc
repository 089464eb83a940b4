/*
 * Checks the form helper against a page whose controls each exercise some browser rule. kPage is
 * the shared input and kAsRendered the entries its settings form should post untouched, so a
 * change to a control in one needs a matching change in the other. The tests submit that form by
 * different buttons, then after edits, and compare entries, target and body; a small separate form
 * covers the multipart body. The last test loads kPage into a real browser and compares its entry
 * list with the helper's, which backs up the hand-written expectations.
 */
#include "testsupport/html_form.h"

#include <gtest/gtest.h>

#include "testsupport/webdriver.h"

namespace testsupport {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// One form with a case of each rule a browser follows when it builds what
// it posts.
const char* const kPage = R"(<!DOCTYPE html>
<html><head><title>form</title></head><body>
<form id="other" action="elsewhere"><input name="other-field" value="x"></form>
<form id="settings" class="settings wide" method="POST" action="webadmin?old=1">
<input type="hidden" name="action" value="save">
<input name="plain" value="a b&amp;c=d">
<input type="text" name="untyped-newline" value="one
two">
<input type="wobble" name="unknown-type" value="kept">
<input type="email" name="mail" value="  someone@example.org ">
<input type="number" name="count" value="12x">
<input type="number" name="ratio" value="-1.5e3">
<input type="password" name="secret" value="@unchanged@">
<input type="checkbox" name="ticked" checked>
<input type="checkbox" name="unticked" value="on">
<input type="checkbox" name="box" value="one" checked>
<input type="checkbox" name="box" value="two">
<input type="radio" name="band" value="a" checked>
<input type="radio" name="band" value="b" checked>
<input type="radio" name="none" value="x">
<input name="off" value="never" disabled>
<input value="no name">
<input name="" value="empty name">
<fieldset disabled><legend><input name="in-legend" value="posted"></legend>
<input name="in-fieldset" value="not posted"></fieldset>
<select name="single"><option value="1">one</option><option selected>  two
 words </option><option value="3" selected>three</option></select>
<select name="first-enabled"><option disabled>x</option><option>y</option></select>
<select name="multi" multiple><option value="m1" selected>a</option><option value="m2">b</option>
<optgroup label="g" disabled><option value="m3" selected>c</option></optgroup><option value="m4" selected>d</option></select>
<select name="empty-multi" multiple><option value="z">z</option></select>
<textarea name="notes">
line one
line two</textarea>
<datalist id="hints"><input name="hint" value="h"></datalist>
<input type="file" name="upload">
<input type="submit" name="apply" value="Apply">
<button name="preview" value="1">Preview</button>
<button type="button" name="plain-button" value="x">x</button>
<input type="reset" name="reset" value="Reset">
<button id="get-button" name="go" value="g" formmethod="get" formaction="lookup">Look up</button>
</form>
<input form="settings" name="outside" value="joins">
<input form="no-such-form" name="orphan" value="x">
</body></html>)";

// Listed in tree order, which the tests rely on by index. Several values differ from the markup:
// the line break inside "one / two" is stripped, "12x" is no number and becomes empty, the later
// of two checked radios and of two selected options wins, and m3 drops out through its disabled
// optgroup. The field "outside" is left out because it follows the buttons in the page, so each
// test appends it after the pressed button.
const Fields kAsRendered = {
    {"action", "save"},
    {"plain", "a b&c=d"},
    {"untyped-newline", "onetwo"},
    {"unknown-type", "kept"},
    {"mail", "someone@example.org"},
    {"count", ""},
    {"ratio", "-1.5e3"},
    {"secret", "@unchanged@"},
    {"ticked", "on"},
    {"box", "one"},
    {"band", "b"},
    {"in-legend", "posted"},
    {"single", "3"},
    {"first-enabled", "y"},
    {"multi", "m1"},
    {"multi", "m4"},
    {"notes", "line one\r\nline two"},
    {"hint", "h"},
    {"upload", ""},
};

// Returns a copy of fields with extra pairs put in, each position counted in the original list.
// Positions must be in ascending order and no greater than the size.
Fields with(Fields fields, const std::vector<std::pair<size_t, std::pair<std::string, std::string>>>& inserts) {
    // Working from the last insert to the first keeps the earlier positions valid and equal
    // positions in their listed order. With 19 fields, {19, apply} and {19, outside} first place
    // outside at 19, then apply at 19, which pushes outside to 20.
    for (auto it = inserts.rbegin(); it != inserts.rend(); ++it) fields.insert(fields.begin() + it->first, it->second);
    return fields;
}

TEST(HtmlForm, PostsWhatABrowserPostsForEachButton) {
    std::vector<HtmlForm> forms = html_forms(kPage);
    ASSERT_EQ(forms.size(), 2u);
    // Index 1, because the form "other" comes first in the page. The reference points into forms,
    // which has to stay alive and unchanged while it is used.
    const HtmlForm& form = forms[1];
    EXPECT_EQ(form.id, "settings");
    EXPECT_EQ(form.method, "post");
    EXPECT_EQ(form.enctype, "application/x-www-form-urlencoded");

    const size_t end = kAsRendered.size();
    FormSubmission applied = form.submit("apply");
    // The pressed button posts at its own place in the tree, hence before "outside", which joins
    // the form through its form attribute.
    EXPECT_EQ(applied.fields(), with(kAsRendered, {{end, {"apply", "Apply"}}, {end, {"outside", "joins"}}}));
    EXPECT_EQ(applied.method, "post");
    // A post leaves the action's own query alone, as its entries travel in the body.
    EXPECT_EQ(applied.target, "webadmin?old=1");
    EXPECT_EQ(applied.content_type, "application/x-www-form-urlencoded");
    // Within "a b&c=d" the space turns into + while & and = are percent-encoded, so they can't be
    // taken for separators.
    EXPECT_TRUE(applied.body.starts_with("action=save&plain=a+b%26c%3Dd&untyped-newline=onetwo&"));
    EXPECT_NE(applied.body.find("&notes=line+one%0D%0Aline+two&hint=h&upload=&apply=Apply&outside=joins"), std::string::npos)
        << applied.body;

    EXPECT_EQ(form.submit("preview").fields(), with(kAsRendered, {{end, {"preview", "1"}}, {end, {"outside", "joins"}}}));
    EXPECT_EQ(form.submit_without_button().fields(), with(kAsRendered, {{end, {"outside", "joins"}}}));

    // This button's formmethod and formaction override the form's post and "webadmin?old=1", so
    // the entries become the query of "lookup" and the body stays empty.
    FormSubmission looked_up = form.submit("get-button");
    EXPECT_EQ(looked_up.method, "get");
    EXPECT_TRUE(looked_up.body.empty());
    EXPECT_EQ(looked_up.target, "lookup?" + urlencode_entries(looked_up.entries));
    EXPECT_TRUE(looked_up.target.ends_with("&go=g&outside=joins"));

    // Both names exist in the form, but a plain button and a reset button can't submit it, so
    // pressing either is an error and not an empty submission.
    EXPECT_THROW(form.submit("plain-button"), std::runtime_error);
    EXPECT_THROW(form.submit("reset"), std::runtime_error);
    EXPECT_THROW(html_form(kPage, "nothing"), std::runtime_error);
    // "wide" is the second word of the class attribute, so the lookup must match single classes
    // and not the whole attribute.
    EXPECT_EQ(html_form(kPage, "wide").id, "settings");
}

TEST(HtmlForm, PostsOnlyWhatThePersonChanged) {
    HtmlForm form = html_form(kPage, "settings");
    form.set("plain", "typed");
    form.set("band", "a");
    form.set("single", "1");
    form.tick("ticked", false);
    form.tick("box", true, "two");
    // The refused changes come before the submission, so the final comparison also shows that they
    // left the form as it was. The last one fails because "plain" is a text input, which can't be
    // ticked.
    EXPECT_THROW(form.set("single", "no such option"), std::runtime_error);
    EXPECT_THROW(form.set("band", "c"), std::runtime_error);
    EXPECT_THROW(form.tick("plain", true), std::runtime_error);

    Fields expected = kAsRendered;
    expected[1].second = "typed";
    // Unticking "ticked" removes entry 8 and ticking the second box adds one after "box=one", so
    // the pair now sits at 8 and 9. The two changes cancel out in length, which is why band and
    // single keep their indexes 10 and 12.
    expected[8] = {"box", "one"};
    expected[9] = {"box", "two"};
    expected[10] = {"band", "a"};
    expected[12] = {"single", "1"};
    expected.push_back({"apply", "Apply"});
    expected.push_back({"outside", "joins"});
    EXPECT_EQ(form.submit("apply").fields(), expected);
}

TEST(HtmlForm, EncodesAMultipartFormAsItSays) {
    const char* page = R"(<form method="post" enctype="multipart/form-data" action="webadmin">
<input type="hidden" name="action" value="restore"><input type="file" name="file">
<input name='say "hi"' value="x">
<button type="submit" name="go" value="1">Go</button></form>)";
    HtmlForm form = html_forms(page).at(0);
    FormSubmission empty = form.submit("go");
    // The helper chooses the boundary, so the test reads it back from the header; 9 is the length
    // of "boundary=". The assertion that follows pins down the text before it.
    const std::string boundary = empty.content_type.substr(empty.content_type.find("boundary=") + 9);
    ASSERT_EQ(empty.content_type, "multipart/form-data; boundary=" + boundary);
    const std::string b = "--" + boundary + "\r\n";
    // With no file chosen the part is still sent, with an empty file name and no content between
    // its blank line and the next delimiter. Quotes in a field name are written as %22 so they
    // can't end the quoted name early, and the closing delimiter carries two extra dashes.
    EXPECT_EQ(empty.body, b + "Content-Disposition: form-data; name=\"action\"\r\n\r\nrestore\r\n" + b +
                              "Content-Disposition: form-data; name=\"file\"; filename=\"\"\r\n"
                              "Content-Type: application/octet-stream\r\n\r\n\r\n" +
                              b + "Content-Disposition: form-data; name=\"say %22hi%22\"\r\n\r\nx\r\n" + b +
                              "Content-Disposition: form-data; name=\"go\"\r\n\r\n1\r\n--" + boundary + "--\r\n");

    // The content holds the boundary of the previous submission, which would make the body
    // ambiguous if it were used again. Its bare line feed must also come through unchanged, unlike
    // line breaks in text fields.
    form.attach("file", "saved.xml", "<config/>\n" + boundary);
    FormSubmission attached = form.submit("go");
    EXPECT_NE(attached.content_type, empty.content_type);  // the boundary moved off the content
    EXPECT_NE(attached.body.find("filename=\"saved.xml\"\r\nContent-Type: application/octet-stream\r\n\r\n<config/>\n" +
                                 boundary + "\r\n"),
              std::string::npos);
}

// The same entries as Chromium's own form data set for the fixture, for
// every button: what the helper reads is what a browser posts.
TEST(HtmlForm, AgreesWithChromium) {
    // Declared before the browser and therefore destroyed after it, so the directory object
    // outlives the session that reads the page from it.
    TempDir dir;
    write_file(dir.path() + "/form.html", kPage);
    WebDriver browser;
    browser.open("file://" + dir.path() + "/form.html");
    HtmlForm form = html_form(kPage, "settings");
    for (std::string button : {"apply", "preview", "get-button"}) {
        // The script looks the button up by id and then by name, as "get-button" is an id and the
        // other two are names. FormData receives the button as submitter so that its pair is
        // included. Line breaks are turned into CR LF and a file into its name to match how the
        // helper reports entries, and URLSearchParams then gives the same encoding as
        // urlencode_entries.
        Json seen = browser.command(
            "POST", "/execute/sync",
            R"({"script":"const f = document.getElementById('settings');)"
            R"(const b = document.getElementById(arguments[0]) || f.elements.namedItem(arguments[0]);)"
            R"(const crlf = (t) => t.replace(/\\r\\n|\\r|\\n/g, '\\r\\n');)"
            R"(const pairs = Array.from(new FormData(f, b), ([k, v]) => [crlf(k), crlf(typeof v === 'string' ? v : v.name)]);)"
            R"(return new URLSearchParams(pairs).toString();","args":[)" +
                json_string(button) + "]}");
        EXPECT_EQ(seen.string, urlencode_entries(form.submit(button).entries)) << button;
    }
}

}  // namespace
}  // namespace testsupport
