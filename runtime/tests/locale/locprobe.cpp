// Runs locale calls named on the command line and prints what they answer,
// one line each, for the case tables.
//   set CAT NAME     setlocale; NAME "-" is NULL, "=" the empty name, a
//                    leading "@" stands for ROOTDIR (also in the name printed
//                    back)
//   names            every category's current name
//   changed          the changed (needs loading) flags of categories 0-5
//   ctype B          classes and case of byte B
//   time             the 44 LC_TIME strings
//   conv             localeconv
//   msgs             the LC_MESSAGES expressions (after localeconv)
//   xfrm S           strxfrm of S in hexadecimal, and its length
//   xfrmn S N        strxfrm into N bytes: those bytes, the length, and
//                    whether the byte after them was left alone
//   coll A B         the sign of strcoll
//   exhaust          allocates until the heap is full
// Arguments of xfrm, coll and ctype take \xNN escapes.
#include <ctype.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/locale.h>
#include "locale/locale_int.h"

namespace {
const char *catnames[] = {"CTYPE", "COLLATE", "TIME", "NUMERIC", "MONETARY", "MESSAGES", "ALL"};

int category(const char *s) {
  for (int i = 0; i < 7; i++)
    if (strcmp(s, catnames[i]) == 0) return i;
  return atoi(s);
}

// Decodes \xNN escapes in place.
char *unescape(char *s) {
  char *o = s;
  for (char *p = s; *p;) {
    if (p[0] == '\\' && p[1] == 'x' && p[2] && p[3]) {
      char h[3] = {p[2], p[3], 0};
      *o++ = (char)strtol(h, 0, 16);
      p += 4;
    } else {
      *o++ = *p++;
    }
  }
  *o = 0;
  return s;
}

void show(const char *s) {
  if (!s) {
    printf("(null)");
    return;
  }
  for (const unsigned char *p = (const unsigned char *)s; *p; p++)
    if (*p < 32 || *p >= 127) printf("\\x%02x", *p);
    else putchar(*p);
}

void names() {
  for (int i = 0; i < 7; i++) {
    printf("%s%s=", i ? " " : "", catnames[i]);
    show(setlocale(i, 0));
  }
  printf("\n");
}

void ctypeline(int c) {
  static const struct {
    const char *name;
    int (*fn)(int);
  } cls[] = {{"alpha", isalpha}, {"upper", isupper}, {"lower", islower}, {"digit", isdigit},
             {"xdigit", isxdigit}, {"space", isspace}, {"blank", isblank}, {"punct", ispunct},
             {"print", isprint}, {"graph", isgraph}, {"cntrl", iscntrl}};
  printf("%#x:", c);
  for (auto &k : cls)
    if (k.fn(c)) printf(" %s", k.name);
  printf(" toupper=%#x tolower=%#x\n", toupper(c), tolower(c));
}
}  // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    const char *cmd = argv[i];
    if (strcmp(cmd, "set") == 0 && i + 2 < argc) {
      int cat = category(argv[i + 1]);
      const char *arg = argv[i + 2];
      char buf[300];
      const char *name = arg;
      if (strcmp(arg, "-") == 0) name = 0;
      else if (strcmp(arg, "=") == 0) name = "";
      else if (arg[0] == '@') {
        const char *root = getenv("ROOTDIR");
        snprintf(buf, sizeof buf, "%s%s", root ? root : "", arg + 1);
        name = buf;
      }
      printf("set %s %s -> ", argv[i + 1], arg);
      const char *r = setlocale(cat, name), *root = getenv("ROOTDIR");
      if (r && root && *root && strncmp(r, root, strlen(root)) == 0) {
        printf("@");
        r += strlen(root);
      }
      show(r);
      printf("\n");
      i += 2;
    } else if (strcmp(cmd, "changed") == 0) {
      printf("changed");
      for (int c = 0; c < 6; c++) printf(" %d", m_lctab[c].changed);
      printf("\n");
    } else if (strcmp(cmd, "exhaust") == 0) {
      // Takes the whole heap, in ever smaller blocks.
      static void *volatile last;
      for (unsigned size = 1u << 20; size; size /= 2) {
        void *p;
        while ((p = malloc(size)) != 0) last = p;
      }
    } else if (strcmp(cmd, "names") == 0) {
      names();
    } else if (strcmp(cmd, "ctype") == 0 && i + 1 < argc) {
      char *b = unescape(argv[++i]);
      ctypeline(b[0] == '-' && b[1] == '1' ? -1 : (unsigned char)b[0]);
    } else if (strcmp(cmd, "time") == 0) {
      for (int k = 0; k < 44; k++) {
        if (k) printf("|");
        show(m_lctimestr(k));
      }
      printf("\n");
    } else if (strcmp(cmd, "conv") == 0) {
      struct lconv *lc = localeconv();
      const char *s[] = {lc->decimal_point, lc->thousands_sep, lc->grouping,
                         lc->int_curr_symbol, lc->currency_symbol, lc->mon_decimal_point,
                         lc->mon_thousands_sep, lc->mon_grouping, lc->positive_sign,
                         lc->negative_sign};
      for (int k = 0; k < 10; k++) {
        printf("[");
        show(s[k]);
        printf("]");
      }
      printf(" %d %d %d %d %d %d %d %d\n", lc->int_frac_digits, lc->frac_digits,
             lc->p_cs_precedes, lc->p_sep_by_space, lc->n_cs_precedes, lc->n_sep_by_space,
             lc->p_sign_posn, lc->n_sign_posn);
    } else if (strcmp(cmd, "msgs") == 0) {
      localeconv();
      printf("yes=%s no=%s\n", m_lcmessages.yesexpr, m_lcmessages.noexpr);
    } else if (strcmp(cmd, "xfrm") == 0 && i + 1 < argc) {
      char *s = unescape(argv[++i]);
      char out[200];
      memset(out, 0x55, sizeof out);
      size_t n = strxfrm(out, s, sizeof out);
      for (size_t k = 0; k < n && k < sizeof out; k++) printf("%02x", (unsigned char)out[k]);
      printf(" %u\n", (unsigned)n);
    } else if (strcmp(cmd, "xfrmn") == 0 && i + 2 < argc) {
      char *s = unescape(argv[i + 1]);
      unsigned n = (unsigned)atoi(argv[i + 2]);
      char out[200];
      memset(out, 0x55, sizeof out);
      size_t len = strxfrm(out, s, n);
      for (unsigned k = 0; k < n && k < sizeof out; k++) printf("%02x", (unsigned char)out[k]);
      printf(" %u %s\n", (unsigned)len, (unsigned char)out[n] == 0x55 ? "ok" : "overrun");
      i += 2;
    } else if (strcmp(cmd, "coll") == 0 && i + 2 < argc) {
      char *a = unescape(argv[i + 1]), *b = unescape(argv[i + 2]);
      int r = strcoll(a, b);
      printf("%d\n", r < 0 ? -1 : r > 0);
      i += 2;
    } else {
      fprintf(stderr, "locprobe: bad command %s\n", cmd);
      return 2;
    }
  }
  return 0;
}
