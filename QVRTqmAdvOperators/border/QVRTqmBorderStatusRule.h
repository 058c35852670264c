#pragma once

#include "QVRTqmExport.h"

#include <vector>

#include "QVRRawColl.h"

class QVRTqmBorderAnalysis;

/// Which borders of a polygon stay open before its conversion, from the statuses of the border
/// analysis (0 unclassified, 1 to 4 the first result flag set). The cases of the rule:
enum QVRTqmBorderStatusCase : int {
  /// Every border classified (1 to 3) and active: all become 2 (kept), circular mode on.
  QVRTqmBorderStatusCase_AllKept = 1,
  /// Otherwise, unless exactly two are classified among several active borders: the largest
  /// becomes 3 (kept) unless it is 2 or 4, every other becomes 4 (closed); circular mode off when
  /// one classified border remains.
  QVRTqmBorderStatusCase_LargestKept = 2,
  /// Two classified borders among several active ones: every border but those of status 4
  /// becomes 2, circular mode on.
  QVRTqmBorderStatusCase_TwoKept = 3
};

/// Applies the rule to the statuses (one per border, `largest` the 0-based index of the largest
/// border, `active` the number of active borders); circular mode is set or cleared as the case
/// says and left alone otherwise. A border closed by the rule leaves the count of classified
/// borders only when it was counted in it. Returns the case.
QVRTQM_API QVRTqmBorderStatusCase QVRTqmDecideBorderStatuses(std::vector<int>& statuses, int largest, int active,
                                                           bool& circularMode);

/// Status of one border loop by the analyser: the first of its four result flags that is set (1 to
/// 4), or 0 when the analysis fails or sets none. Defined with the conversion's border repair.
int QVRTqmBorderStatusOf(QVRTqmBorderAnalysis& analyser, const QVRRawCollint& loop);
