// The fields of the entry that the reader is reading, gathered apart from the entry and stored
// in it at once when its command ends: one block of the exact size, the fields put in key order
// once, where adding them one by one to the entry would grow its block and shrink it again. The
// storage of the gathering serves again for every entry of a read, and the blocks are cut from
// chunks of memory shared by many entries.
#pragma once

#include "entry.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qenbib {

/// A chunk of memory holding the field blocks of many entries, counted by its blocks and by
/// the arena that cuts them; the last one to let go gives it back.
struct BlockChunk {
    std::atomic<std::size_t> users{1};
    void release();
};

/// Cuts field blocks from chunks, each block preceded by the chunk that holds it. While no
/// block of its current chunk is held any more (a read that hands each entry over and drops
/// it), the next blocks take the same memory again.
class FieldArena {
public:
    FieldArena() = default;
    FieldArena(const FieldArena&) = delete;
    FieldArena& operator=(const FieldArena&) = delete;
    ~FieldArena();

    /// A block of `bytes` bytes, to be given back by the field map that takes it.
    unsigned char* allocate(std::size_t bytes);

private:
    BlockChunk* chunk_ = nullptr;
    unsigned char* start_ = nullptr; // of the blocks in the chunk
    unsigned char* next_ = nullptr;
    unsigned char* end_ = nullptr;
    std::size_t chunkSize_ = 0; // of the last chunk, which doubles up to a limit
};

/// The fields of one entry at a time, for the command parser; storage that grew large for a
/// huge value is given back once its entry is stored.
class FieldCollector {
public:
    FieldCollector() = default;
    FieldCollector(const FieldCollector&) = delete;
    FieldCollector& operator=(const FieldCollector&) = delete;

    /// Gathers the fields of `entry`, which has none yet, from now on.
    void begin(Entry& entry);
    /// The name `name` as the entry's fields store it, which knows its key; valid while the
    /// entry lives.
    const FieldName* name(std::string_view name);
    /// Gathers a field of the stored name `name` at `line`, whose parts follow through addPart,
    /// unless a field of its key was gathered; returns whether it was gathered.
    bool addField(const FieldName* name, int line);
    /// Appends a part to the field gathered last.
    void addPart(ValuePartType type, std::string_view content);
    /// Forgets the field gathered last, with its parts: a field whose value turned out broken.
    void dropLast();
    /// Stores the fields gathered in the entry, in key order, and gathers no more; nothing when
    /// no entry is being gathered. The entry then holds exactly what adding the same fields one
    /// by one and giving back the room kept for more would leave in it.
    void finish();

private:
    struct Pending {
        const FieldName* name;
        std::uint64_t order; // of its key's first bytes, for sorting
        int line;
        std::uint32_t partCount;
        std::size_t offset; // where its parts start in parts_
    };

    // The pool of the entry's names, made when its first field comes.
    NamePool* pool();
    // Whether a field of the stored key `key` was gathered, among many fields.
    bool hasManyKey(const std::string* key);
    // Makes room for `bytes` more bytes of parts, when there is not enough.
    void reserveParts(std::size_t bytes);
    void reset();

    Entry* entry_ = nullptr;
    FieldArena arena_;
    std::vector<Pending> fields_;
    std::unique_ptr<unsigned char[]> parts_;
    std::size_t partsSize_ = 0;
    std::size_t partsCapacity_ = 0;
    // The keys gathered, once an entry has many fields; a few are compared one by one.
    std::unordered_set<const std::string*> keys_;
};

} // namespace qenbib
