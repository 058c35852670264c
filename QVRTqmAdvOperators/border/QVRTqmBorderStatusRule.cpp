/*
 * Rewrites the border statuses in place and reports which case of the rule applied, working from
 * one count of classified borders.
 */
#include "QVRTqmBorderStatusRule.h"

#include <algorithm>

namespace {

bool Classified(int status) { return status >= 1 && status <= 3; }

}  // namespace

QVRTqmBorderStatusCase QVRTqmDecideBorderStatuses(std::vector<int>& statuses, int largest, int active,
                                                  bool& circularMode) {
  const int n = static_cast<int>(statuses.size());
  int classified = static_cast<int>(std::count_if(statuses.begin(), statuses.end(), Classified));
  if (classified == n && active == n) {
    std::fill(statuses.begin(), statuses.end(), 2);
    circularMode = true;
    return QVRTqmBorderStatusCase_AllKept;
  }
  if (classified != 2 || active == 1) {
    for (int k = 0; k < n; ++k) {
      int& s = statuses[k];
      if (k == largest) {
        if (s != 2 && s != 4) s = 3;
      } else if (s != 4) {
        // With statuses {1, 0, 2, 3}, largest = 0 and active = 3, the count goes from 3 to 1, as
        // the unclassified border was never in it; circular mode goes off.
        if (Classified(s)) --classified;
        s = 4;
      }
    }
    if (classified == 1) circularMode = false;
    return QVRTqmBorderStatusCase_LargestKept;
  }
  for (int& s : statuses)
    if (s != 4) s = 2;
  circularMode = true;
  return QVRTqmBorderStatusCase_TwoKept;
}
