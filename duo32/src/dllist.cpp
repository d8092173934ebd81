/*
 * A doubly linked list of untyped pointers with a built-in cursor. The cursor and its index move
 * as a pair: either a node and its position counted from 0, or null and -1. Lookups and insertions
 * leave the cursor on the node they reached, which lets NodeAt take a short walk to a neighbour
 * but also means that Get disturbs a loop using Next. Items belong to the caller unless
 * SetOwnsItems was given a nonzero flag; Clear then releases them with free, so they must come
 * from malloc.
 */
#include "dllist.h"

#include <cstdlib>

DLList::DLList()
    : cursor_(nullptr), first_(nullptr), last_(nullptr), count_(0), index_(-1), owns_(0) {}

DLList::~DLList() { DLList::Clear(); }

void *DLList::First() {
  cursor_ = first_;
  index_ = cursor_ ? 0 : -1;
  return cursor_ ? cursor_->item : nullptr;
}

void *DLList::Last() {
  cursor_ = last_;
  index_ = cursor_ ? static_cast<int32_t>(count_ - 1) : -1;
  return cursor_ ? cursor_->item : nullptr;
}

void *DLList::Next() {
  if (!cursor_) {
    index_ = -1;
    return nullptr;
  }
  // At the end the cursor stays on the last node, so Current still returns that item after Next
  // has returned null.
  if (!cursor_->next) return nullptr;
  cursor_ = cursor_->next;
  ++index_;
  return cursor_->item;
}

void *DLList::Prev() {
  if (!cursor_) {
    index_ = -1;
    return nullptr;
  }
  if (!cursor_->prev) return nullptr;
  cursor_ = cursor_->prev;
  --index_;
  return cursor_->item;
}

// Walks to node i from the cursor when there is one, else from the first
// node; the ends are reached directly. Leaves the cursor there.
DLNode *DLList::NodeAt(int32_t i) {
  // An index out of range leaves the cursor where it was.
  if (i < 0 || static_cast<uint32_t>(i) >= count_) return nullptr;
  DLNode *n;
  int32_t at;
  if (i == 0) {
    n = first_, at = 0;
  } else if (static_cast<uint32_t>(i) == count_ - 1) {
    n = last_, at = i;
  } else if (cursor_) {
    n = cursor_, at = index_;
  } else {
    n = first_, at = 0;
  }
  while (at < i) n = n->next, ++at;
  while (at > i) n = n->prev, --at;
  cursor_ = n;
  index_ = i;
  return n;
}

void *DLList::Get(int32_t i) {
  DLNode *n = NodeAt(i);
  return n ? n->item : nullptr;
}

void *DLList::Replace(int32_t i, void *item) {
  DLNode *n = NodeAt(i);
  // Any index out of range, even a negative one, appends the item instead. Otherwise the old item
  // is returned, not freed.
  if (!n) {
    AddTail(item);
    return nullptr;
  }
  void *old = n->item;
  n->item = item;
  return old;
}

// Frees the node but leaves the cursor alone, so callers must move the cursor off it first.
void DLList::Unlink(DLNode *node) {
  if (node->prev) node->prev->next = node->next;
  else first_ = node->next;
  if (node->next) node->next->prev = node->prev;
  else last_ = node->prev;
  --count_;
  free(node);
}

// Finds the first node holding this very pointer and hands the item back without freeing it.
void *DLList::Remove(void *item) {
  int32_t pos = 0;
  DLNode *n = first_;
  while (n && n->item != item) n = n->next, ++pos;
  if (!n) return nullptr;
  if (n == cursor_) {
    // The next node takes the removed one's position; with none the cursor
    // goes away.
    cursor_ = n->next;
    if (!cursor_) index_ = -1;
  } else if (cursor_ && pos < index_) {
    // With the cursor at 4, removing position 2 puts its node at 3.
    --index_;
  }
  Unlink(n);
  return item;
}

void *DLList::RemoveAt(int32_t i) {
  if (i < 0 || static_cast<uint32_t>(i) >= count_) return nullptr;
  DLNode *n = NodeAt(i);
  void *item = n->item;
  if (n->next) {
    cursor_ = n->next;
    index_ = i;
  } else {
    // Unlike Remove, taking out the last node steps the cursor back to the new last one.
    cursor_ = n->prev;
    index_ = cursor_ ? i - 1 : -1;
  }
  Unlink(n);
  return item;
}

static DLNode *NewNode(void *item) {
  DLNode *n = static_cast<DLNode *>(malloc(sizeof(DLNode)));
  if (n) n->item = item;
  return n;
}

void DLList::Link(DLNode *node, DLNode *prev, DLNode *next) {
  node->prev = prev;
  node->next = next;
  if (prev) prev->next = node;
  else first_ = node;
  if (next) next->prev = node;
  else last_ = node;
  ++count_;
}

int DLList::AddHead(void *item) {
  DLNode *n = NewNode(item);
  if (!n) return 0;
  Link(n, nullptr, first_);
  cursor_ = n;
  index_ = 0;
  return 1;
}

int DLList::AddTail(void *item) {
  DLNode *n = NewNode(item);
  if (!n) return 0;
  Link(n, last_, nullptr);
  cursor_ = n;
  index_ = static_cast<int32_t>(count_ - 1);
  return 1;
}

int32_t DLList::InsertAt(int32_t i, void *item) {
  // Positions outside the list are clamped to its ends; -1 is returned only when no node could be
  // allocated.
  if (i <= 0 || count_ == 0) return AddHead(item) ? 0 : -1;
  if (static_cast<uint32_t>(i) >= count_) return AddTail(item) ? index_ : -1;
  DLNode *n = NewNode(item);
  if (!n) return -1;
  // NodeAt moves the cursor to i - 1, so it is set again after linking.
  DLNode *before = NodeAt(i - 1);
  Link(n, before, before->next);
  cursor_ = n;
  index_ = i;
  return i;
}

void DLList::Clear() {
  DLNode *n = first_;
  while (n) {
    // Read before the node is freed.
    DLNode *next = n->next;
    if (owns_) free(n->item);
    free(n);
    n = next;
  }
  cursor_ = first_ = last_ = nullptr;
  count_ = 0;
  index_ = -1;
}

// Compares pointers, not contents; if nothing matches, the cursor stays put.
DLNode *DLList::Seek(void *item) {
  int32_t pos = 0;
  for (DLNode *n = first_; n; n = n->next, ++pos) {
    if (n->item == item) {
      cursor_ = n;
      index_ = pos;
      return n;
    }
  }
  return nullptr;
}

void DLList::SetOwnsItems(int flag) { owns_ = flag; }

void *DLList::Current() { return cursor_ ? cursor_->item : nullptr; }

DLNode *DLList::CurrentNode() { return cursor_; }
