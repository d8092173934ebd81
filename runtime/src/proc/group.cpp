// Process groups of later children: m_newgroup starts each in a process
// group of its own (CREATE_NEW_PROCESS_GROUP), m_samegroup in ours.
#include <zeb/proc.h>
#include <zeb/win32.h>

unsigned long m_createflags;

extern "C" int m_newgroup(void) {
  m_createflags = CREATE_NEW_PROCESS_GROUP;
  return 0;
}

extern "C" int m_samegroup(void) {
  m_createflags = 0;
  return 0;
}
