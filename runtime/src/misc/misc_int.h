// Finding a temporary name that is not taken, for tmpnam and tempnam.
#ifndef ZEB_MISC_INT_H
#define ZEB_MISC_INT_H

// Writes m_tmpsuffix's suffixes in turn at suffix, a place inside name,
// until name names nothing: true then. False when stat fails for another
// reason (errno as stat left it) or every suffix is taken.
bool m_tmpunused(const char *name, char *suffix);
#endif
