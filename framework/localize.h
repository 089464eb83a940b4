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

namespace kx {
void localize_reset();
}
#endif
