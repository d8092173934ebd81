// Tests of DLList and vString: every list operation with its cursor and index,
// owning and non-owning lists, and strings from the string table.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "check.h"
#include "dllist.h"
#include "vstring.h"

static_assert(!std::is_copy_constructible_v<DLList> && !std::is_copy_assignable_v<DLList>);
static_assert(!std::is_move_constructible_v<DLList> && !std::is_move_assignable_v<DLList>);
static_assert(!std::is_copy_constructible_v<vString> && !std::is_copy_assignable_v<vString>);
static_assert(!std::is_move_constructible_v<vString> && !std::is_move_assignable_v<vString>);

namespace {

// One-letter items; an item's letter is its name.
char g_items[] = "abcdefghijklmnopqrstuvwxyz";
void *It(char c) { return &g_items[c - 'a']; }
char Name(void *item) { return item ? *static_cast<char *>(item) : '-'; }

// The cursor node's position, found by walking back from it (the cursor does
// not move); -1 without a cursor.
int CursorPosition(DLList &l) {
  DLNode *n = l.CurrentNode();
  if (!n) return -1;
  int pos = 0;
  while (n->prev) n = n->prev, ++pos;
  return pos;
}

// The items front to back, after checking that the back links and the count
// agree. Moves the cursor.
std::string Items(DLList &l) {
  std::string fwd, back;
  for (void *p = l.First(); p; p = l.Next()) fwd += Name(p);
  for (void *p = l.Last(); p; p = l.Prev()) back.insert(back.begin(), Name(p));
  if (fwd != back || fwd.size() != l.Count()) return "broken:" + fwd + "/" + back;
  return fwd;
}

void Fill(DLList &l, const char *names) {
  for (const char *p = names; *p; ++p) l.AddTail(It(*p));
}

// Fills the list with names and leaves it without a cursor: the cursor goes
// away when the last node is removed while the cursor is on it.
void FillNoCursor(DLList &l, const char *names) {
  l.Clear();
  Fill(l, names);
  l.AddTail(It('z'));
  l.Last();
  l.Remove(It('z'));
}

// The cursor state as one text: item, index and whether the index is the
// cursor node's true position.
std::string At(DLList &l) {
  std::string s(1, Name(l.Current()));
  s += std::to_string(l.Index());
  if (CursorPosition(l) != l.Index()) s += "!";
  return s;
}

void TestEmpty() {
  DLList l;
  CHECK(l.Count() == 0 && l.Index() == -1);
  CHECK(!l.First() && l.Index() == -1);
  CHECK(!l.Last() && l.Index() == -1);
  CHECK(!l.Next() && l.Index() == -1);
  CHECK(!l.Prev() && l.Index() == -1);
  CHECK(!l.Current() && !l.CurrentNode());
  CHECK(!l.Get(0) && l.Index() == -1);
  CHECK(!l.RemoveAt(0) && !l.Remove(It('a')) && !l.Seek(It('a')));
  l.Clear();
  CHECK(l.Count() == 0 && l.Index() == -1);
}

void TestWalk() {
  DLList l;
  CHECK(l.AddTail(It('a')) == 1 && At(l) == "a0");
  CHECK(l.AddTail(It('b')) == 1 && At(l) == "b1");
  CHECK(l.AddHead(It('z')) == 1 && At(l) == "z0");
  CHECK(Items(l) == "zab");
  CHECK(Name(l.First()) == 'z' && At(l) == "z0");
  CHECK(Name(l.Next()) == 'a' && At(l) == "a1");
  CHECK(Name(l.Next()) == 'b' && At(l) == "b2");
  // Past the end: none, and the cursor stays on the last item.
  CHECK(!l.Next() && At(l) == "b2");
  CHECK(Name(l.Current()) == 'b');
  CHECK(Name(l.Last()) == 'b' && At(l) == "b2");
  CHECK(Name(l.Prev()) == 'a' && At(l) == "a1");
  CHECK(Name(l.Prev()) == 'z' && At(l) == "z0");
  CHECK(!l.Prev() && At(l) == "z0");
  CHECK(l.Seek(It('b')) == l.CurrentNode() && At(l) == "b2");
  CHECK(!l.Seek(It('q')) && At(l) == "b2");
}

void TestGet() {
  DLList l;
  Fill(l, "abcdefg");
  // From every cursor position to every index, and back.
  for (int from = -1; from < 7; ++from) {
    for (int to = 0; to < 7; ++to) {
      if (from >= 0) l.Get(from);
      else FillNoCursor(l, "abcdefg");
      CHECK(Name(l.Get(to)) == 'a' + to);
      CHECK(l.Index() == to && CursorPosition(l) == to);
    }
  }
  l.Get(3);
  CHECK(!l.Get(7) && At(l) == "d3");  // count: none, the cursor stays
  CHECK(!l.Get(100) && At(l) == "d3");
  CHECK(!l.Get(-1) && At(l) == "d3");
}

void TestReplace() {
  DLList l;
  Fill(l, "abc");
  CHECK(Name(l.Replace(1, It('x'))) == 'b');
  CHECK(Items(l) == "axc");
  CHECK(l.Replace(3, It('d')) == nullptr);  // no node 3: appended
  CHECK(Items(l) == "axcd" && l.Count() == 4);
}

void TestInsertAt() {
  {
    DLList l;
    Fill(l, "ab");
    CHECK(l.InsertAt(1, It('x')) == 1 && At(l) == "x1");
    CHECK(Items(l) == "axb");
  }
  {
    DLList l;
    Fill(l, "ab");
    CHECK(l.InsertAt(5, It('x')) == 2 && At(l) == "x2");
    CHECK(Items(l) == "abx");
    CHECK(l.InsertAt(3, It('y')) == 3 && Items(l) == "abxy");
    CHECK(l.InsertAt(2, It('z')) == 2 && At(l) == "z2" && Items(l) == "abzxy");
  }
  {
    DLList l;
    CHECK(l.InsertAt(4, It('x')) == 0 && At(l) == "x0" && Items(l) == "x");
  }
  {
    DLList l;
    Fill(l, "ab");
    CHECK(l.InsertAt(0, It('x')) == 0 && At(l) == "x0" && Items(l) == "xab");
  }
}

void TestRemoveAt() {
  DLList l;
  Fill(l, "abcd");
  CHECK(Name(l.RemoveAt(1)) == 'b' && At(l) == "c1" && Items(l) == "acd");
  CHECK(Name(l.RemoveAt(2)) == 'd' && At(l) == "c1");  // the last: cursor on the new last
  CHECK(Items(l) == "ac");
  CHECK(Name(l.RemoveAt(0)) == 'a' && At(l) == "c0" && Items(l) == "c");
  CHECK(!l.RemoveAt(1) && l.Count() == 1);
  CHECK(Name(l.RemoveAt(0)) == 'c' && At(l) == "--1" && l.Count() == 0);
  CHECK(!l.First() && !l.Last());
}

// Remove from every position (and an absent item) with the cursor at every
// position or none: the index always names the cursor node's position.
void TestRemove() {
  const char *names = "abcde";
  for (int cursor = -1; cursor < 5; ++cursor) {
    for (int gone = 0; gone <= 5; ++gone) {
      DLList l;
      FillNoCursor(l, names);
      CHECK(!l.CurrentNode() && l.Index() == -1 && l.Count() == 5);
      if (cursor >= 0) l.Get(cursor);
      DLNode *before = l.CurrentNode();
      void *r = l.Remove(gone < 5 ? It(names[gone]) : It('q'));
      std::string rest = names;
      if (gone < 5) {
        CHECK(Name(r) == names[gone] && l.Count() == 4);
        rest.erase(static_cast<size_t>(gone), 1);
      } else {
        CHECK(!r && l.Count() == 5);
      }
      CHECK(l.Index() == CursorPosition(l));
      if (cursor >= 0 && gone == cursor) {
        // The cursor moves to the next node; without one it goes away.
        if (cursor < 4) CHECK(Name(l.Current()) == names[cursor + 1] && l.Index() == cursor);
        else CHECK(!l.CurrentNode() && l.Index() == -1);
      } else {
        CHECK(l.CurrentNode() == before);
      }
      CHECK(Items(l) == rest);
    }
  }
}

// Items made large enough to live in memory of their own, so that whether
// they were freed shows in the address space.
const size_t kBig = 4 << 20;

bool Committed(void *p) {
  MEMORY_BASIC_INFORMATION mbi;
  return VirtualQuery(p, &mbi, sizeof mbi) == sizeof mbi && mbi.State == MEM_COMMIT;
}

void TestOwning() {
  void *a = malloc(kBig), *b = malloc(kBig);
  CHECK(a && b);
  memset(a, 1, kBig);
  memset(b, 2, kBig);
  {
    DLList keep;
    keep.AddTail(a);
    keep.AddTail(b);
    keep.Clear();
    CHECK(keep.Count() == 0 && keep.Index() == -1 && !keep.First());
  }
  // Not owned: the items survive Clear and the list's destruction.
  CHECK(Committed(a) && Committed(b));
  CHECK(static_cast<unsigned char *>(a)[kBig - 1] == 1 && static_cast<unsigned char *>(b)[0] == 2);
  {
    DLList own;
    own.SetOwnsItems(1);
    own.AddTail(a);
    own.Clear();
    CHECK(own.Count() == 0 && own.Index() == -1);
    CHECK(!Committed(a));
    own.AddTail(b);
  }
  CHECK(!Committed(b));  // destroying an owning list frees its items
}

void TestString() {
  {
    vString s;
    CHECK(!s.Text() && s.Length() == 0);
    CHECK(s.Assign("abc") == 1 && strcmp(s.Text(), "abc") == 0 && s.Length() == 3);
    CHECK(s.Assign(nullptr) == 0 && !s.Text() && s.Length() == 0);
  }
  {
    const char *src = "copy me";
    vString s(src);
    CHECK(s.Text() && s.Text() != src && strcmp(s.Text(), src) == 0 && s.Length() == 7);
  }
  {
    vString s(1099, "no");
    CHECK(s.Text() && strcmp(s.Text(), "from the table") == 0 && s.Length() == 14);
  }
  {
    vString s(1098, "no");
    CHECK(s.Text() && strcmp(s.Text(), "no") == 0 && s.Length() == 2);
  }
  {
    vString s(1099u);
    CHECK(s.Text() && strcmp(s.Text(), "from the table") == 0);
    CHECK(s.Load(1098) == 0 && !s.Text() && s.Length() == 0);
    CHECK(s.Load(1099) == 1 && s.Length() == 14);
  }
  {
    vString s(1100u);  // 300 characters in the table: 255 are loaded
    CHECK(s.Length() == 255 && s.Text() && strlen(s.Text()) == 255);
    CHECK(s.Text() && strncmp(s.Text(), "0123456789", 10) == 0 && s.Text()[254] == '4');
  }
}

}  // namespace

int main() {
  TestEmpty();
  TestWalk();
  TestGet();
  TestReplace();
  TestInsertAt();
  TestRemoveAt();
  TestRemove();
  TestOwning();
  TestString();
  if (check::failures) {
    fprintf(stderr, "%d checks failed\n", check::failures);
    return 1;
  }
  printf("all checks passed\n");
  return 0;
}
