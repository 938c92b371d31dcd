#pragma once

#include <vector>

#include <glm/vec3.hpp>

// A curve over the times [BeginTime, EndTime].
template <class T>
class ISpline {
 public:
  virtual ~ISpline() = default;
  virtual float BeginTime() const = 0;
  virtual float EndTime() const = 0;
  virtual int IntervalCount() const = 0;
  virtual T Evaluate(float t) const = 0;
  // Replaces the list's content with samples every stepT; throws std::invalid_argument("stepT must > 0.") for
  // a step that is not positive.
  virtual void Evaluate(std::vector<T>& outputPoints, float stepT) const = 0;
  // Writes a description to the log.
  virtual void Dump() const = 0;
};

using ISpline1d = ISpline<float>;
using ISpline3d = ISpline<glm::vec3>;
