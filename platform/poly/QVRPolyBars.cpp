/*
 * Stores the bars in a vector, where bar b sits at index b - 1.
 */
#include "QVRPolyBars.h"

int QVRPolyBars::AddBar(int i, int j) {
  m_bars.emplace_back(i, j);
  return GetNbBars();
}

int QVRPolyBars::GetBar(int b, int& v1, int& v2) const {
  if (b < 1 || b > GetNbBars()) return -1;
  v1 = m_bars[b - 1].first;
  v2 = m_bars[b - 1].second;
  return 0;
}
