/*
 * Checks nearest-point queries on lines and segments, and a priority queue of fixed capacity. The
 * geometry cases run through the 3D and the 2D overloads with the same numbers, so the two must
 * agree. The queue is tested for its order, against a plain vector as reference model, for reads
 * that must not disturb it, and at its limits when full or empty.
 */
#include <algorithm>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "math/GeometryUtil.h"
#include "math/PriorityQueue.h"

namespace {

using Vorlan::GeometryUtil;

TEST(GeometryUtil, NearestTimesOnLinesAndSegments) {
  // Times are fractions of the vector, not distances. For the point at x = 4 the line time is (4 -
  // 1) / 2 = 1.5, which the segment form clamps to 1.
  const glm::vec3 begin(1.f, 0.f, 0.f), vector(2.f, 0.f, 0.f);
  struct Case {
    glm::vec3 point;
    float line, segment;
  };
  const Case cases[] = {
      {glm::vec3(2.f, 5.f, -1.f), 0.5f, 0.5f},
      {glm::vec3(4.f, 1.f, 0.f), 1.5f, 1.f},    // beyond the end
      {glm::vec3(0.f, -2.f, 0.f), -0.5f, 0.f},  // before the begin
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GeometryUtil::GetNearestTimeInLine(begin, vector, c.point), c.line);
    EXPECT_EQ(GeometryUtil::GetNearestTimeInLineSegment(begin, vector, c.point), c.segment);
    EXPECT_EQ(GeometryUtil::GetNearestInLineSegment(begin, vector, c.point), begin + vector * c.segment);
    // The 2D forms agree on the plane z = 0.
    const glm::vec2 b2(begin), v2(vector), p2(c.point);
    EXPECT_EQ(GeometryUtil::GetNearestTimeInLine(b2, v2, p2), c.line);
    EXPECT_EQ(GeometryUtil::GetNearestTimeInLineSegment(b2, v2, p2), c.segment);
    EXPECT_EQ(GeometryUtil::GetNearestInLineSegment(b2, v2, p2), b2 + v2 * c.segment);
  }
  // The vector has length 5, yet its own end lies at time 1: the dot product 25 is divided by the
  // squared length 25.
  EXPECT_EQ(GeometryUtil::GetNearestTimeInLine(glm::vec2(0.f), glm::vec2(3.f, 4.f), glm::vec2(3.f, 4.f)),
            1.f);
  // A segment of zero length is its begin point.
  EXPECT_EQ(GeometryUtil::GetNearestInLineSegment(begin, glm::vec3(0.f), glm::vec3(5.f)), begin);
  // A zero vector has a squared length of 0. The result must be time 0 and not the NaN of 0 / 0.
  EXPECT_EQ(GeometryUtil::GetNearestTimeInLine(glm::vec2(1.f), glm::vec2(0.f), glm::vec2(5.f)), 0.f);
}

// Empties the queue it is given, so contents have to be checked before this call.
std::vector<int> PopAll(PriorityQueue<int>& queue) {
  std::vector<int> popped;
  while (queue.Count() > 0) popped.push_back(queue.Pop());
  return popped;
}

TEST(PriorityQueue, OrdersByTypeOrComparer) {
  // The second argument picks the order: 0 pops the smallest first, 1 the largest.
  PriorityQueue<int> ascending(8, 0);
  PriorityQueue<int> descending(8, 1);
  // A negative result from the comparer puts x ahead of y. The distances from 10 are 2 for 12, 5
  // for 5, 7 for 3 and 9 for 1, which is the expected pop order.
  PriorityQueue<int> byDistanceFromTen(
      8, [](const int& x, const int& y) { return std::abs(x - 10) - std::abs(y - 10); });
  for (int value : {5, 1, 3}) {
    ascending.Push(value);
    descending.Push(value);
    byDistanceFromTen.Push(value);
  }
  byDistanceFromTen.Push(12);
  EXPECT_EQ(ascending.Peek(), 1);
  EXPECT_EQ(PopAll(ascending), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(PopAll(descending), (std::vector<int>{5, 3, 1}));
  EXPECT_EQ(PopAll(byDistanceFromTen), (std::vector<int>{12, 5, 3, 1}));
}

TEST(PriorityQueue, HeapKeepsOrderAcrossManyMixedOperations) {
  // The fixed seed makes a failure repeatable with the same standard library.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> value(-50, 50);
  PriorityQueue<int> queue(200, 0);
  std::vector<int> reference;
  for (int round = 0; round < 400; ++round) {
    // About two rounds in three push. An empty reference forces a push and a full one forces a
    // pop, so neither queue limit is hit here.
    if (reference.size() < 200 && (reference.empty() || random() % 3 != 0)) {
      const int v = value(random);
      queue.Push(v);
      reference.push_back(v);
    } else {
      const auto smallest = std::min_element(reference.begin(), reference.end());
      ASSERT_EQ(queue.Pop(), *smallest);
      // At least 200 of the 400 rounds push, from just 101 possible values, so duplicates do
      // occur. Equal ints are interchangeable, so erasing the first smallest one keeps the model
      // in step.
      reference.erase(smallest);
    }
    ASSERT_EQ(queue.Count(), static_cast<int>(reference.size()));
  }
  std::sort(reference.begin(), reference.end());
  EXPECT_EQ(PopAll(queue), reference);
}

TEST(PriorityQueue, ToArrayAndEnumerationLeaveTheQueueIntact) {
  PriorityQueue<std::string> queue(6, 0);
  for (const char* word : {"pear", "apple", "fig", "kiwi", "banana"}) queue.Push(word);
  const std::vector<std::string> sorted = {"apple", "banana", "fig", "kiwi", "pear"};

  // The array comes out sorted, not in the internal heap layout.
  EXPECT_EQ(queue.ToArray(), sorted);
  std::vector<std::string> enumerated;
  for (const auto& word : queue) enumerated.push_back(word);
  EXPECT_EQ(enumerated, sorted);
  // Leaving the loop early must not lose elements: the count afterwards is still 5.
  for (const auto& word : queue) {
    if (word == "banana") break;
  }
  EXPECT_EQ(queue.Count(), 5);
  EXPECT_TRUE(queue.Contains("pear"));  // a leaf, not the top
  EXPECT_FALSE(queue.Contains("plum"));

  std::vector<std::string> popped;
  while (queue.Count() > 0) popped.push_back(queue.Pop());
  EXPECT_EQ(popped, sorted);
}

TEST(PriorityQueue, CapacityAndEmptyQueueErrors) {
  PriorityQueue<int> queue(2, 0);
  queue.Push(1);
  queue.Push(2);
  // The capacity is a hard limit; the queue does not grow.
  EXPECT_THROW(queue.Push(3), std::length_error);
  queue.Clear();
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_TRUE(queue.ToArray().empty());
  EXPECT_THROW(queue.Pop(), std::out_of_range);
  EXPECT_THROW(queue.Peek(), std::out_of_range);
  // After Clear and the two failed reads the queue must still accept and return values.
  queue.Push(4);
  EXPECT_EQ(queue.Pop(), 4);
}

}  // namespace
