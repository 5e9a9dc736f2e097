#include "base/list.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/memory.h"
#include "platform/platform.h"

namespace p = metaink::platform;
using metaink::GenericList;
using metaink::GenericListNode;

namespace {

constexpr std::uint32_t kOwnedRecord = 8;  // any kind above 1: the list owns the data

// The ids from head to tail, checked against the walk from tail to head and the count.
std::vector<std::uint32_t> ids(const GenericList& list) {
  std::vector<std::uint32_t> forward;
  const GenericListNode* previous = nullptr;
  for (const GenericListNode* n = list.head; n != nullptr; previous = n, n = n->next) {
    EXPECT_EQ(n->previous, previous);
    forward.push_back(n->id);
  }
  EXPECT_EQ(list.tail, previous);
  EXPECT_EQ(forward.size(), list.count);
  return forward;
}

void* owned(int value) {
  auto* data = static_cast<int*>(metaink::zalloc(sizeof(int)));
  *data = value;
  return data;
}

GenericList owning_list() { return {.owns_data = 1}; }

TEST(GenericList, AddsAtBothEndsAndPopsFromTheFront) {
  GenericList list = owning_list();
  ASSERT_TRUE(metaink::list_append(list, kOwnedRecord, 2, owned(2)));
  EXPECT_EQ(list.cursor, list.head) << "the first node becomes the cursor";
  ASSERT_TRUE(metaink::list_push_front(list, kOwnedRecord, 1, owned(1)));
  ASSERT_TRUE(metaink::list_append(list, kOwnedRecord, 3, owned(3)));
  EXPECT_EQ(ids(list), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(list.cursor->id, 2u);

  for (int expected = 1; expected <= 3; ++expected) {
    void* data = metaink::list_pop_front(list);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(*static_cast<int*>(data), expected);
    p::heap_free(data);
    ids(list);
  }
  EXPECT_EQ(list.count, 0u) << "popping lowers the count";
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_EQ(list.cursor, nullptr);
  EXPECT_EQ(metaink::list_pop_front(list), nullptr);

  // Counting must still be right for the adds after the pops.
  ASSERT_TRUE(metaink::list_push_front(list, kOwnedRecord, 7, owned(7)));
  EXPECT_EQ(list.tail, list.head);
  EXPECT_EQ(list.cursor, list.head);
  metaink::list_free(list);
}

TEST(GenericList, AddsNothingWithoutOwnershipOrMemory) {
  GenericList borrowed{};
  int data = 0;
  EXPECT_FALSE(metaink::list_append(borrowed, kOwnedRecord, 1, &data));
  EXPECT_FALSE(metaink::list_push_front(borrowed, kOwnedRecord, 1, &data));
  EXPECT_EQ(borrowed.count, 0u);
  EXPECT_EQ(borrowed.head, nullptr);

  GenericList list = owning_list();
  p::fail_allocation_at(1);
  EXPECT_FALSE(metaink::list_append(list, metaink::kListDataUnowned, 1, &data));
  p::fail_allocation_at(0);
  EXPECT_EQ(ids(list).size(), 0u);
}

TEST(GenericList, RemovingTheCurrentNodeMovesTheCursorAndMendsTheLinks) {
  struct Case {
    std::uint32_t cursor_id;
    std::vector<std::uint32_t> left;
    std::uint32_t new_cursor;  // 0: none
  };
  const Case cases[] = {
      {2, {1, 3}, 1},  // middle: back to the previous node
      {1, {2, 3}, 2},  // head: on to the next, which becomes the head
      {3, {1, 2}, 2},  // tail: its previous becomes the tail
  };
  for (const Case& c : cases) {
    GenericList list = owning_list();
    for (std::uint32_t id = 1; id <= 3; ++id)
      metaink::list_append(list, kOwnedRecord, id, owned(0));
    for (list.cursor = list.head; list.cursor->id != c.cursor_id;) list.cursor = list.cursor->next;
    metaink::list_remove_current(&list);
    EXPECT_EQ(ids(list), c.left) << c.cursor_id;
    ASSERT_NE(list.cursor, nullptr);
    EXPECT_EQ(list.cursor->id, c.new_cursor);
    metaink::list_free(list);
  }

  GenericList one = owning_list();
  metaink::list_append(one, kOwnedRecord, 1, owned(1));
  metaink::list_remove_current(&one);
  EXPECT_EQ(one.head, nullptr);
  EXPECT_EQ(one.tail, nullptr);
  EXPECT_EQ(one.cursor, nullptr);
  EXPECT_EQ(one.count, 0u);
  metaink::list_remove_current(&one);
  metaink::list_remove_current(nullptr);
}

// Data of kind 0 stays the caller's; a nested list goes with all its nodes (the sanitizer run
// reports a leak or a bad free otherwise).
TEST(GenericList, ReleasesDataByKindInEveryReleasingOperation) {
  int borrowed = 5;
  const auto make = [&] {
    auto* nested = static_cast<GenericList*>(metaink::zalloc(sizeof(GenericList)));
    nested->owns_data = 1;
    metaink::list_append(*nested, kOwnedRecord, 10, owned(10));
    metaink::list_append(*nested, metaink::kListDataUnowned, 11, &borrowed);
    GenericList list = owning_list();
    metaink::list_append(list, metaink::kListDataUnowned, 1, &borrowed);
    metaink::list_append(list, metaink::kListDataNestedList, 2, nested);
    metaink::list_append(list, kOwnedRecord, 3, owned(3));
    return list;
  };
  GenericList freed = make();
  metaink::list_free(freed);

  GenericList removed = make();
  for (int i = 0; i < 3; ++i) {
    removed.cursor = removed.tail;
    metaink::list_remove_current(&removed);
  }
  EXPECT_EQ(removed.count, 0u);
  EXPECT_EQ(borrowed, 5);
}

// A list that does not own heap data keeps its payloads in global blocks, which releasing frees
// and popping hands over locked.
TEST(GenericList, DataInGlobalBlocksAreReachedThroughTheirHandles) {
  GenericList list{};
  std::vector<p::MemHandle> blocks;
  for (std::uint32_t id = 1; id <= 3; ++id) {
    const p::MemHandle block = p::global_alloc(sizeof(int));
    blocks.push_back(block);
    auto* node = static_cast<GenericListNode*>(metaink::zalloc(sizeof(GenericListNode)));
    *node = {.kind = id == 3 ? metaink::kListDataUnowned : kOwnedRecord, .id = id, .handle = block};
    node->previous = list.tail;
    (list.tail != nullptr ? list.tail->next : list.head) = node;
    list.tail = node;
    ++list.count;
  }
  *static_cast<int*>(p::global_lock(blocks[0])) = 42;
  p::global_unlock(blocks[0]);

  void* popped = metaink::list_pop_front(list);
  EXPECT_EQ(popped, p::global_lock(blocks[0]));
  EXPECT_EQ(*static_cast<int*>(popped), 42);
  EXPECT_EQ(p::global_lock_count(blocks[0]), 2u);
  p::global_free(blocks[0]);

  metaink::list_free(list);
  EXPECT_FALSE(p::global_is_live(blocks[1]));
  EXPECT_TRUE(p::global_is_live(blocks[2])) << "kind 0 data are not the list's";
  p::global_free(blocks[2]);
}

}  // namespace
