// The doubly linked list of tagged nodes that the driver and the emulation layer keep their
// protection regions, recorded primitives, segments and many smaller lists in.
//
// The owner allocates the header zeroed and sets `owns_data` before use:
// - non-zero: the add operations work, and node data are runtime-heap blocks (`zalloc`);
// - zero: nothing can be added; the owner links nodes whose data live in movable global memory
//   (`handle`), and the release operations lock each handle to reach the data before freeing it.
// A node's `kind` says what releasing it means: kListDataUnowned keeps the data,
// kListDataNestedList frees a nested list with its nodes, and any other kind (the users' own
// record kinds) frees the data with the node.
//
// No locks: a list belongs to one driver or one emulation state, used by one thread.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace metaink {

inline constexpr std::uint32_t kListDataUnowned = 0;
inline constexpr std::uint32_t kListDataNestedList = 1;

struct GenericListNode {
  std::uint32_t kind = kListDataUnowned;
  std::uint32_t id = 0;  // the user's identifier: segment or region number, element code ...
  void* data = nullptr;
  platform::MemHandle handle = 0;  // where the data live when the list does not own heap data
  GenericListNode* next = nullptr;
  GenericListNode* previous = nullptr;
};
static_assert(sizeof(GenericListNode) == 40);

struct GenericList {
  GenericListNode* head = nullptr;
  GenericListNode* tail = nullptr;
  GenericListNode* cursor = nullptr;  // the current node of walks and of list_remove_current
  std::uint32_t count = 0;
  std::uint32_t owns_data = 0;
};

// Links a new node {kind, id, data} before the head (after the tail). The first node of an empty
// list also becomes its cursor. False, with nothing added, when the list does not own its data
// or the heap has no room; the data then stay the caller's.
bool list_push_front(GenericList& list, std::uint32_t kind, std::uint32_t id, void* data);
bool list_append(GenericList& list, std::uint32_t kind, std::uint32_t id, void* data);

// Unlinks the head and returns its data (locked through its handle when the list does not own
// heap data), now the caller's; null for an empty list. A cursor on the popped node moves to the
// new head.
void* list_pop_front(GenericList& list);

// Unlinks the cursor node and releases it with its data by kind. The cursor moves to the node's
// previous, or to its next when it was the head. Nothing happens for a null list or cursor.
void list_remove_current(GenericList* list);

// Releases every node with its data by kind. The header stays as it is: its owner frees it or
// clears head, tail, cursor and count before using it again.
void list_free(GenericList& list);

}  // namespace metaink
