// Records kept in the order they were made, with a hash from each key to the first record of
// that key. The tables that a filter fills by number (patterns, line types, segments) grow with
// its input, so a definition or a use must find its record without walking all of them.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace metaink::driver {

template <typename Key, typename Item>
struct KeyedList {
  std::vector<Item> items;                     // in the order they were made
  std::unordered_map<Key, std::size_t> first;  // key -> position of its first record

  // The first record of `key`, or null.
  Item* find(Key key) {
    const auto it = first.find(key);
    return it == first.end() ? nullptr : &items[it->second];
  }
  const Item* find(Key key) const {
    const auto it = first.find(key);
    return it == first.end() ? nullptr : &items[it->second];
  }
  // Appends `item`; an earlier record of the same key stays the one that `find` gives.
  Item& append(Key key, Item item) {
    first.emplace(key, items.size());
    items.push_back(std::move(item));
    return items.back();
  }
  // Replaces the first record of `key` in its place, or appends `item` when there is none.
  Item& put(Key key, Item item) {
    if (Item* held = find(key)) return *held = std::move(item);
    return append(key, std::move(item));
  }
  void clear() {
    items.clear();
    first.clear();
  }
  bool empty() const { return items.empty(); }
  std::size_t size() const { return items.size(); }
};

}  // namespace metaink::driver
