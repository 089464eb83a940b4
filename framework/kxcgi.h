// The thin layer between the framework and ClearSilver's CGI object:
// request parsing, query values, uploads, cookies, template functions,
// rendering and raw output. Errors name the source "kxcs_cgi".
#pragma once

#include <ClearSilver.h>
#include <stdio.h>

#ifdef __cplusplus
#include <string>
#include <string_view>
#endif

#include "framework/kx_err.h"

#ifdef __cplusplus
extern "C" {
#endif

kx_err* kxcgi_init(CGI** cgi, HDF** hdf);
kx_err* kxcgi_parse(CGI* cgi);
kx_err* kxcgi_render(CGI* cgi, const char* text);
kx_err* kxcgi_output(CGI* cgi, const char* text);
int kxcgi_write(const char* text);
void kxcgi_destroy(CGI* cgi);
// Removes the files uploads were spooled into that are still there (a
// handler may have moved one where it goes).
void kxcgi_remove_uploads(CGI* cgi);

kx_err* kxcgi_filehandle(CGI* cgi, const char* name, FILE** file);
kx_err* kxcgi_get_file_content(CGI* cgi, const char* name, char** content);
kx_err* kxcgi_get_query_data(CGI* cgi, const char* name, HDF** node);
kx_err* kxcgi_get_query_value(CGI* cgi, const char* name, char** value);
kx_err* kxcgi_set_cookie(CGI* cgi, const char* name, const char* value, const char* path,
                         const char* domain, const char* time_str, int persistent);
kx_err* kxcgi_get_cookie(CGI* cgi, const char* name, char** value);
kx_err* kxcgi_set_encoding(CGI* cgi, const char* charset);
kx_err* kxcgi_register_template_function(const char* name, CSSTRFUNC function);

// The "js_escape" template function.
NEOERR* kx_js_escape(const char* in, char** out);

// The request data set remembered by kxcgi_init (NULL before it).
HDF* kxcgi_request_hdf(void);

#ifdef __cplusplus
}

namespace kx {
// The one HTML escaping of the program (&, <, >, " and ' as entities): the
// template function "html_escape", error pages and marked error texts.
std::string html_escape(const std::string& text);
// URL escaping as ClearSilver's url_escape does it (the template function
// "url_escape"): letters, digits and !()*-._ stay, a blank becomes "+",
// every other byte %HH.
void append_url_escaped(std::string* out, const char* text);
// The one JavaScript string escaping ("js_escape", poll answers): control
// characters and / & " ' \ < > as \xHH, appended to out.
void append_js_escaped(std::string* out, const char* text);
// kxcgi_render for a page whose last outcome may still be under way:
// late_errors is asked once the page is rendered, and the errors it gives
// are listed and the page rendered again before anything is written. When
// withhold (may be null) then holds, nothing is written and the call fails.
kx_err* render_page(CGI* cgi, const char* text, kx_err* (*late_errors)(), bool (*withhold)() = nullptr);
// Writes the response header with the content type, then the text.
kx_err* output_as(CGI* cgi, const char* content_type, const char* text);
// Writes more of the body begun by output_as.
kx_err* output_more(std::string_view text);
// Forgets the remembered request and the template-function registry.
void kxcgi_reset();
}
#endif
