// The legacy settings page's one form, read as a browser reads it: what
// it shows for each field, and what a browser posts when Apply is pressed.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/html_form.h"

namespace admintest {

using Fields = std::vector<std::pair<std::string, std::string>>;

// What Apply posts, after the changes a person made (a text box typed
// into, an option chosen).
inline Fields compat_post_back(const std::string& page, const Fields& changes = {}) {
    testsupport::HtmlForm form = testsupport::html_form(page, "compat-form");
    for (const auto& [name, value] : changes) form.set(name, value);
    return form.submit("apply").fields();
}

// Each field's text as the page shows it: the value its control posts.
inline std::map<std::string, std::string> compat_shown(const std::string& page) {
    std::map<std::string, std::string> shown;
    for (const auto& [name, value] : compat_post_back(page)) shown.emplace(name, value);
    return shown;
}

}  // namespace admintest
