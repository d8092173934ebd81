// regerror: the catalog text of a regular-expression result code.
#include <regex.h>
#include <string.h>
#include <zeb/msg.h>

namespace {
// Indexed directly by result code, so the order of entries must follow the codes' numeric values.
const char *const texts[] = {
  "646##success",
  "647##failed to match",
  "648##invalid collation element",
  "649##trailing \\ in pattern",
  "650##newline found before end of pattern",
  "",
  "652##number in \\[0-9] invalid",
  "653##[ ] imbalance or syntax error",
  "654##( ) or \\( \\) imbalance",
  "655##{ } or \\{ \\} imbalance",
  "656##invalid endpoint in range",
  "133##out of memory",
  "5031##?, *, +, or { } not preceded by valid regular expression",
  "658##invalid character class type",
  "659##syntax error",
  "660##contents of { } or \\{ \\} invalid",
  "661##internal error",
  "3366##invalid multibyte character",
  "3641##backtrack stack overflow: expression generates too many alternatives",
};
}

extern "C" size_t regerror(int code, const regex_t *, char *buf, size_t size) {
  const char *msg = code >= 0 && code < (int)(sizeof texts / sizeof texts[0])
                        ? texts[code] : "662##unknown regex error";
  // An empty entry skips the catalog lookup and is returned as it is.
  const char *text = *msg ? m_strmsg(msg) : msg;
  size_t len = strlen(text);
  // With size 0, buf is not touched and size - 1 cannot wrap around.
  if (size > 0) {
    // For size 8 and a 10-byte text, n is 7 and buf[7] takes the NUL.
    size_t n = len < size - 1 ? len : size - 1;
    memcpy(buf, text, n);
    buf[n] = 0;
  }
  // Counts the whole text and its NUL even when the copy was cut.
  return len + 1;
}
