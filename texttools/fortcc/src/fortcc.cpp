// fortcc: interpret FORTRAN carriage-control characters. The first
// character of each line is its control, replaced by the motion it asks
// for: "+" a carriage return, "0" a blank line, "1" a new page, anything
// else a new line.
#include <errno.h>
#include <locale.h>
#include <stdio.h>
#include <string.h>
#include <zeb/flagsep.h>
#include <zeb/msg.h>

namespace {
bool first_of_all = true;   // no line has been read yet
int status;

void motion(int control, bool first_of_input) {
  switch (control) {
    case '+':
      if (!first_of_all) putchar('\r');
      break;
    case '0':
      if (!first_of_input) putchar('\n');
      putchar('\n');
      break;
    case '1':
      if (!first_of_input) putchar('\n');
      putchar('\f');
      break;
    default:
      if (!first_of_input) putchar('\n');
  }
  first_of_all = false;
}

void process(FILE *fp, const char *name) {
  bool at_start = true;   // the next byte is a line's control character
  bool first = true;      // the first line of this input
  int c;
  while ((c = getc(fp)) != EOF) {
    if (at_start) {
      // An empty line has an ordinary control and no text.
      motion(c == '\n' ? ' ' : c, first);
      first = false;
      at_start = c == '\n';
      continue;
    }
    if (c == '\n') at_start = true;
    else putchar(c);
  }
  if (at_start) putchar('\n');   // the input ended at a line boundary
  if (ferror(fp)) {
    m_warn(m_strmsg("261##read error on file \"%s\""), name);
    status = 1;
  }
}
}  // namespace

int main(int argc, char **argv) {
  m_progname = (char *)"fortcc";
  setlocale(LC_ALL, "");
  if (flagsep(argc, argv, "") != -1) {
    fputs(m_strmsg("2##Usage: fortcc [file ...]\n"), stderr);
    return 2;
  }
  setvbuf(stdout, nullptr, _IOFBF, 65536);
  if (optind >= argc) process(stdin, m_strmsg("177##[standard input]"));
  for (int i = optind; i < argc; ++i) {
    if (strcmp(argv[i], "-") == 0) {
      process(stdin, m_strmsg("177##[standard input]"));
      continue;
    }
    FILE *fp = fopen(argv[i], "r");
    if (!fp) {
      m_warn(m_strmsg("3##input file \"%s\""), argv[i]);
      status = 1;
      continue;
    }
    setvbuf(fp, nullptr, _IOFBF, 65536);
    process(fp, argv[i]);
    fclose(fp);
  }
  if (fflush(stdout) != 0) {
    m_warn(m_strmsg("4##write error on standard output"));
    status = 1;
  }
  return status;
}
