/*
 * Links, unlinks and releases list nodes, keeping head, tail, cursor and count in step. Both add
 * operations go through one helper, and both release operations share another that decides by the
 * node's kind what happens to its data. The list's ownership flag selects between heap pointers
 * and global memory handles throughout.
 */
#include "base/list.h"

#include "base/memory.h"

namespace metaink {
namespace {

GenericListNode* new_node(const GenericList& list, std::uint32_t kind, std::uint32_t id,
                          void* data) {
  if (list.owns_data == 0) return nullptr;
  auto* node = static_cast<GenericListNode*>(zalloc(sizeof(GenericListNode)));
  if (node == nullptr) return nullptr;
  node->kind = kind;
  node->id = id;
  node->data = data;
  return node;
}

// The node's data: the heap pointer itself, or the locked address of its global block.
void* node_data(const GenericList& list, const GenericListNode& node) {
  return list.owns_data != 0 ? node.data : platform::global_lock(node.handle);
}

void release_data(const GenericList& list, GenericListNode& node) {
  // Leaving before the data are looked up means an unowned handle is neither locked nor freed.
  if (node.kind == kListDataUnowned) return;
  void* data = node_data(list, node);
  // The nested nodes go first, because the nested header is itself the block freed below. Each
  // level of nesting recurses once more.
  if (node.kind == kListDataNestedList && data != nullptr) {
    list_free(*static_cast<GenericList*>(data));
  }
  if (list.owns_data != 0) {
    platform::heap_free(data);
  } else {
    platform::global_free(node.handle);
  }
}

enum class End : std::uint8_t { kFront, kBack };

// In an empty list the link step sets one end only; the count reaching 1 fills in the other end
// and the cursor, so a stale count would leave them unset.
bool add_node(GenericList& list, End end, std::uint32_t kind, std::uint32_t id, void* data) {
  GenericListNode* node = new_node(list, kind, id, data);
  if (node == nullptr) return false;
  if (end == End::kFront) {
    node->next = list.head;
    if (list.head != nullptr) list.head->previous = node;
    list.head = node;
  } else {
    node->previous = list.tail;
    if (list.tail != nullptr) list.tail->next = node;
    list.tail = node;
  }
  // The first node is also the other end and the cursor.
  if (++list.count == 1) list.head = list.tail = list.cursor = node;
  return true;
}

}  // namespace

bool list_push_front(GenericList& list, std::uint32_t kind, std::uint32_t id, void* data) {
  return add_node(list, End::kFront, kind, id, data);
}

bool list_append(GenericList& list, std::uint32_t kind, std::uint32_t id, void* data) {
  return add_node(list, End::kBack, kind, id, data);
}

void* list_pop_front(GenericList& list) {
  GenericListNode* node = list.head;
  if (node == nullptr) return nullptr;
  // The kind is not consulted here: even unowned data are handed to the caller.
  void* data = node_data(list, *node);
  list.head = node->next;
  if (list.head != nullptr) list.head->previous = nullptr;
  if (list.cursor == node) list.cursor = list.head;
  if (list.tail == node) list.tail = list.head;
  // The guard keeps the unsigned count from wrapping below 0.
  if (list.count > 0) --list.count;
  platform::heap_free(node);
  return data;
}

void list_remove_current(GenericList* list) {
  if (list == nullptr || list->cursor == nullptr) return;
  GenericListNode* node = list->cursor;
  if (node->previous != nullptr) {
    node->previous->next = node->next;
    // Removing B from A, B, C leaves the cursor on A, whose next is already C.
    list->cursor = node->previous;
  } else {
    list->head = node->next;
    list->cursor = node->next;
  }
  if (node->next != nullptr) {
    node->next->previous = node->previous;
  } else {
    list->tail = node->previous;
  }
  if (list->count > 0) --list->count;
  release_data(*list, *node);
  platform::heap_free(node);
}

void list_free(GenericList& list) {
  GenericListNode* node = list.head;
  while (node != nullptr) {
    // Read before the node is freed, since the link lives inside it.
    GenericListNode* next = node->next;
    release_data(list, *node);
    platform::heap_free(node);
    node = next;
  }
}

}  // namespace metaink
