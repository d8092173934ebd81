// flagsep: the option parser on the conventional globals.
#include <zeb/flagsep.h>

extern "C" {
char *optarg = 0;
int optind = 1;
int opterr = 1;
int optopt = 0;
}

namespace {
m_flagsepstate own = {0, 1, 1, 0, 0};
}

extern "C" int flagsep(int argc, char *const argv[], const char *optstring) {
  // A caller that moved optind starts a new word there.
  if (optind != own.optind) own.offset = 0;
  own.optarg = optarg;
  own.optind = optind;
  own.opterr = opterr;
  own.optopt = optopt;
  int r = m_flagsep(argc, argv, optstring, &own);
  optarg = own.optarg;
  optind = own.optind;
  opterr = own.opterr;
  optopt = own.optopt;
  return r;
}
