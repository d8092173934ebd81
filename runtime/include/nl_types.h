#ifndef _ZEB_NL_TYPES_H
#define _ZEB_NL_TYPES_H
/* Message catalogs: binary "<gencat>" files found through NLSPATH. */
#ifdef __cplusplus
extern "C" {
#endif

#define NL_SETD 1
#define NL_CAT_LOCALE 1

/* One set-index entry: the set number and its message table's offset. */
struct m_catset {
  int set;
  int offset;
};

/* An open catalog. */
typedef struct m_catrec {
  int fd;                  /* 10 or above, close-on-exec */
  unsigned char nsets;
  int trailer;             /* first word of the trailer, unused */
  int setoff;              /* offset of the set index */
  struct m_catset *index;  /* the set index */
} *m_catd;
typedef m_catd nl_catd;

m_catd catopen(const char *name, int oflag);
char *catgets(m_catd catd, int set, int msg, const char *deftext);
int catclose(m_catd catd);

#ifdef __cplusplus
}
#endif
#endif
