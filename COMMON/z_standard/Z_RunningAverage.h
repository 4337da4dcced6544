#pragma once
// Running averages over a window of samples (camera smoothing, frame and
// network measurements). Once the window is full each new sample replaces
// one average-sized share of the sum: an exponential smoothing with weight
// 1 / window.

#include <cstdint>

class Z_RunningAverage {
 public:
  uint32_t m_Window;  // samples averaged over; 0: the average is the last sample
  uint32_t m_Count;   // samples added since the last Clear
  float m_Average;
  float m_Sum;

  Z_RunningAverage() { Clear(); }
  explicit Z_RunningAverage(uint32_t window) {
    Clear();
    m_Window = window;
  }
  // All four fields 0 (the window too).
  void Clear() {
    m_Window = 0;
    m_Count = 0;
    m_Average = 0.0f;
    m_Sum = 0.0f;
  }
  void Add(float x);
  float GetAverage() const { return m_Average; }
};

// The same in unsigned 32-bit arithmetic. It switches to the smoothing step
// at the window-th sample, one sample earlier than the float form.
class Z_RunningAverageInt {
 public:
  uint32_t m_Window;
  uint32_t m_Count;
  uint32_t m_Average;
  uint32_t m_Sum;

  Z_RunningAverageInt() { Clear(); }
  explicit Z_RunningAverageInt(uint32_t window) {
    Clear();
    m_Window = window;
  }
  void Clear() {
    m_Window = 0;
    m_Count = 0;
    m_Average = 0;
    m_Sum = 0;
  }
  void Add(uint32_t x);
  uint32_t GetAverage() const { return m_Average; }
};

// The smallest power of two >= n, at least 1. Sizes above 2^31 have no such
// 32-bit value and give 0.
uint32_t Z_NextPowerOfTwo(uint32_t n);
