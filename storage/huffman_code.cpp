// Code building for the block encoder: heap, depth limit, canonical codes.
#include "storage/huffman_code.h"

namespace kelmor {
namespace {

constexpr unsigned kMaxSymbols = 509;
constexpr unsigned kMaxNodes = 2 * kMaxSymbols - 1;

struct CodeBuilder {
  unsigned symbol_count = 0;
  uint32_t weight[kMaxNodes] = {};  // leaves 0..n-1, then internal nodes n, n+1, ...
  uint16_t left[kMaxNodes] = {};
  uint16_t right[kMaxNodes] = {};
  uint16_t heap[kMaxSymbols + 1] = {};  // 1-based
  unsigned heap_size = 0;
  uint16_t leaf_order[kMaxSymbols] = {};  // leaves in the order they left the heap
  unsigned leaves_seen = 0;
  unsigned depth_count[kLongestCode + 1] = {};

  void move_down(unsigned i) {
    uint16_t node = heap[i];
    for (unsigned child = 2 * i; child <= heap_size; child = 2 * i) {
      // The smaller child; the left one on a tie.
      if (child < heap_size && weight[heap[child]] > weight[heap[child + 1]]) ++child;
      if (weight[node] <= weight[heap[child]]) break;
      heap[i] = heap[child];
      i = child;
    }
    heap[i] = node;
  }

  void note_removed(uint16_t node) {
    if (node < symbol_count) leaf_order[leaves_seen++] = node;
  }

  // Depths of 16 or more all count as 16; the squeeze below makes the code fit.
  void count_depths(uint16_t root) {
    struct Item {
      uint16_t node;
      unsigned depth;
    };
    Item stack[kMaxNodes];
    unsigned top = 0;
    stack[top++] = {root, 0};
    while (top > 0) {
      Item item = stack[--top];
      if (item.node < symbol_count) {
        ++depth_count[item.depth < kLongestCode ? item.depth : kLongestCode];
      } else {
        stack[top++] = {left[item.node], item.depth + 1};
        stack[top++] = {right[item.node], item.depth + 1};
      }
    }
  }

  void squeeze_depths() {
    uint32_t total = 0;
    for (unsigned i = 1; i <= kLongestCode; ++i) total += depth_count[i] << (kLongestCode - i);
    // Each pass removes one leaf from level 16 and splits a shallower leaf into two
    // one level down: the number of leaves stays, the Kraft sum drops by one unit.
    while (total != (1u << kLongestCode)) {
      --depth_count[kLongestCode];
      for (unsigned d = kLongestCode - 1; d > 0; --d) {
        if (depth_count[d] != 0) {
          --depth_count[d];
          depth_count[d + 1] += 2;
          break;
        }
      }
      --total;
    }
  }
};

}  // namespace

void make_canonical_codes(unsigned symbol_count, const uint8_t* lengths, uint16_t* codes) {
  unsigned count[kLongestCode + 1] = {};
  for (unsigned i = 0; i < symbol_count; ++i) ++count[lengths[i]];
  uint32_t start[kLongestCode + 2] = {};
  start[1] = 0;
  for (unsigned i = 1; i <= kLongestCode; ++i) start[i + 1] = (start[i] + count[i]) << 1;
  for (unsigned i = 0; i < symbol_count; ++i) {
    codes[i] = lengths[i] == 0 ? 0 : static_cast<uint16_t>(start[lengths[i]]++);
  }
}

CodeShape build_code(unsigned symbol_count, const uint16_t* frequencies, uint8_t* lengths,
                     uint16_t* codes) {
  CodeBuilder b;
  b.symbol_count = symbol_count;
  for (unsigned i = 0; i < symbol_count; ++i) {
    lengths[i] = 0;
    codes[i] = 0;
    b.weight[i] = frequencies[i];
    if (frequencies[i] != 0) b.heap[++b.heap_size] = static_cast<uint16_t>(i);
  }
  if (b.heap_size < 2) {
    return CodeShape{b.heap_size == 1 ? b.heap[1] : 0};
  }
  for (unsigned i = b.heap_size / 2; i >= 1; --i) b.move_down(i);

  unsigned next_node = symbol_count;
  uint16_t root = 0;
  do {
    uint16_t first = b.heap[1];
    b.note_removed(first);
    b.heap[1] = b.heap[b.heap_size--];
    b.move_down(1);
    uint16_t second = b.heap[1];
    b.note_removed(second);
    root = static_cast<uint16_t>(next_node++);
    b.weight[root] = b.weight[first] + b.weight[second];
    b.left[root] = first;
    b.right[root] = second;
    b.heap[1] = root;  // takes the place of the second one removed
    b.move_down(1);
  } while (b.heap_size > 1);

  b.count_depths(root);
  b.squeeze_depths();
  unsigned k = 0;
  for (unsigned len = kLongestCode; len >= 1; --len) {
    for (unsigned c = 0; c < b.depth_count[len]; ++c) lengths[b.leaf_order[k++]] = static_cast<uint8_t>(len);
  }
  make_canonical_codes(symbol_count, lengths, codes);
  return CodeShape{-1};
}

}  // namespace kelmor
