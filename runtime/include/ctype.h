#ifndef _ZEB_CTYPE_H
#define _ZEB_CTYPE_H
/* Character classes and case through the current locale's tables: m_ctype
   holds the class bits of byte c at entry c + 1 (entry 0 is EOF), m_caseswap
   the other-case letter of each letter. Values outside EOF..255 belong to no
   class and keep their case. */
#ifdef __cplusplus
extern "C" {
#endif

extern unsigned short m_ctype[257];
extern unsigned char m_caseswap[256];

#define _M_LOWER  0x01
#define _M_UPPER  0x02
#define _M_DIGIT  0x04
#define _M_XLETT  0x08   /* a-f, A-F */
#define _M_SPACE  0x10
#define _M_SP     0x20   /* the blank character itself */
#define _M_CNTRL  0x40
#define _M_PUNCT  0x80
#define _M_BLANK  0x100
#define _M_GRAPH  0x200
#define _M_PRINT  0x400
#define _M_ALPHA  0x800

static inline int _m_ctbits(int c) {
  return (unsigned)(c + 1) <= 256u ? m_ctype[c + 1] : 0;
}

static inline int isalpha(int c) { return _m_ctbits(c) & _M_ALPHA; }
static inline int isupper(int c) { return _m_ctbits(c) & _M_UPPER; }
static inline int islower(int c) { return _m_ctbits(c) & _M_LOWER; }
static inline int isdigit(int c) { return _m_ctbits(c) & _M_DIGIT; }
static inline int isxdigit(int c) { return _m_ctbits(c) & (_M_DIGIT | _M_XLETT); }
static inline int isalnum(int c) { return _m_ctbits(c) & (_M_ALPHA | _M_DIGIT); }
static inline int isspace(int c) { return _m_ctbits(c) & _M_SPACE; }
static inline int isblank(int c) { return _m_ctbits(c) & _M_BLANK; }
static inline int ispunct(int c) { return _m_ctbits(c) & _M_PUNCT; }
static inline int isprint(int c) { return _m_ctbits(c) & _M_PRINT; }
static inline int isgraph(int c) { return _m_ctbits(c) & _M_GRAPH; }
static inline int iscntrl(int c) { return _m_ctbits(c) & _M_CNTRL; }
static inline int isascii(int c) { return (c & ~0x7f) == 0; }
static inline int toascii(int c) { return c & 0x7f; }

static inline int toupper(int c) {
  return (_m_ctbits(c) & _M_LOWER) ? m_caseswap[c] : c;
}
static inline int tolower(int c) {
  return (_m_ctbits(c) & _M_UPPER) ? m_caseswap[c] : c;
}

#ifdef __cplusplus
}
#endif
#endif
