// growAhead: grows one of abseil's flat tables before an insert would, into a table of its own,
// so that running out of memory leaves the table as it was. The tables of abseil as Debian ships
// it (20220623) take their new capacity before they allocate its room: an allocation that fails
// while one grows leaves it broken, and its next use, its destruction included, frees a bad
// pointer, where the import must fail and say that memory ran short.
#pragma once

#include <cstddef>
#include <memory>

namespace importbibtex {

/// Makes room in `table` (an absl::flat_hash_set or flat_hash_map from which nothing was ever
/// erased) for one more element where the next insert would make it grow: a table of twice the capacity is made on its own and
/// takes the elements once its room is allocated. A failure throws std::bad_alloc and leaves
/// `table` as it was (the few bytes of the broken larger table are given up).
template <class Table> void growAhead(Table& table) {
    const std::size_t capacity = table.capacity();
    // abseil grows a table of capacity c (0, or a power of two less one) when an insert finds it
    // holding c - c / 8 elements, or 6 for c = 7 where its groups are 8 wide: one element
    // earlier than that is never later.
    if (table.size() + 1 < capacity - capacity / 8)
        return;
    auto larger =
        std::make_unique<Table>(0, table.hash_function(), table.key_eq(), table.get_allocator());
    try {
        larger->reserve(capacity + 1);
    } catch (...) {
        larger.release(); // broken by the failure: never touched again
        throw;
    }
    for (const auto& element : table)
        larger->insert(element);
    table.swap(*larger);
}

} // namespace importbibtex
