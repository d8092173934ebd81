// DLList: a doubly linked list of untyped item pointers with a cursor.
//
// The cursor is the node the last positioning operation stopped at; the index
// is that node's position (-1 when there is no cursor). An owning list frees
// its items with free() when it is cleared or destroyed.
#pragma once

#include <cstdint>

struct DLNode {
  void *item;
  DLNode *next;
  DLNode *prev;
};

class DLList {
 public:
  DLList();
  ~DLList();
  DLList(const DLList &) = delete;
  DLList &operator=(const DLList &) = delete;

  virtual void *First();
  virtual void *Last();
  virtual void *Next();
  virtual void *Prev();
  virtual void *Replace(int32_t i, void *item);
  virtual void *Remove(void *item);
  virtual void *Get(int32_t i);
  virtual void *RemoveAt(int32_t i);
  virtual int AddHead(void *item);
  virtual int AddTail(void *item);
  virtual int32_t InsertAt(int32_t i, void *item);
  virtual void Clear();
  virtual DLNode *Seek(void *item);
  virtual void SetOwnsItems(int flag);
  virtual void *Current();
  virtual DLNode *CurrentNode();

  uint32_t Count() const { return count_; }
  int32_t Index() const { return index_; }

 private:
  DLNode *NodeAt(int32_t i);
  void Link(DLNode *node, DLNode *prev, DLNode *next);
  void Unlink(DLNode *node);

  DLNode *cursor_;
  DLNode *first_;
  DLNode *last_;
  uint32_t count_;
  int32_t index_;
  int32_t owns_;
};
