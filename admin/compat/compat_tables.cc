#include "admin/compat/compat_tables.h"

#include <cstdlib>
#include <cstring>

#include "admin/ap.h"
#include "admin/compat/compat_model.h"
#include "admin/compat/compat_text.h"
#include "framework/kxcgi.h"

namespace compat {

namespace {

constexpr const char* kTableOpen =
    "<table class=\"sectioned\" border=\"0\"cellspacing=\"0\"cellpadding=\"0\">\n";
constexpr const char* kDroppedNote =
    "<br><b><i>This table has too many rows to be displayed in its entirety - some rows have been "
    "suppressed.</b></i>\n";

std::string cell_text(const TableColumn& column, const std::optional<std::string>& value) {
    if (!value) return "";
    if (column.format) {
        char* formatted = column.format(value->c_str());
        std::string text = formatted ? formatted : "";
        std::free(formatted);
        return text;
    }
    return column.markup ? *value : kx::html_escape(*value);
}

}  // namespace

std::string build_html_table(const std::vector<TableColumn>& columns, const std::vector<TableRow>& rows,
                             const std::string& header, const char* default_class, size_t row_limit) {
    const size_t shown = rows.size() < row_limit ? rows.size() : row_limit;
    std::string out = std::string(kTableOpen) + header + "<tr>\n";
    for (size_t c = 0; c < columns.size(); ++c) {
        const TableColumn& column = columns[c];
        out += "\n<td>";
        out += kTableOpen;
        for (size_t k = 1; k <= shown; ++k) {
            const TableRow& row = rows[k - 1];
            out += "<tr height=\"24\"><td class=\"";
            out += column.cell_class ? column.cell_class : default_class;
            out += k % 2 ? " oddtablerow\" nowrap>" : " eventablerow\" nowrap>";
            out += cell_text(column, c < row.size() ? row[c] : std::nullopt);
            out += "</td></tr>";
        }
        out += "</table></td>";
    }
    out += "</tr></table>";
    if (shown < rows.size()) out += kDroppedNote;
    return out;
}

std::vector<TableRow> class_rows(const std::string& class_name, const std::vector<TableColumn>& columns) {
    const ClassData& data = snapshot(class_name);
    std::vector<TableRow> rows;
    if (data.failed) {
        rows.emplace_back(columns.size());
        if (!columns.empty()) rows.back()[0] = data.error;
        return rows;
    }
    for (const Instance& instance : data.instances) {
        TableRow row;
        for (const TableColumn& column : columns) {
            const std::string* value = instance.find(column.property);
            row.push_back(value ? std::optional<std::string>(*value) : std::nullopt);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string ap_detection_table() {
    Read enabled = snapshot_read("radio", std::nullopt, "ap-detection");
    if (enabled.state != Read::kValue || enabled.text != "on") return "AP detection is disabled.";
    int radios = 0;
    if (kx_err* err = ap_get_num_radios(&radios)) {
        kx_err_free(err);
        radios = 0;
    }
    static const struct {
        const char* property;
        const char* heading;
    } kColumns[] = {
        {"mac", "MAC Addr."}, {"radio", "Radio"}, {"beacon-interval", "Beacon Int."}, {"type", "Type"},
        {"ssid", "SSID"}, {"privacy", "Privacy"}, {"wpa", "WPA"}, {"band", "Band"}, {"channel", "Channel"},
        {"rate", "Rate"}, {"signal", "Signal"}, {"beacons", "# of Beacons"}, {"last-beacon", "Last Beacon"},
        {"supported-rates", "Rates"},
    };
    std::vector<TableColumn> columns;
    std::string header = "<tr class=\"section-row\">";
    for (const auto& c : kColumns) {
        // One radio: no radio column, so headings and columns stay aligned.
        if (radios < 2 && std::strcmp(c.property, "radio") == 0) continue;
        TableColumn column{c.property};
        if (std::strcmp(c.property, "signal") == 0) column.format = format_signal_cell;
        if (std::strcmp(c.property, "supported-rates") == 0) {
            column.format = format_rates_cell;
            column.cell_class = "section-cell-nowrap";
        }
        column.markup = column.format != nullptr;
        columns.push_back(column);
        header += std::string("<td class=\"section-cell section-header\">") + c.heading + "</td>";
    }
    header += "</tr>";
    std::vector<TableRow> rows = class_rows("detected-ap", columns);
    if (rows.empty()) return "No APs have been detected.";
    return build_html_table(columns, rows, header, "section-cell");
}

std::string blocked_url_table() {
    std::vector<TableColumn> columns;
    std::string header = "<tr class=\"section-row\">";
    for (const char* property : {"number", "info", "ip", "name", "request"}) {
        columns.push_back(TableColumn{property});
        header += std::string("<td class=\"section-header\">") + property + "</td>";
    }
    header += "</tr>";
    return build_html_table(columns, class_rows("blocked-url-entry", columns), header, "section-cell");
}

}  // namespace compat

extern "C" {

char* format_signal_cell(const char* text) {
    long value = text ? std::strtol(text, nullptr, 10) : 0;
    int level = value > 32 ? 4 : value >= 26 ? 3 : value >= 21 ? 2 : value >= 14 ? 1 : 0;
    std::string out = "<a class=\"tooltipped\" href=\"#\"><img src=\"signal-" + std::to_string(level) +
                      ".gif\" border=\"0\"><span class=\"tip\">" + kx::html_escape(text ? text : "") +
                      "</span></a>";
    return strdup(out.c_str());
}

char* format_rates_cell(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; p[0] == '['; p += 4) {
        int high = compat::hex_digit(p[1]);
        int low = high >= 0 ? compat::hex_digit(p[2]) : -1;
        if (low < 0 || p[3] != ']') break;
        int v = high * 16 + low;
        if (!out.empty()) out += ", ";
        if (v & 0x80) out += "<b>";
        out += std::to_string((v & 0x7E) >> 1);
        if (v & 0x01) out += ".5";
        if (v & 0x80) out += "</b>";
    }
    return strdup(out.c_str());
}

}  // extern "C"
