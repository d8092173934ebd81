// Doubly linked lists of item copies (modeless dialogs, accelerators, the
// search histories).
#include <quavw/framework.h>
#include <stdlib.h>
#include <string.h>

// Keeps doubly linked lists whose nodes own heap copies of the caller's bytes, so a caller may
// reuse its buffer after a push. Both pushes build a node through make_node and then relink the
// ends; list_remove finds its node with the compare function given at creation. list_first and
// list_next walk by one cursor stored in the list itself, so two walks of the same list cannot be
// interleaved.
item_list *list_make(int (*compare)(const void *, const void *, unsigned)) {
  item_list *l = (item_list *)calloc(1, sizeof *l);
  if (l) l->compare = compare;
  return l;
}

void list_free(item_list *l) {
  if (!l) return;
  for (item_node *n = l->head, *next; n; n = next) {
    next = n->next;
    free(n->item);
    free(n);
  }
  free(l);
}

static item_node *make_node(const void *item, unsigned size) {
  item_node *n = (item_node *)calloc(1, sizeof *n);
  if (!n) return 0;
  // malloc(0) may return null, so an empty item still gets one byte and is not taken for a memory
  // failure.
  n->item = malloc(size ? size : 1);
  if (!n->item) {
    free(n);
    return 0;
  }
  memcpy(n->item, item, size);
  n->size = size;
  return n;
}

int list_push_front(item_list *l, const void *item, unsigned size) {
  if (!l || !item) return 1;
  item_node *n = make_node(item, size);
  if (!n) return 0;
  n->next = l->head;
  if (l->head) l->head->prev = n;
  else l->tail = n;
  l->head = n;
  return 1;
}

int list_push_back(item_list *l, const void *item, unsigned size) {
  if (!l || !item) return 1;
  item_node *n = make_node(item, size);
  if (!n) return 0;
  n->prev = l->tail;
  if (l->tail) l->tail->next = n;
  else l->head = n;
  l->tail = n;
  return 1;
}

int list_remove(item_list *l, const void *key) {
  if (!l || !key) return 0;
  for (item_node *n = l->head; n; n = n->next) {
    if (l->compare(n->item, key, n->size) != 0) continue;
    if (n->prev) n->prev->next = n->next;
    else l->head = n->next;
    if (n->next) n->next->prev = n->prev;
    else l->tail = n->prev;
    if (l->cursor == n) l->cursor = n->next;
    free(n->item);
    free(n);
    return 1;
  }
  return 0;
}

void *list_first(item_list *l) {
  if (!l) return 0;
  l->cursor = l->head;
  return l->cursor ? l->cursor->item : 0;
}

void *list_next(item_list *l) {
  if (!l || !l->cursor) return 0;
  l->cursor = l->cursor->next;
  return l->cursor ? l->cursor->item : 0;
}
