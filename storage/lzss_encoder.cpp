// The LZSS stage: suffix-tree match finder and lazy parse. See lzss_encoder.h.
//
// Tree notes. Node 0 is "none"; 1-2047 are branch nodes from a free list; 2048 + c is
// the root of the strings that start with byte c; a leaf is numbered by its text
// position (2048-4095). Positions at or after the current one belong to the previous
// pass over the text buffer and stand 2048 bytes earlier. The child of node q that
// continues with byte c sits in the hash chain q + 4c + 4096; a chain may also hold
// children of other nodes, told apart by their parent.
//
// Latest positions are exact at all times, which gives the most recent of the longest
// matches and never a position that has left the window. The upper ancestors of the
// newest leaf hold kNewest instead of a number, so an insertion touches only the nodes
// below the point where the paths of the previous leaf and the new one meet: in a run
// of blanks those two share nearly their whole path. (Carrying positions up lazily behind
// a mark bit, one level per insertion, leaves stale positions above the mark: the finder
// then misses the most recent match, and once the window has slid it can name a
// position whose text has changed, which corrupts the body.)
#include "storage/lzss_encoder.h"

#include <cstring>

#include "platform/stops.h"
#include "storage/block_encoder.h"
#include "storage/codec_memory.h"

namespace kelmor {
namespace {

constexpr unsigned kLookAhead = kWindowSize + kMaxMatch;    // 2303
constexpr unsigned kTextSize = 2 * kWindowSize + kMaxMatch;  // 4351
constexpr unsigned kRootBase = kWindowSize;                  // 2048
constexpr unsigned kNodeCount = kWindowSize + 256;           // branch nodes and roots: 2304
constexpr unsigned kLeafEnd = 2 * kWindowSize;               // 4096
constexpr unsigned kHashSize = 7420;  // chain links 0-4095, then the chain heads
constexpr uint16_t kNewest = 0xFFFF;  // latest position: that of the newest leaf

struct LzssEncoder {
  // Input.
  const uint8_t* input = nullptr;
  uint32_t input_left = 0;

  // Working memory, one allocation each.
  CodecBuffer<uint8_t> text;         // kTextSize
  CodecBuffer<uint8_t> depth;        // kNodeCount: characters common below a node
  CodecBuffer<uint8_t> child_count;  // kNodeCount, counted modulo 256 (see delete_leaf)
  CodecBuffer<uint16_t> latest;      // kNodeCount: newest text position below a node
  CodecBuffer<uint16_t> parent;      // kLeafEnd
  CodecBuffer<uint16_t> prev;        // kLeafEnd
  CodecBuffer<uint16_t> next;        // kHashSize

  uint16_t free_node = 1;
  unsigned pos = 0;        // current text position, 2048-4095
  unsigned remaining = 0;  // bytes from pos to the end of the content
  unsigned match_len = 0;
  unsigned match_pos = 0;
  // The leaf entered last (0 before the first). Its ancestors from the root's child
  // down to newest_boundary (0: none) hold kNewest, those below hold its position.
  unsigned newest_leaf = 0;
  unsigned newest_boundary = 0;
  unsigned meeting_node = 0;  // while entering pos: deepest node on both paths, 0 for none

  BlockEncoder* huffman = nullptr;
  std::vector<EncoderItem>* items = nullptr;

  unsigned read(uint8_t* to, unsigned wanted) {
    unsigned n = wanted < input_left ? wanted : input_left;
    if (n == 0) return 0;  // an empty content may come with no buffer at all
    std::memcpy(to, input, n);
    input += n;
    input_left -= n;
    return n;
  }

  static unsigned hash(unsigned node, unsigned byte) { return node + 4 * byte + kLeafEnd; }

  unsigned child(unsigned q, unsigned byte) const {
    unsigned r = next[hash(q, byte)];
    while (r != 0 && parent[r] != q) r = next[r];
    return r;
  }

  void make_child(unsigned q, unsigned byte, unsigned r) {
    unsigned h = hash(q, byte);
    unsigned t = next[h];
    next[h] = static_cast<uint16_t>(r);
    next[r] = static_cast<uint16_t>(t);
    prev[t] = static_cast<uint16_t>(r);  // prev[0] takes the write when the chain was empty
    prev[r] = static_cast<uint16_t>(h);
    parent[r] = static_cast<uint16_t>(q);
    ++child_count[q];
  }

  // Puts node `to` in the hash-chain place of node `from`.
  void take_chain_place(unsigned from, unsigned to) {
    unsigned before = prev[from];
    unsigned after = next[from];
    prev[to] = static_cast<uint16_t>(before);
    next[before] = static_cast<uint16_t>(to);
    next[to] = static_cast<uint16_t>(after);
    prev[after] = static_cast<uint16_t>(to);
  }

  unsigned current_pass(unsigned position) const {
    return position >= pos ? position - kWindowSize : position;
  }

  // Latest position of a branch node in the current pass; while pos is being entered
  // (or the leaf before it removed) the newest leaf is the one at pos - 1.
  unsigned latest_position(unsigned node) const {
    return latest[node] == kNewest ? pos - 1 : current_pass(latest[node]);
  }

  // Whether a branch node is an ancestor of the newest leaf.
  bool on_newest_path(unsigned node) const { return latest[node] == kNewest || latest[node] == newest_leaf; }

  // A branch node on the path of the string being entered: it is either also on the
  // newest leaf's path, and then the deepest such node so far, or its latest position
  // becomes pos. (The newest leaf's ancestors come first on any path from the root.)
  void pass(unsigned node) {
    if (on_newest_path(node)) {
      meeting_node = node;
    } else {
      latest[node] = static_cast<uint16_t>(pos);
    }
  }

  // After leaf pos went in: the nodes below the meeting point already hold pos; moves
  // the boundary of the kNewest part to the meeting point and makes pos the newest leaf.
  void settle_latest() {
    const unsigned previous = newest_leaf;
    const unsigned x = meeting_node;
    if (x == 0) {
      // The paths meet only at the roots: the old upper part is no longer newest.
      for (unsigned t = newest_boundary; t != 0 && t < kRootBase; t = parent[t]) {
        latest[t] = static_cast<uint16_t>(previous);
      }
      newest_boundary = 0;
    } else if (latest[x] == kNewest) {
      // They meet in the upper part: the stretch below x leaves it.
      for (unsigned t = newest_boundary; t != x && t != 0 && t < kRootBase; t = parent[t]) {
        latest[t] = static_cast<uint16_t>(previous);
      }
      newest_boundary = x;
    } else {
      // They meet in the lower part: from x up it joins the upper part.
      for (unsigned t = x; t < kRootBase && latest[t] == previous; t = parent[t]) latest[t] = kNewest;
      newest_boundary = x;
    }
    newest_leaf = pos;
  }

  void split(unsigned old_node) {
    unsigned node = free_node;
    free_node = next[node];
    child_count[node] = 0;
    take_chain_place(old_node, node);
    parent[node] = parent[old_node];
    depth[node] = static_cast<uint8_t>(match_len);
    // The new node is on the newest leaf's path exactly when the old node was (or was
    // that leaf); then it keeps the old node's mark, else it gets pos.
    latest[node] = old_node >= kWindowSize ? static_cast<uint16_t>(old_node) : latest[old_node];
    pass(node);
    make_child(node, text[match_pos + match_len], old_node);
    make_child(node, text[pos + match_len], pos);
  }

  // Enters the string at pos and leaves its longest match in match_len / match_pos.
  void insert() {
    find_and_enter();
    settle_latest();
  }

  void find_and_enter() {
    unsigned q = 0;
    unsigned r = 0;
    meeting_node = 0;
    if (match_len >= 4) {
      // The string at pos is the previous match moved on by one: start near its leaf.
      --match_len;
      r = (match_pos + 1) | kWindowSize;
      while ((q = parent[r]) == 0) r = next[r];  // follow replacements
      while (depth[q] >= match_len) {
        r = q;
        q = parent[q];
      }
      // The walk starts below q: q and its ancestors are on the new path too.
      for (unsigned t = q; t < kRootBase; t = parent[t]) {
        if (on_newest_path(t)) {
          meeting_node = t;
          break;
        }
        latest[t] = static_cast<uint16_t>(pos);
      }
    } else {
      q = text[pos] + kRootBase;
      r = child(q, text[pos + 1]);
      if (r == 0) {
        make_child(q, text[pos + 1], pos);
        match_len = 1;
        return;
      }
      match_len = 2;
    }
    for (;;) {
      unsigned node_depth;
      if (r >= kWindowSize) {  // in the walk a node this high is a leaf, never a root
        node_depth = kMaxMatch;
        match_pos = r;
      } else {
        node_depth = depth[r];
        match_pos = latest_position(r);
      }
      if (match_pos >= pos) match_pos -= kWindowSize;
      const uint8_t* a = &text[pos + match_len];
      const uint8_t* b = &text[match_pos + match_len];
      while (match_len < node_depth) {
        if (*a != *b) {
          split(r);
          return;
        }
        ++match_len;
        ++a;
        ++b;
      }
      if (match_len >= kMaxMatch) break;
      pass(r);
      q = r;
      r = child(q, *a);
      if (r == 0) {
        make_child(q, *a, pos);
        return;
      }
      ++match_len;
    }
    // A full-length match: the new leaf takes the old one's place; the old leaf keeps a
    // link to its replacement.
    take_chain_place(r, pos);
    parent[pos] = static_cast<uint16_t>(q);
    parent[r] = 0;
    next[r] = static_cast<uint16_t>(pos);
  }

  // Removes the leaf of pos, the string that has just left the window.
  void delete_leaf() {
    if (parent[pos] == 0) return;
    unsigned before = prev[pos];
    unsigned after = next[pos];
    next[before] = static_cast<uint16_t>(after);
    prev[after] = static_cast<uint16_t>(before);
    unsigned r = parent[pos];
    parent[pos] = 0;
    // child_count wraps at 256 children, but a count of 1 is never ambiguous: no node
    // has 257 children.
    if (r >= kRootBase || --child_count[r] > 1) return;

    // r is left with one child, which takes r's place. Latest positions are exact, so
    // nothing needs carrying up, and r's latest position lies below that child: the
    // leaf just removed was the oldest of all.
    unsigned t = latest_position(r);
    unsigned s = child(r, text[t + depth[r]]);
    before = prev[s];
    after = next[s];
    next[before] = static_cast<uint16_t>(after);
    prev[after] = static_cast<uint16_t>(before);
    take_chain_place(r, s);
    if (r == newest_boundary) newest_boundary = parent[r] < kRootBase ? parent[r] : 0;
    parent[s] = parent[r];
    parent[r] = 0;
    next[r] = free_node;
    free_node = static_cast<uint16_t>(r);
  }

  void advance() {
    --remaining;
    if (++pos == kLeafEnd) {
      std::memmove(&text[0], &text[kWindowSize], kLookAhead);
      remaining += read(&text[kLookAhead], kWindowSize);
      pos = kWindowSize;
    }
    delete_leaf();
    insert();
  }

  void cut_match() {
    if (match_len > remaining) match_len = remaining;
  }

  void send(unsigned code, unsigned distance_code) {
    block_encoder_output(*huffman, code, distance_code);
    if (items != nullptr) {
      items->push_back(EncoderItem{static_cast<uint16_t>(code), static_cast<uint16_t>(distance_code)});
    }
  }
};

template <typename T>
void allocate_or_stop(CodecBuffer<T>& buffer, std::size_t count) {
  buffer = codec_allocate<T>(count);
  if (!buffer) fatalStop("1401 - AM * Out of memory.");
}

}  // namespace

CompressResult lzss_compress(const uint8_t* content, uint32_t size, uint32_t byte_limit,
                             std::vector<EncoderItem>* items) {
  LzssEncoder e;
  e.input = content;
  e.input_left = size;
  e.items = items;
  allocate_or_stop(e.text, kTextSize);
  allocate_or_stop(e.depth, kNodeCount);
  allocate_or_stop(e.child_count, kNodeCount);
  allocate_or_stop(e.latest, kNodeCount);
  allocate_or_stop(e.parent, kLeafEnd);
  allocate_or_stop(e.prev, kLeafEnd);
  allocate_or_stop(e.next, kHashSize);

  // Empty tree: roots of depth 1, no leaves, the free list 1, 2, ... 2047.
  for (unsigned i = kRootBase; i < kNodeCount; ++i) e.depth[i] = 1;
  for (unsigned i = 1; i < kWindowSize - 1; ++i) e.next[i] = static_cast<uint16_t>(i + 1);
  e.next[kWindowSize - 1] = 0;
  e.free_node = 1;

  BlockEncoder huffman;
  e.huffman = &huffman;
  block_encoder_start(huffman, byte_limit);

  e.remaining = e.read(&e.text[kWindowSize], kLookAhead);
  e.pos = kWindowSize;
  e.match_len = 0;
  e.insert();
  e.cut_match();
  while (e.remaining > 0 && !huffman.out.too_large) {
    unsigned last_len = e.match_len;
    unsigned last_pos = e.match_pos;
    e.advance();
    e.cut_match();
    if (e.match_len > last_len || last_len < kMinMatch) {
      e.send(e.text[e.pos - 1], 0);
    } else {
      e.send(last_len + kLengthSymbolBase, (e.pos - last_pos - 2) & (kWindowSize - 1));
      while (--last_len > 0) e.advance();
      e.cut_match();
    }
  }
  block_encoder_end(huffman);

  CompressResult result;
  result.too_large = huffman.out.too_large;
  result.body = std::move(huffman.out.bytes);
  return result;
}

}  // namespace kelmor
