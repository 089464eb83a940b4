// Text helpers of the legacy settings form: the converters its getters
// share, the trimming and splitting of template-function arguments, and the
// encoders and decoder exported to handler plug-ins. Each stands on its own
// (no request, no model), so each can be driven alone.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Converters. Those taking `char* text` take ownership and free it; every
// result is a new heap text the caller frees.
char* escape_property(char* text);                       // HTML-escaped; NULL for NULL
char* get_token(const char* text, char separator, int n); // n-th field from 0; "" when missing
char* get_ip_octet(char* text, int n);                   // NULL for NULL or n outside 0..3
char* up_to_on_off(char* text);                          // "on" for "up", else "off"
char* yes_to_on_off(char* text);                         // "on" for "yes", else "off"
char* radio_mode_label(char* text);                      // display label of a radio mode
// Without leading and trailing blanks and tabs; NULL for NULL, "" or only those.
char* trim_blanks(const char* text);

// Writes source into out (size bytes) with each character of set written
// as "&#NNN;"; the bytes written, or -1 when it did not fit or size <= 0.
int html_encode_set(const char* source, char* out, int size, const char* set);
// html_encode_set with the characters that end or change an HTML attribute
// or a URL: % blank ? & > < " ; = @ : # + [ ] LF CR and the apostrophe.
int html_encode(const char* source, char* out, int size);
// Decodes "%XX" escapes in place. A "%" that gives no byte, a zero byte or
// a control character stays as it is; so does one at the end of the text.
void url_decode(char* text);

#ifdef __cplusplus
}

namespace compat {
// The value of a hexadecimal digit, -1 for any other character.
int hex_digit(char c);
}  // namespace compat
#endif
