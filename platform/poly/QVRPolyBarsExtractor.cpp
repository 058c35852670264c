#include "QVRPolyBarsExtractor.h"

#include <algorithm>
#include <unordered_set>

#include "QVRIPolyMesh.h"
#include "QVRPolyBars.h"
#include "QVRResult.h"

long QVRPolyBarsExtractor::Run(QVRIPolyMesh* mesh, QVRPolyBars& bars) const {
  bars.RemoveAll();
  if (!mesh) return QVR_E_POINTER;
  std::unordered_set<long long> met;
  met.reserve(static_cast<size_t>(mesh->GetNbTriangles()) * 2);
  int c[3];
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    if (!mesh->GetTriangle(t, c)) continue;
    for (int s = 0; s < 3; ++s) {
      int a = std::min(c[s], c[(s + 1) % 3]), b = std::max(c[s], c[(s + 1) % 3]);
      if (a == b) continue;
      if (met.insert((static_cast<long long>(a) << 32) | static_cast<unsigned int>(b)).second) bars.AddBar(a, b);
    }
  }
  return QVR_S_OK;
}
