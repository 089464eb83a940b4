// The legacy form's text helpers and table markup on their own: converters,
// argument trimming, the encoders and the decoder exported to plug-ins, the
// two cell formatters and the table builder over rows given directly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "admin/compat/compat_tables.h"
#include "admin/compat/compat_text.h"

namespace {

// A helper's heap result as an optional text (freed).
std::optional<std::string> take(char* text) {
    if (!text) return std::nullopt;
    std::string s = text;
    std::free(text);
    return s;
}

char* dup(const char* text) { return text ? strdup(text) : nullptr; }

TEST(CompatText, TokensAndOctets) {
    struct Case {
        const char* text;
        int n;
        std::optional<std::string> token, octet;
    };
    const std::vector<Case> cases = {
        {"192.168.1.20", 0, "192", "192"},
        {"192.168.1.20", 3, "20", "20"},
        {"10.0.0", 3, "", ""},
        {"10.1.2.3", 4, "", std::nullopt},
        {"10.1", 2, "", ""},
        {"10.1.2.3", -1, "", std::nullopt},
        {"", 0, "", ""},
        {"a..b", 1, "", ""},
        {"a..b", 2, "b", "b"},
        {nullptr, 0, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " #" + std::to_string(c.n));
        EXPECT_EQ(take(get_token(c.text, '.', c.n)), c.token);
        EXPECT_EQ(take(get_ip_octet(dup(c.text), c.n)), c.octet);
    }
}

TEST(CompatText, WordConvertersAndModeLabels) {
    struct Case {
        const char* text;
        std::optional<std::string> up, yes, mode;
    };
    const std::vector<Case> cases = {
        {"up", "on", "off", "IEEE 802.11u"},
        {"yes", "off", "on", "IEEE 802.11y"},
        {"Up", "off", "off", "IEEE 802.11U"},
        {"", "off", "off", "IEEE 802.11"},
        {"g", "off", "off", "IEEE 802.11g"},
        {"turbo-a", "off", "off", "Atheros Turbo 5 GHz"},
        {"dynamic-turbo-a", "off", "off", "Atheros Dynamic Turbo 5 GHz"},
        {"turbo-g", "off", "off", "Atheros Turbo 2.4 GHz"},
        {"dynamic-turbo-g", "off", "off", "Atheros Dynamic Turbo 2.4 GHz"},
        {nullptr, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(take(up_to_on_off(dup(c.text))), c.up);
        EXPECT_EQ(take(yes_to_on_off(dup(c.text))), c.yes);
        EXPECT_EQ(take(radio_mode_label(dup(c.text))), c.mode);
    }
    EXPECT_EQ(take(escape_property(dup("a<b>&\"'"))), "a&lt;b&gt;&amp;&quot;&#39;");
    EXPECT_EQ(take(escape_property(nullptr)), std::nullopt);
}

TEST(CompatText, TrimBlanks) {
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"\t a b \t", "a b"}, {"   ", std::nullopt}, {"", std::nullopt}, {nullptr, std::nullopt},
        {"x", "x"}, {"\nx\n", "\nx\n"}, {" \t\tx", "x"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(take(trim_blanks(in)), out) << (in ? in : "(null)");
}

TEST(CompatText, HtmlEncodeFitsTheBufferOrSaysSo) {
    struct Case {
        const char* source;
        int size;
        int result;
        const char* written;
    };
    const std::vector<Case> cases = {
        {"%", 8, 6, "&#037;"},
        {"%", 7, -1, ""},
        {"abc", 3, -1, "ab"},
        {"abc", 4, 3, "abc"},
        {"a b", 16, 8, "a&#032;b"},
        {"it's", 16, 9, "it&#039;s"},
        {"<x>", 32, 13, "&#060;x&#062;"},
        {"\n\r", 32, 12, "&#010;&#013;"},
        {"", 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " in " + std::to_string(c.size));
        std::vector<char> out(c.size + 4, 'Z');
        EXPECT_EQ(html_encode(c.source, out.data(), c.size), c.result);
        EXPECT_STREQ(out.data(), c.written);
        for (size_t i = c.size; i < out.size(); ++i) EXPECT_EQ(out[i], 'Z') << "written past the buffer at " << i;
    }
    char one = 'Z';
    EXPECT_EQ(html_encode("x", &one, 0), -1);
    EXPECT_EQ(one, 'Z');
    char set_out[16];
    EXPECT_EQ(html_encode_set("a-b", set_out, sizeof set_out, "-"), 8);
    EXPECT_STREQ(set_out, "a&#045;b");
    EXPECT_EQ(html_encode_set("\xe9", set_out, sizeof set_out, "\xe9"), 6);
    EXPECT_STREQ(set_out, "&#233;");
}

TEST(CompatText, UrlDecode) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a%41b", "aAb"},
        {"%zz", "%zz"},
        {"%00x", "%00x"},
        {"%2541", "%41"},
        {"a+b", "a+b"},
        {"%", "%"},
        {"ab%", "ab%"},
        {"ab%4", "ab%4"},
        {"%0a%0D%1b%7f", "%0a%0D%1b%7f"},
        {"%3cx%3E", "<x>"},
        {"%c3%a9", "\xc3\xa9"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        std::vector<char> text(in.begin(), in.end());
        text.push_back('\0');
        url_decode(text.data());
        EXPECT_EQ(std::string(text.data()), out) << in;
    }
    url_decode(nullptr);
}

TEST(CompatCells, SignalLevels) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"13", 0}, {"14", 1}, {"20", 1}, {"21", 2}, {"25", 2}, {"26", 3}, {"32", 3}, {"33", 4},
        {"-5", 0}, {"abc", 0}, {"", 0}, {" 30dB", 3}, {"+40", 4}, {"99999999999999999999", 4},
    };
    for (const auto& [text, level] : cases) {
        std::optional<std::string> cell = take(format_signal_cell(text));
        ASSERT_TRUE(cell);
        EXPECT_EQ(*cell, "<a class=\"tooltipped\" href=\"#\"><img src=\"signal-" + std::to_string(level) +
                             ".gif\" border=\"0\"><span class=\"tip\">" + text + "</span></a>")
            << text;
    }
    EXPECT_NE(take(format_signal_cell("<x>"))->find("<span class=\"tip\">&lt;x&gt;</span>"), std::string::npos);
}

TEST(CompatCells, RatesGroups) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"[82][84][0b][16]", "<b>1</b>, <b>2</b>, 5.5, 11"},
        {"[02][04][0b][16]", "1, 2, 5.5, 11"},
        {"[0c][12][18][24][30][48][60][6c]", "6, 9, 12, 18, 24, 36, 48, 54"},
        {"", ""},
        {"82", ""},
        {"[8", ""},
        {"[82", ""},
        {"[82][8", "<b>1</b>"},
        {"[82]x[84]", "<b>1</b>"},
        {"[zz][84]", ""},
        {"[8][84]", ""},
        {"[82][84", "<b>1</b>"},
    };
    for (const auto& [text, markup] : cases) EXPECT_EQ(take(format_rates_cell(text)), markup) << text;
    EXPECT_EQ(take(format_rates_cell(nullptr)), "");
}

const char* const kOpen = "<table class=\"sectioned\" border=\"0\"cellspacing=\"0\"cellpadding=\"0\">\n";

TEST(CompatTable, ColumnsSideBySideRowsAlternateCellsEscaped) {
    std::vector<compat::TableColumn> columns = {{"mac"}, {"ssid"}, {"signal", true, "wide", format_signal_cell}};
    std::vector<compat::TableRow> rows = {
        {"00:01", "<x>", "30"},
        {"00:02", std::nullopt, "10"},
    };
    std::string html = compat::build_html_table(columns, rows, "<tr>H</tr>", "cell");
    std::string expected = std::string(kOpen) + "<tr>H</tr><tr>\n" +
        "\n<td>" + kOpen +
        "<tr height=\"24\"><td class=\"cell oddtablerow\" nowrap>00:01</td></tr>"
        "<tr height=\"24\"><td class=\"cell eventablerow\" nowrap>00:02</td></tr></table></td>" +
        "\n<td>" + kOpen +
        "<tr height=\"24\"><td class=\"cell oddtablerow\" nowrap>&lt;x&gt;</td></tr>"
        "<tr height=\"24\"><td class=\"cell eventablerow\" nowrap></td></tr></table></td>" +
        "\n<td>" + kOpen +
        "<tr height=\"24\"><td class=\"wide oddtablerow\" nowrap><a class=\"tooltipped\" href=\"#\"><img "
        "src=\"signal-3.gif\" border=\"0\"><span class=\"tip\">30</span></a></td></tr>"
        "<tr height=\"24\"><td class=\"wide eventablerow\" nowrap><a class=\"tooltipped\" href=\"#\"><img "
        "src=\"signal-0.gif\" border=\"0\"><span class=\"tip\">10</span></a></td></tr></table></td>" +
        "</tr></table>";
    EXPECT_EQ(html, expected);
    EXPECT_EQ(compat::build_html_table({}, {}, "<tr>H</tr>", "cell"),
              std::string(kOpen) + "<tr>H</tr><tr>\n</tr></table>");
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(CompatTable, RowsBeyondTheLimitAreDroppedWithANoteAndTheMarkupClosed) {
    const std::string note =
        "<br><b><i>This table has too many rows to be displayed in its entirety - some rows have been "
        "suppressed.</b></i>\n";
    std::vector<compat::TableColumn> columns = {{"mac"}, {"ssid"}};
    for (size_t total : {compat::kTableRowLimit - 1, compat::kTableRowLimit, compat::kTableRowLimit + 1, size_t{300}}) {
        SCOPED_TRACE(total);
        std::vector<compat::TableRow> rows;
        for (size_t i = 0; i < total; ++i) rows.push_back({"m" + std::to_string(i), "s" + std::to_string(i)});
        std::string html = compat::build_html_table(columns, rows, "", "cell");
        bool dropped = total > compat::kTableRowLimit;
        size_t shown = dropped ? compat::kTableRowLimit : total;
        EXPECT_EQ(count(html, "<tr height"), 2 * shown);
        EXPECT_EQ(count(html, "<table"), count(html, "</table>"));
        EXPECT_EQ(count(html, "<td"), count(html, "</td>"));
        EXPECT_EQ(html.find(">m" + std::to_string(shown) + "<"), std::string::npos);
        EXPECT_NE(html.find(">s" + std::to_string(shown - 1) + "<"), std::string::npos);
        if (dropped) {
            EXPECT_EQ(html.substr(html.size() - note.size() - 13), "</tr></table>" + note);
        } else {
            EXPECT_EQ(html.substr(html.size() - 13), "</tr></table>");
        }
    }
}

}  // namespace
