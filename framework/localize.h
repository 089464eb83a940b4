// Localized page texts: resource keys "<type>.<name>" looked up in resource
// files chosen by language, country and variant. Failures are error values,
// texts that begin with "resource error: ", never error records.
#pragma once

#include <ClearSilver.h>
#include <stdarg.h>

#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

kx_err* localize_set_search_path(const char** directories);
char* localize(const char* key, const char* language, const char* country, const char* variant);
char* localizef(const char* key, const char* language, const char* country, const char* variant, ...);
char* localizev(const char* key, const char* language, const char* country, const char* variant, va_list ap);
char* localizep(const char* key, const char* language, const char* country, const char* variant,
                const char** parameters);
int localize_is_error_value(const char* text);
char* _localize_var(const char* argument, const char* language, const char* country, const char* variant);
char* _localize_vars(const char* argument, const char* language, const char* country, const char* variant);
NEOERR* _localize_strfunc(const char* argument, char** result);
NEOERR* _localize_vars_strfunc(const char* argument, char** result);

#ifdef __cplusplus
}

#include <string>

namespace kx {
void localize_reset();
// The page template with each `<?cs var:localize("<key>") ?>` of a plain key
// (letters, digits, "_", ".", "-") replaced by the text ClearSilver would
// write there for this request, so that it parses and evaluates none of
// them: true when *out holds such a page. False (the template is rendered
// as it stands) where a template could make the text another: a change of
// the locale, escaping, includes or comments in ClearSilver's tags, a
// debugging dump of the parsed page; a text that is an error or holds "<?"
// keeps its call.
bool put_in_texts(const char* page, HDF* request, std::string* out);
}
#endif
