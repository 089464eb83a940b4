/*
 * Tests the search for TEMPLATE directives in a text and the merge of a client page into its
 * parent templates. The merge tests write small pages into a temporary directory, load a chain of
 * records with that directory as the search path, and compare the page text and error text that
 * come back. A parent is named either by a directive in the page or by a record linked in before
 * the load. Client parts come out between marker comments, so the expected texts count newlines
 * exactly.
 */
#include "framework/template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "framework/neo.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::TempDir;
using testsupport::write_file;

// A found directive, copied out of the C record. A missing value is kept apart from an empty
// string.
struct Directive {
    int start;
    std::optional<std::string> value;
};

// Copies start and value out before the record is cleared, so the result does not depend on memory
// the clear may release. A negative answer from the search becomes nullopt.
std::optional<Directive> find(const std::string& text, const char* kind) {
    template_directive d{};
    int at = _template_directive(text.c_str(), kind, &d);
    if (at < 0) return std::nullopt;
    Directive out{d.start, d.value ? std::optional<std::string>(d.value) : std::nullopt};
    // The end offset lies just past the closing mark: a bare client directive at offset 0 is 20
    // characters long, so end is 20 and characters 18 and 19 close it.
    EXPECT_EQ(text.substr(static_cast<size_t>(d.end - 2), 2), "?>");
    template_directive_clear(&d);
    return out;
}

TEST(TemplateDirective, Table) {
    // A start of -1 means that nothing is found; a null value with a start of 0 or more means a
    // directive found without a value.
    struct Case { const char* text; const char* kind; int start; const char* value; };
    const Case cases[] = {
        {"<?TEMPLATE parent: layout.cs ?>\n<html>", "parent", 0, "layout.cs"},
        {"x<?TEMPLATE\n\tparent:   a   b  ?>", "parent", 1, "a b"},
        {"<?TEMPLATE client ?>", "client", 0, nullptr},
        {"<?TEMPLATE parent : layout.cs ?>", "parent", 0, nullptr},   // blank before the colon
        {"<?TEMPLATE parent: ?>", "parent", 0, nullptr},
        {"<?TEMPLATE client ?>", "parent", -1, nullptr},
        {"<?TEMPLATE parent: a.cs", "parent", -1, nullptr},            // never closed
        {"<?TEMPLATE parent: <?TEMPLATE client ?>", "parent", -1, nullptr},
        {"<html></html>", "client", -1, nullptr},
        // only the first directive of a text is examined
        {"<?TEMPLATE parent: a.cs ?><?TEMPLATE client ?>", "client", -1, nullptr},
    };
    for (const Case& c : cases) {
        auto d = find(c.text, c.kind);
        if (c.start < 0) {
            EXPECT_FALSE(d) << c.text;
            continue;
        }
        // The lines below dereference d, so a missing directive has to end the test here.
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->start, c.start) << c.text;
        if (c.value) EXPECT_EQ(d->value, c.value) << c.text;
        else EXPECT_FALSE(d->value) << c.text;
    }
}

class TemplateTest : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::string& text) {
        std::string path = dir.path() + "/" + name;
        write_file(path, text);
        return path;
    }

    // Loads the chain of target over the search directory and returns the
    // page text and the error text.
    std::pair<std::string, std::string> load(const std::string& target, const std::vector<std::string>& parents = {}) {
        kx::HdfPtr hdf = kx::new_hdf();
        hdf_set_value(hdf.get(), "sp", dir.path().c_str());
        template_record* t = nullptr;
        EXPECT_EQ(template_init(&t), nullptr);
        t->file = strdup(target.c_str());
        template_record* last = t;
        // Parents are linked nearest first: page.cs with section.cs and main.cs gives page to
        // section to main.
        for (const std::string& p : parents) {
            template_record* r = nullptr;
            template_init(&r);
            r->file = strdup(p.c_str());
            last->parent = r;
            last = r;
        }
        kx_err* err = template_load_paths(hdf_get_obj(hdf.get(), "sp"), t);
        // Both texts are copied before the error and the chain that hold them are released.
        std::string text = t->text ? t->text : "";
        std::string error = err ? err->message : "";
        kx_err_free(err);
        template_destroy_chain(t);
        return {text, error};
    }

    // The markers differ in where the dots stand: after the path when a client part opens, before
    // it when the part closes.
    std::string open(const std::string& name) { return "\n<!--- " + dir.path() + "/" + name + "... -->\n"; }
    std::string close(const std::string& name) { return "\n<!--- ..." + dir.path() + "/" + name + " -->\n"; }

    TempDir dir;
};

TEST_F(TemplateTest, WorkedExampleOfTheMerge) {
    file("layout.cs", "<html><head><title>AP</title></head>\n<body class='main'><div>nav</div>\n"
                      "<?TEMPLATE client ?>\n</body></html>");
    file("radio.cs", "<?TEMPLATE parent: layout.cs ?>\n<html><head><script>s</script></head>\n"
                     "<body onload='init()'><form>f</form></body></html>");
    auto [text, error] = load("radio.cs");
    EXPECT_EQ(error, "");
    std::string o = open("radio.cs"), c = close("radio.cs");
    // The client's script follows the parent's title in the head, and the form takes the place of
    // the client directive. The two body tags become one, with the client's onload ahead of the
    // parent's class. Even an empty stretch and a lone newline of the client get their own pair of
    // markers.
    EXPECT_EQ(text, "<?TEMPLATE parent: layout.cs ?>\n" "<html>" + o + "" + c + "<head>" "<title>AP</title>" + o +
                        "<script>s</script>" + c + "</head>" "\n" + o + "\n" + c +
                        "<body onload='init()' class='main'>" "<div>nav</div>\n" + o + "<form>f</form>" + c +
                        "\n</body></html>");
}

// With no parent there is no merge, so the text comes back without markers.
TEST_F(TemplateTest, PageWithoutParentIsItsOwnPage) {
    file("alone.cs", "<html><body>just me</body></html>");
    auto [text, error] = load("alone.cs");
    EXPECT_EQ(text, "<html><body>just me</body></html>");
    EXPECT_EQ(error, "");
}

TEST_F(TemplateTest, ParentWithoutClientDirectiveTakesClientBeforeBodyEnd) {
    file("p.cs", "<html><body><p>frame</p></body></html>");
    file("c.cs", "plain client text");
    // The page names no parent itself; the link comes from the record list.
    auto [text, error] = load("c.cs", {"p.cs"});
    EXPECT_EQ(error, "");
    // A client without head and body: all of it is the body; an empty
    // marked head is still written.
    EXPECT_EQ(text, open("c.cs") + "" + close("c.cs") + "<body><p>frame</p>" + open("c.cs") + "plain client text" +
                        close("c.cs") + "</body></html>");
}

// The expression in the class attribute contains a closing angle bracket of its own. A search that
// stopped at the first one would cut the parent's body tag short and lose the rest of the
// attribute.
TEST_F(TemplateTest, TemplateExpressionInsideBodyTagDoesNotEndIt) {
    file("p.cs", "<html><body class='<?cs var:look ?>'>\n<?TEMPLATE client ?></body></html>");
    file("c.cs", "<body id='x'>c</body>");
    auto [text, error] = load("c.cs", {"p.cs"});
    EXPECT_EQ(error, "");
    EXPECT_NE(text.find("<body id='x' class='<?cs var:look ?>'>"), std::string::npos) << text;
}

TEST_F(TemplateTest, ClientDirectiveInHeadGivesErrorButAPage) {
    file("p.cs", "<html><head><?TEMPLATE client ?></head><body>lead</body></html>");
    file("c.cs", "<body>mine</body>");
    auto [text, error] = load("c.cs", {"p.cs"});
    EXPECT_EQ(error, "template error: " + dir.path() + "/p.cs template's client tag is above body.");
    // The client part has to land after the parent's body text and before the body end. A missing
    // client part would give npos, the largest size_t, and fail the second comparison.
    EXPECT_LT(text.find("lead"), text.find("mine"));
    EXPECT_LT(text.find("mine"), text.find("</body>"));
}

TEST_F(TemplateTest, ThreeLevelConfiguredChain) {
    file("main.cs", "<html><body>(main<?TEMPLATE client ?>main)</body></html>");
    file("section.cs", "<body>(section<?TEMPLATE client ?>section)</body>");
    file("page.cs", "<body>(page)</body>");
    auto [text, error] = load("page.cs", {"section.cs", "main.cs"});
    EXPECT_EQ(error, "");
    std::vector<size_t> at;
    for (const char* piece : {"(main", "(section", "(page)", "section)", "main)"}) at.push_back(text.find(piece));
    // Equal values count as sorted, so five missing pieces would pass the order check; the first
    // piece is therefore looked up on its own.
    EXPECT_NE(at[0], std::string::npos) << text;
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << text;
    // The innermost page is wrapped directly, while the section's closing marker comes only after
    // the page, as the section encloses it.
    EXPECT_NE(text.find(open("page.cs") + "(page)" + close("page.cs")), std::string::npos);
    EXPECT_NE(text.find(open("section.cs") + "(section"), std::string::npos);
}

TEST_F(TemplateTest, MissingTargetShowsFailedToFindInsideItsParent) {
    file("frame.cs", "<html><body>frame <?TEMPLATE client ?></body></html>");
    auto [text, error] = load("nosuch.cs", {"frame.cs"});
    EXPECT_EQ(error, "");   // the parent's result replaces the search error
    // The message about the missing page stands in the page text where the client part would be,
    // so the frame is still shown around it. Without a parent the search error itself is returned
    // instead, in different words.
    EXPECT_NE(text.find("failed to find nosuch.cs on search path."), std::string::npos) << text;
    EXPECT_NE(text.find("frame "), std::string::npos);
    auto [alone, alone_error] = load("nosuch.cs");
    EXPECT_EQ(alone_error, "Path nosuch.cs not found");
}

TEST_F(TemplateTest, MergeErrors) {
    struct Case { const char* parent; const char* client; const char* error; };
    // The rows leave one tag open at a time, first in the parent (head, then body), then in the
    // client (body, then head).
    const Case cases[] = {
        {"<html><head><title>x</title><body></body>", "c", "parent head tag missing closing tag: "},
        {"<html><body>x", "c", "parent body tag missing closing tag: "},
        {"<html><body></body>", "<body>c", "client body tag missing closing tag: "},
        {"<html><body></body>", "<head>h<body>c</body>", "client head tag missing closing tag: "},
    };
    for (const Case& c : cases) {
        file("p.cs", c.parent);
        file("c.cs", c.client);
        auto [text, error] = load("c.cs", {"p.cs"});
        // Searching backwards from position 0 can match only at the start, so this compares the
        // beginning of the message and leaves the rest open.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.parent << " / " << c.client << ": " << error;
        EXPECT_EQ(text, c.client);   // left unmerged
    }
}

TEST_F(TemplateTest, UnreadableParentLeavesClientUnmerged) {
    file("c.cs", "<?TEMPLATE parent: /nonexistent/p.cs ?><body>c</body>");
    auto [text, error] = load("c.cs");
    EXPECT_EQ(error.rfind("load file: ", 0), 0u) << error;
    // The directive line is still there, which shows that the client text was not touched by the
    // failed merge.
    EXPECT_EQ(text, "<?TEMPLATE parent: /nonexistent/p.cs ?><body>c</body>");
}

}  // namespace
