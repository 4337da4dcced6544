/*
 * Adds samples to the float and integer running averages, which are a plain mean until the window
 * fills and smooth after that, and rounds sizes up to powers of two.
 */
#include "z_standard/Z_RunningAverage.h"

static_assert(sizeof(Z_RunningAverage) == 16, "Z_RunningAverage layout");
static_assert(sizeof(Z_RunningAverageInt) == 16, "Z_RunningAverageInt layout");

void Z_RunningAverage::Add(float x) {
  ++m_Count;
  if (m_Count == 0 || m_Window == 0) {
    m_Average = x;
    m_Sum = x;
  } else if (m_Count <= m_Window) {
    m_Sum = x + m_Sum;
    m_Average = static_cast<float>(static_cast<double>(m_Sum) / m_Count);
  } else {
    // With window 4, sum 40 and average 10, a sample of 18 gives sum 48 and average 12.
    m_Sum = static_cast<float>((static_cast<double>(x) + m_Sum) - m_Average);
    m_Average = static_cast<float>(static_cast<double>(m_Sum) / m_Window);
  }
}

void Z_RunningAverageInt::Add(uint32_t x) {
  ++m_Count;
  if (m_Count == 0 || m_Window == 0) {
    m_Average = x;
    m_Sum = x;
  } else if (m_Count < m_Window) {
    m_Sum += x;
    m_Average = m_Sum / m_Count;
  } else {
    m_Sum += x - m_Average;
    m_Average = m_Sum / m_Window;
  }
}

uint32_t Z_NextPowerOfTwo(uint32_t n) {
  if (n > 0x80000000u) return 0;
  uint32_t v = 1;
  while (v < n) v <<= 1;
  return v;
}
