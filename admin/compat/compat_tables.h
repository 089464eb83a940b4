// The two fields of the legacy settings form that show whole tables: the
// access points the radios detected and the log of blocked web requests.
// A table is one read of its class, one row per instance, a column per
// property; the markup lays the columns side by side as the older pages
// style them.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Cell formatters (argument borrowed, result a new heap text).
// A signal level as its icon, the text itself as the tooltip (escaped).
char* format_signal_cell(const char* text);
// Supported rates "[82][84][0b]" as "<b>1</b>, <b>2</b>, 5.5"; reading stops
// at the first group that is not "[", two hexadecimal digits and "]".
char* format_rates_cell(const char* text);

#ifdef __cplusplus
}

#include <optional>
#include <string>
#include <vector>

namespace compat {

// At most this many rows are shown; the rest is dropped with a note.
constexpr size_t kTableRowLimit = 256;

struct TableColumn {
    std::string property;
    bool markup = false;              // the cell's text is markup already
    const char* cell_class = nullptr; // nullptr: the table's default class
    char* (*format)(const char*) = nullptr;
};

using TableRow = std::vector<std::optional<std::string>>;  // one cell per column

// The table's markup: the header row, then each column as an inner table of
// its cells (escaped unless the column is markup; a missing cell empty).
std::string build_html_table(const std::vector<TableColumn>& columns, const std::vector<TableRow>& rows,
                             const std::string& header, const char* default_class,
                             size_t row_limit = kTableRowLimit);

// The rows of a class, one per instance, cells by the columns' properties;
// a failed read is one row whose first cell is the error's text.
std::vector<TableRow> class_rows(const std::string& class_name, const std::vector<TableColumn>& columns);

std::string ap_detection_table();
std::string blocked_url_table();

}  // namespace compat
#endif
