#include "formats/huffman.hpp"

#include <algorithm>
#include <queue>

namespace dh::forge {
namespace {

// Plain Huffman lengths; the tree is built with a heap of (weight, node).
std::vector<int> huffmanLengths(const std::vector<uint64_t>& weights) {
  const size_t n = weights.size();
  std::vector<int> lengths(n, 0);
  std::vector<int> parent;
  using Item = std::pair<uint64_t, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
  for (size_t i = 0; i < n; ++i) {
    if (weights[i] > 0) {
      heap.push({weights[i], static_cast<int>(parent.size())});
      parent.push_back(-1);
    }
  }
  if (parent.empty()) return lengths;
  std::vector<int> leafOf;
  for (size_t i = 0; i < n; ++i)
    if (weights[i] > 0) leafOf.push_back(static_cast<int>(i));
  if (leafOf.size() == 1) {
    lengths[leafOf[0]] = 1;
    return lengths;
  }
  while (heap.size() > 1) {
    Item a = heap.top();
    heap.pop();
    Item b = heap.top();
    heap.pop();
    int node = static_cast<int>(parent.size());
    parent.push_back(-1);
    parent[a.second] = node;
    parent[b.second] = node;
    heap.push({a.first + b.first, node});
  }
  // Depth of each node: parents are always created after their children, so walk backwards.
  std::vector<int> depth(parent.size(), 0);
  for (int i = static_cast<int>(parent.size()) - 1; i >= 0; --i)
    if (parent[i] >= 0) depth[i] = depth[parent[i]] + 1;
  for (size_t k = 0; k < leafOf.size(); ++k) lengths[leafOf[k]] = depth[k];
  return lengths;
}

}  // namespace

std::vector<int> BuildCodeLengths(const std::vector<uint32_t>& counts, int maxLength) {
  std::vector<uint64_t> weights(counts.begin(), counts.end());
  for (;;) {
    std::vector<int> lengths = huffmanLengths(weights);
    if (*std::max_element(lengths.begin(), lengths.end()) <= maxLength) return lengths;
    // Too deep: flatten the distribution (keeping every used symbol used) and build again.
    // Each round halves the spread between rare and common symbols, so this ends quickly.
    for (auto& w : weights)
      if (w > 0) w = (w >> 1) | 1;
  }
}

std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
  int maxLen = 0;
  for (int l : lengths) maxLen = std::max(maxLen, l);
  std::vector<uint32_t> count(static_cast<size_t>(maxLen) + 2, 0);
  for (int l : lengths)
    if (l > 0) ++count[l];
  std::vector<uint32_t> next(static_cast<size_t>(maxLen) + 2, 0);
  uint32_t code = 0;
  for (int b = 2; b <= maxLen + 1; ++b) {
    code = (code + count[b - 1]) << 1;
    next[b] = code;
  }
  std::vector<uint32_t> codes(lengths.size(), 0);
  for (size_t i = 0; i < lengths.size(); ++i)
    if (lengths[i] > 0) codes[i] = next[lengths[i]]++;
  return codes;
}

}  // namespace dh::forge
