// The locale category table and the records that category files load into,
// with the built-in ("POSIX") values.
#include <ctype.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/locale.h>
#include <zeb/path.h>
#include "locale_int.h"

namespace {
// Ties the locale categories to the live records they fill, with their byte sizes, current locale
// names and string pools. setlocale changes a name and calls m_lcbuiltin, which copies the
// constants here back over the records. m_loadlocale then gets a path from m_locpath and
// overwrites the same records, whose pointers from then on lead into the pools.
const struct lconv posix_lconv = {
    (char *)".", (char *)"", (char *)"", (char *)"", (char *)"", (char *)"", (char *)"",
    (char *)"", (char *)"", (char *)"", 127, 127, 127, 127, 127, 127, 127, 127};

const struct m_lctime posix_time = {
    (char *)"%a %b %e %H:%M:%S %Y", (char *)"%m/%d/%y", (char *)"%H:%M:%S",
    (char *)"%I:%M:%S %p", (char *)"AM", (char *)"PM",
    {(char *)"Sun", (char *)"Mon", (char *)"Tue", (char *)"Wed", (char *)"Thu", (char *)"Fri",
     (char *)"Sat"},
    {(char *)"Sunday", (char *)"Monday", (char *)"Tuesday", (char *)"Wednesday",
     (char *)"Thursday", (char *)"Friday", (char *)"Saturday"},
    {(char *)"Jan", (char *)"Feb", (char *)"Mar", (char *)"Apr", (char *)"May", (char *)"Jun",
     (char *)"Jul", (char *)"Aug", (char *)"Sep", (char *)"Oct", (char *)"Nov", (char *)"Dec"},
    {(char *)"January", (char *)"February", (char *)"March", (char *)"April", (char *)"May",
     (char *)"June", (char *)"July", (char *)"August", (char *)"September", (char *)"October",
     (char *)"November", (char *)"December"}};

const struct m_lcmessages posix_messages = {(char *)"^[yY]", (char *)"^[nN]"};

// dir "/" name: heap string, or NULL without memory.
char *join(const char *dir, const char *name) {
  size_t dl = strlen(dir), nl = strlen(name);
  char *p = (char *)malloc(dl + nl + 2);
  if (!p) return 0;
  memcpy(p, dir, dl);
  p[dl] = '/';
  memcpy(p + dl + 1, name, nl + 1);
  return p;
}

// The directory of a locale name: the name itself when it is a path,
// otherwise under the root directory's locale directory.
char *locdir(const char *name) {
  // Copied even when used as is, so the caller can free the result in both cases.
  if (strchr(name, '/') || strchr(name, '\\')) return strdup(name);
  char base[] = "/etc/nls/locale";
  return join(m_rootpath(base), name);
}
}  // namespace

// m_lctab and m_lcbuiltin spell these sizes out as numbers, and the loader copies that many raw
// bytes. With 4-byte pointers, the three LC_NUMERIC pointers take bytes 0-11 of lconv and
// LC_MONETARY the other 36: 7 * 4 + 8.
static_assert(sizeof(struct lconv) == 48 && offsetof(struct lconv, int_curr_symbol) == 12);
static_assert(sizeof(struct m_lctime) == 176);
static_assert(sizeof(struct m_collate) == 44);
static_assert(sizeof(struct m_lcmessages) == 8);

extern "C" {
struct lconv m_lconv = posix_lconv;
struct m_lctime m_lctime = posix_time;
struct m_lcmessages m_lcmessages = posix_messages;
struct m_collate m_collate;
const char *m_collend;
char m_posixname[] = "POSIX";

// Indexed by the LC_ constants, so the rows must keep their order.
struct m_lcentry m_lctab[8] = {
    {"LC_CTYPE", {m_ctype, m_caseswap}, {514, 256}, m_posixname, {0, 0}, 0, 1},
    {"LC_COLLATE", {&m_collate, 0}, {44, 0}, m_posixname, {0, 0}, 1, 1},
    {"LC_TIME", {&m_lctime, 0}, {176, 0}, m_posixname, {0, 0}, 0, 1},
    {"LC_NUMERIC", {&m_lconv, 0}, {12, 0}, m_posixname, {0, 0}, 0, 1},
    {"LC_MONETARY", {&m_lconv.int_curr_symbol, 0}, {36, 0}, m_posixname, {0, 0}, 0, 1},
    {"LC_MESSAGES", {&m_lcmessages, 0}, {8, 0}, m_posixname, {0, 0}, 0, 1},
    {"LC_ALL", {0, 0}, {0, 0}, m_posixname, {0, 0}, 0, 1},
    {"LC_LOCDEF", {0, 0}, {20, 0}, m_posixname, {0, 0}, 0, 1},
};

char *m_locpath(int category) {
  if (category < 0 || category > 7) return 0;
  const m_lcentry &e = m_lctab[category];
  // NULL also stands for the built-in locale, which needs no file; m_loadlocale then leaves the
  // records alone.
  if (!e.locname || m_isposix(e.locname)) return 0;
  return m_lcfile(e.locname, e.name);
}
}

char *m_lcfile(const char *locname, const char *file) {
  char *dir = locdir(locname);
  if (!dir) return 0;
  char *p = join(dir, file);
  free(dir);
  return p;
}

void m_lcbuiltin(int category) {
  m_lcentry &e = m_lctab[category];
  switch (category) {
    case LC_CTYPE:
      memcpy(m_ctype, m_posix_ctype, sizeof m_ctype);
      memcpy(m_caseswap, m_posix_caseswap, sizeof m_caseswap);
      break;
    case LC_COLLATE:
      memset(&m_collate, 0, sizeof m_collate);
      m_collend = 0;
      break;
    case LC_TIME: m_lctime = posix_time; break;
    // Shares m_lconv with LC_MONETARY, so just its own three fields are restored.
    case LC_NUMERIC:
      m_lconv.decimal_point = posix_lconv.decimal_point;
      m_lconv.thousands_sep = posix_lconv.thousands_sep;
      m_lconv.grouping = posix_lconv.grouping;
      break;
    case LC_MONETARY:
      memcpy(&m_lconv.int_curr_symbol, &posix_lconv.int_curr_symbol, 36);
      break;
    case LC_MESSAGES: m_lcmessages = posix_messages; break;
    default: break;
  }
  // After a load the records point into these blocks, so they are reset first. Clearing p keeps a
  // second call, or the free in m_loadlocale, from freeing a block twice.
  for (char *&p : e.pool) {
    free(p);
    p = 0;
  }
}
