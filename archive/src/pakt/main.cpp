// pakt's command line and driver: options, buffers, the archive descriptor,
// the optional compression of the archive stream, the closing reports.
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zeb/msg.h>
#include "pakt.h"

// Parses the command line, allocates the shared buffers, and runs copy-in, copy-out or pass mode.
// Options accumulate in opt, which the format code also reads and, when probing, updates. Byte
// order and defaults are set up before parsing because options modify them. Afterwards the
// compressed stream is finished, the blocks are reported and the archive is closed, in that order,
// and a failure in the copy, the compression or the close makes the exit status 1.
Settings opt;
char *name_buf, *target_buf;
unsigned char *io_buf;
time_t start_time;

void pakt_usage() {
  fprintf(stderr,
          m_strmsg("5295##Usage:\tpakt -o [aBchHv%s] [-yV volmask] [-C blocksize] [-O file]\n"
                   "\tpakt -i [bBcdfHmrsStuv6q%s] [-yV volmask] [-C blocksize] [-I file] [patterns]\n"
                   "\tpakt -p [Badlmruv] directory\n"),
          "z", "z");
}

int main(int argc, char **argv) {
  setlocale(LC_MESSAGES, "");
  m_progname = m_cmdname(argv[0]);
  // The size is the largest namesize that read_member_header accepts, terminator included.
  name_buf = (char *)malloc(kNameMax + 1);
  target_buf = (char *)malloc(kNameMax + 1);
  if (!name_buf || !target_buf) {
    m_warn("%s", msg(745, "Insufficient memory"));
    exit(1);
  }
  // Must come before the options: -h flips the byteswap value chosen here.
  byteorder_setup();
  // Binary is the default for writing; -c selects odc, and probe_archive_format replaces either
  // with what it finds.
  opt.format = kFmtBinary;
  opt.blocksize = 512;

  int i = 1;
  // Stops at the first word without a dash; the rest go to the copy routines.
  while (i < argc && argv[i][0] == '-') {
    char *word = argv[i++];
    for (char *p = word + 1; *p; ++p) {
      char c = *p;
      if (strchr("CFIOV", c)) {
        // A value letter takes the whole next word; the rest of this word
        // is still read as options.
        if (i >= argc) {
          pakt_usage();
          return 1;
        }
        // Value letters in one word take successive words: in "-oCO 1024 out", C gets 1024 and O
        // gets out.
        char *value = argv[i++];
        switch (c) {
        case 'C': {
          unsigned b = parse_blocksize(value);
          if (!b) return 1;
          opt.blocksize = b;
          break;
        }
        case 'F': opt.filter = value; break;
        case 'I':
          // The mode letter must already have been seen, so "-iI file" works and "-Ii file" does
          // not.
          if (opt.mode != 'i' && opt.mode != 'p') {
            fprintf(stderr, msg(1520, "%s: -I: Must specify -i option\n"), m_progname);
            return 1;
          }
          opt.volmask = value;
          opt.no_first_prompt = true;
          break;
        case 'O':
          if (opt.mode != 'o' && opt.mode != 'p') {
            fprintf(stderr, msg(1517, "%s: -O: Must specify -o option\n"), m_progname);
            return 1;
          }
          opt.volmask = value;
          opt.no_first_prompt = true;
          break;
        case 'V': opt.volmask = value; break;
        }
        continue;
      }
      switch (c) {
      case 'i': case 'o': case 'p': opt.mode = c; break;
      case 't': opt.t = true; break;
      case 'v': opt.v = true; break;
      case 'c': opt.format = kFmtOdc; break;
      // Shares its setting with -C, so whichever comes last wins.
      case 'B': opt.blocksize = 5120; break;
      case 'H': opt.extra_word = true; break;
      case 'h': toggle_byteswap(); break;
      // The three swap letters replace one another rather than combine.
      case 's': opt.swap = 1; break;
      case 'S': opt.swap = 2; break;
      case 'b': opt.swap = 3; break;
      case 'z': opt.z = true; break;
      case 'y': opt.no_first_prompt = true; break;
      case 'a': opt.a = true; break;
      case 'd': opt.d = true; break;
      case 'f': opt.f = true; break;
      case 'm': opt.m = true; break;
      case 'q': opt.q = true; break;
      case 'r': opt.r = true; break;
      case 'u': opt.u = true; break;
      case 'l': opt.l = true; break;
      case '6':
        fprintf(stderr, msg(1152, "%s: -6 not supported\n"), m_progname);
        return 1;
      default:
        fprintf(stderr, msg(1153, "%s: Unknown option \"-%s\"\n"), m_progname, p);
        pakt_usage();
        return 1;
      }
    }
  }
  int nargs = argc - i;
  char **args = argv + i;

  if (!opt.mode) {
    fputs(msg(1154, "Must specify one of -i, -o, or -p\n"), stderr);
    pakt_usage();
    return 1;
  }
  // One buffer serves both directions: read_member_data and write_member move file data through
  // it.
  io_buf = (unsigned char *)malloc(kIoSize);
  if (!io_buf) {
    m_warn("%s", m_strmsg("1151##I/O buffer allocation"));
    return 1;
  }
  if (opt.mode == 'i') {
    arc_fd = 0;
    arc_name = "(stdin)";
  } else if (opt.mode == 'o') {
    // Copy-out takes no operands, so leftover words are a usage error.
    if (nargs) {
      pakt_usage();
      return 1;
    }
    arc_fd = 1;
    arc_name = "(stdout)";
  }
  // Pass mode has no archive stream to compress.
  if (opt.z && opt.mode != 'p' && compress_setup(opt.mode == 'o')) return 1;
  start_time = time(nullptr);

  int r = opt.mode == 'i' ? copy_in(nargs, args) : opt.mode == 'o' ? copy_out() : copy_pass(nargs, args);
  // Both the positive and the negative results of the copy become exit status 1.
  int status = r != 0;
  if (opt.mode != 'p') {
    // The ratio first, so that the compressed count includes the padded
    // last block.
    if (opt.z && compress_finish(opt.mode == 'o')) status = 1;
    block_report();
  }
  // Standard input and output are left alone. Another descriptor may be a device slot, so it goes
  // through dev_close, and a tape that fails to close properly changes the exit status.
  if (arc_fd > 1 && dev_close(arc_fd) != 0) status = 1;
  return status;
}
