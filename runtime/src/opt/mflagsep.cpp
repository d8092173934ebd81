// m_flagsep: one step of the option parser over an explicit state.
#include <stdio.h>
#include <string.h>
#include <zeb/flagsep.h>
#include <zeb/msg.h>

namespace {
// Silent when opterr is 0 or the option string starts with a colon. Errors without a letter pass 0
// for c, which their format does not use.
void say(const m_flagsepstate *st, bool quiet, const char *msg, const char *prog, int c) {
  if (st->opterr && !quiet) fprintf(stderr, m_strmsg(msg), prog ? prog : "", c);
}

// The option letter c in the option string, or NULL; the characters that
// only modify the string are no options.
const char *findopt(const char *optstring, int c) {
  if (c == ':' || c == ';' || c == '+' || c == '-') return 0;
  return strchr(optstring, c);
}
}  // namespace

// The state's offset is the index of the next letter in the current word, 0 when a new word
// starts. With "ab:" and the words "-ab" "x", the first call returns 'a' and leaves offset 2 and
// optind 1. The second returns 'b', takes "x" as optarg and leaves optind 3; the third returns -1.
extern "C" int m_flagsep(int argc, char *const argv[], const char *optstring, m_flagsepstate *st) {
  bool quiet = optstring[0] == ':';
  // Setting optind to 0 restarts the parse at the first argument.
  if (st->optind == 0) {
    st->optind = 1;
    st->offset = 0;
  }
  if (st->optind >= argc) return -1;
  const char *w = argv[st->optind];
  // A word changed under a kept offset starts again.
  if (st->offset && (!w || strlen(w) <= (size_t)st->offset)) st->offset = 0;
  if (st->offset == 0) {
    if (!w) return -1;
    if (w[0] == '+') {
      // Without '+' in the option string such a word is an operand and ends the options.
      if (!strchr(optstring, '+')) return -1;
      st->optind++;
      st->optopt = '+';
      st->optarg = (char *)w + 1;
      if (*st->optarg) return '+';
      if (st->optind >= argc || !argv[st->optind]) {
        st->optarg = 0;
        say(st, quiet, "5078##%s: Option + argument missing\n", argv[0], 0);
        return quiet ? ':' : '?';
      }
      st->optarg = argv[st->optind++];
      return '+';
    }
    if (w[0] != '-') return -1;
    if (w[1] == 0) {
      if (!strchr(optstring, '-')) return -1;
      st->optind++;
      return '-';
    }
    if (w[1] == '-' && w[2] == 0) {
      // The "--" word is stepped over, so optind names the first operand.
      st->optind++;
      return -1;
    }
    st->offset = 1;
  }
  int c = (unsigned char)w[st->offset++];
  st->optopt = c;
  const char *o = findopt(optstring, c);
  if (!o) {
    say(st, quiet, "613##%s: Unknown option -%c\n", argv[0], c);
    // Letters after an unknown one are still parsed by later calls; only an exhausted word moves
    // optind on.
    if (!w[st->offset]) {
      st->optind++;
      st->offset = 0;
    }
    return '?';
  }
  st->optarg = 0;
  // Both marks take the rest of the word as the argument. Only ':' goes on to the next word; with
  // ';' optarg stays null.
  if (o[1] == ':' || o[1] == ';') {
    const char *rest = w + st->offset;
    st->optind++;
    st->offset = 0;
    if (*rest) {
      st->optarg = (char *)rest;
    } else if (o[1] == ':') {
      if (st->optind < argc && argv[st->optind]) {
        st->optarg = argv[st->optind++];
      } else {
        say(st, quiet, "614##%s: Option -%c argument missing\n", argv[0], c);
        return quiet ? ':' : '?';
      }
    }
  } else if (!w[st->offset]) {
    st->optind++;
    st->offset = 0;
  }
  return c;
}
