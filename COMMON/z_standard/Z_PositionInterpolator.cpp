/*
 * Spreads a displacement over a duration, after an optional delay, through two channels loaded
 * with the same values. StepA drives both: when it hands out a partial piece it writes its
 * remainder, time and delay into B, and when it finishes it clears B too. StepB advances B alone,
 * so its progress lasts only until the next such StepA.
 */
#include "z_standard/Z_PositionInterpolator.h"

#include "z_standard/Z_Timer.h"

static_assert(sizeof(PositionInterpolator) == 48, "PositionInterpolator layout");

void PositionInterpolator::Reset() {
  m_RemainingA.Set(0.0f, 0.0f, 0.0f);
  m_RemainingB.Set(0.0f, 0.0f, 0.0f);
  m_TimeLeftA = m_TimeLeftB = 0;
  m_DelayA = m_DelayB = 0;
  m_StampA = m_StampB = 0;
}

void PositionInterpolator::Set(const Z_Vector& displacement, uint32_t stamp, uint32_t duration,
                               uint32_t delay) {
  m_RemainingA = m_RemainingB = displacement;
  m_TimeLeftA = m_TimeLeftB = duration;
  m_DelayA = m_DelayB = delay;
  m_StampA = m_StampB = stamp;
}

uint32_t PositionInterpolator::StepA(Z_Vector& piece, uint32_t now) {
  piece.Set(0.0f, 0.0f, 0.0f);
  if (m_TimeLeftA == 0) return 0;
  const uint32_t elapsed = Z_TickDiff(m_StampA, now);
  m_StampA = m_StampB = now;
  if (m_DelayA != 0) {
    if (m_DelayA >= elapsed) {
      m_DelayA -= elapsed;
      m_DelayB = m_DelayA;
      return elapsed;
    }
    m_DelayA = 0;  // the whole elapsed time counts
  }
  // Equal times fall through: the factor is 1, the whole remainder goes out and now is returned;
  // the next call returns 0.
  if (m_TimeLeftA < elapsed) {
    piece = m_RemainingA;
    Reset();
    return 0;
  }
  // The fraction is of the time left, which keeps the speed constant: 25 of 100 ms gives 1/4, then
  // 25 of 75 gives 1/3 of the remaining 3/4, again 1/4.
  const float f = static_cast<float>(elapsed) / static_cast<float>(m_TimeLeftA);
  piece = m_RemainingA * f;
  m_RemainingA -= piece;
  m_TimeLeftA -= elapsed;
  m_TimeLeftB = m_TimeLeftA;
  m_DelayB = m_DelayA;
  m_RemainingB = m_RemainingA;
  return now;
}

void PositionInterpolator::StepB(Z_Vector& piece, uint32_t now) {
  piece.Set(0.0f, 0.0f, 0.0f);
  if (m_TimeLeftB == 0) return;
  const uint32_t elapsed = Z_TickDiff(m_StampB, now);
  m_StampB = now;
  if (m_DelayB != 0) {
    if (m_DelayB >= elapsed) {
      m_DelayB -= elapsed;
      return;
    }
    m_DelayB = 0;
  }
  if (m_TimeLeftB < elapsed) {
    piece = m_RemainingB;
    m_RemainingB.Set(0.0f, 0.0f, 0.0f);
    m_TimeLeftB = 0;
    m_DelayB = 0;
    m_StampB = 0;
    return;
  }
  const float f = static_cast<float>(elapsed) / static_cast<float>(m_TimeLeftB);
  piece = m_RemainingB * f;
  m_RemainingB -= piece;
  m_TimeLeftB -= elapsed;
}
