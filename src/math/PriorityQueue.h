#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

// A binary-heap priority queue of fixed capacity. The element that compares lowest is on top: by the comparer
// when one is given, else by T's own ordering (operator<), smallest first for type 0 and largest first for
// any other type. Pushing beyond the capacity, and popping or peeking an empty queue, throw.
template <class T>
class PriorityQueue {
 public:
  // Negative, zero or positive as x sorts before, level with or after y.
  using Comparer = std::function<int(const T& x, const T& y)>;

  PriorityQueue(int maxSize, Comparer comparer)
      : _comparer(std::move(comparer)), _maxSize(Capacity(maxSize)) {
    _heap.reserve(static_cast<std::size_t>(_maxSize));
  }
  PriorityQueue(int maxSize, int type) : _type(type), _maxSize(Capacity(maxSize)) {
    _heap.reserve(static_cast<std::size_t>(_maxSize));
  }

  int Compare(const T& x, const T& y) const {
    if (_comparer) return _comparer(x, y);
    return _type != 0 ? Natural(y, x) : Natural(x, y);
  }

  void Push(T x) {
    if (_count >= _maxSize) throw std::length_error("PriorityQueue.Push: the queue is full");
    _heap.push_back(std::move(x));
    ++_count;
    _sz = _count;
    // Equal elements do not pass each other on the way up.
    int i = _count - 1;
    T item = std::move(_heap[i]);
    while (i > 0) {
      const int p = (i - 1) / 2;
      if (Compare(_heap[p], item) <= 0) break;
      _heap[i] = std::move(_heap[p]);
      i = p;
    }
    _heap[i] = std::move(item);
  }

  T Pop() {
    if (_count == 0) throw std::out_of_range("PriorityQueue.Pop: the queue is empty");
    T top = std::move(_heap[0]);
    --_count;
    _sz = _count;
    T last = std::move(_heap.back());
    _heap.pop_back();
    if (_count > 0) {
      int i = 0;
      for (int c = 1; c < _count; c = 2 * i + 1) {
        if (c + 1 < _count && Compare(_heap[c + 1], _heap[c]) < 0) ++c;
        if (Compare(_heap[c], last) >= 0) break;
        _heap[i] = std::move(_heap[c]);
        i = c;
      }
      _heap[i] = std::move(last);
    }
    return top;
  }

  const T& Peek() const {
    if (_count == 0) throw std::out_of_range("PriorityQueue.Peek: the queue is empty");
    return _heap[0];
  }

  int Count() const { return _count; }

  bool Contains(const T& x) const {
    for (const T& element : _heap)
      if (element == x) return true;
    return false;
  }

  void Clear() {
    while (_count > 0) Pop();
  }

  // The elements in priority order; the queue is left exactly as it was.
  std::vector<T> ToArray() const {
    PriorityQueue copy(*this);
    std::vector<T> sorted;
    sorted.reserve(static_cast<std::size_t>(_count));
    while (copy._count > 0) sorted.push_back(copy.Pop());
    return sorted;
  }

  // Enumeration in priority order, over a snapshot taken when it begins: stopping early or changing the queue
  // meanwhile affects neither the queue nor the enumeration.
  class Iterator {
   public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = const T&;
    using pointer = const T*;
    using iterator_category = std::input_iterator_tag;

    Iterator() = default;
    const T& operator*() const { return (*_items)[_index]; }
    const T* operator->() const { return &(*_items)[_index]; }
    Iterator& operator++() {
      ++_index;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++_index;
      return before;
    }
    bool operator==(const Iterator& other) const { return Remaining() == other.Remaining(); }

   private:
    friend class PriorityQueue;
    Iterator(std::shared_ptr<const std::vector<T>> items, std::size_t index)
        : _items(std::move(items)), _index(index) {}
    std::size_t Remaining() const { return _items ? _items->size() - _index : 0; }

    std::shared_ptr<const std::vector<T>> _items;
    std::size_t _index = 0;
  };

  Iterator begin() const { return Iterator(std::make_shared<const std::vector<T>>(ToArray()), 0); }
  Iterator end() const { return Iterator(); }

 private:
  static int Capacity(int maxSize) {
    if (maxSize < 0) throw std::invalid_argument("PriorityQueue: negative capacity");
    return maxSize;
  }
  static int Natural(const T& x, const T& y) {
    if (x < y) return -1;
    if (y < x) return 1;
    return 0;
  }

  Comparer _comparer;
  int _type = 0;
  int _maxSize = 0;
  std::vector<T> _heap;  // slot k has children 2k + 1 and 2k + 2
  int _sz = 0;
  int _count = 0;
};
