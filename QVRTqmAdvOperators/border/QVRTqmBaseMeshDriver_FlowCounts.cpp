/*
 * Adjusts the wanted numbers of gradient and iso flows for the extrapolation.
 * ExtrapolationFlowNumbers works directly on the two numbers in the drive state and applies its
 * steps in a fixed order: extra flows for two borders, balancing by flow length, growth for the
 * active support, then the minimum. Each step starts from the result of the one before, so
 * changing the order changes the numbers.
 */
#include "QVRTqmBaseMeshDriver.h"

#include "QVRTqmBandAroundLoop.h"
#include "QVRTqmBorderPrint.h"
#include "QVRTqmExtrapoleMeshSteps.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

constexpr double kFacesLimit = 40000.0;
constexpr double kStrongAnisotropy = 15.0;

void PrintNumbers(const char* label, int grd, int iso) {
  if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut()) *out << label << grd << " " << iso << "\n";
}

}  // namespace

bool QVRTqmBaseMeshDriver::HomogeneousFlows(double lenG, double lenI, int& grd, int& iso) {
  // The negated comparisons also reject NaN, which a plain test for zero or less would let
  // through.
  if (!(lenG > 0.0) || !(lenI > 0.0) || !std::isfinite(lenG) || !std::isfinite(lenI)) return false;
  const int m = std::max(grd, iso);
  if (lenG > lenI) {
    // Lengths 10 and 4 with m = 30 give 0.4 x 30 + 0.7 = 12.7, so 13 gradient flows against 30 iso
    // flows. Equal lengths take the other branch and give 30 and 31.
    grd = static_cast<int>(std::ceil(lenI / lenG * m + 0.7));
    iso = m;
  } else {
    grd = m;
    iso = static_cast<int>(std::ceil(lenG / lenI * m + 0.7));
  }
  return true;
}

bool QVRTqmBaseMeshDriver::ActiveSupportFlows(const QVRTqmDriveFlowRules& rules, double areaRatio, int& grd,
                                              int& iso) {
  if (!rules.civilEngineering || rules.behaviourLevel != 2) {
    // A ratio of 0.25 gives the factor 1.5: 30 becomes 45, and 25 becomes 37 by truncation.
    const double f = 2.0 * rules.ratio + 1.0;
    grd = static_cast<int>(grd * f);
    iso = static_cast<int>(iso * f);
    return false;
  }
  // Without a measurable area the numbers keep their scale.
  const double s = areaRatio > 0.0 && std::isfinite(areaRatio) ? std::sqrt(areaRatio) : 1.0;
  grd = static_cast<int>(std::ceil(grd * s));
  iso = static_cast<int>(std::ceil(iso * s));
  const bool over = static_cast<double>(grd) * iso > kFacesLimit;
  // Strong anisotropy alone reports the limit as reached but leaves the numbers as scaled.
  const bool reached = rules.anisotropy > kStrongAnisotropy || over;
  if (over && grd > 0) {
    // The same ratio of the two numbers at about 40000 faces.
    if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut())
      *out << " Cas anisotrope : On limite le nombre de faces : " << grd << " " << iso << "\n";
    // 300 and 1200 have q = 4, which gives 200 / 2 = 100 and then 400, so 40000 faces. Rounding
    // can put other pairs slightly above or below that.
    const double q = static_cast<double>(iso) / grd;
    grd = static_cast<int>(200.0 / std::sqrt(q) + 0.5);
    iso = static_cast<int>(grd * q + 0.5);
  }
  return reached;
}

int QVRTqmBaseMeshDriver::ExtrapolationFlowNumbers(double lenG, double lenI) {
  const QVRTqmDriveFlowRules& rules = m_rules.flows;
  // These are references into the state, so the two flows added below remain even when the
  // balancing fails and 1 is returned.
  int& grd = m_state._NumberOfFlows_Grd;
  int& iso = m_state._NumberOfFlows_Iso;
  double area = 0.0;
  int borders = 0;
  QVRTqmAreaAndBorderCount(m_state.factory, m_state.conversionPolygon, area, borders);
  if (borders == 2) {
    QVRTqmExtrapoleSteps::Say(" Passage a 8x8 faces ");
    grd += 2;
    iso += 2;
  }
  const bool balanced = rules.homogeneFaces == 1 ? HomogeneousFlows(lenG, lenI, grd, iso)
                                                 : RebalanceFlows(lenG, lenI, grd, iso);
  if (!balanced) return 1;
  if (rules.activeSupport) {
    PrintNumbers(" _NumberOfFlows_Grd/_NumberOfFlows_Iso avant le ActiveSupport: ", grd, iso);
    double inputArea = 0.0;
    int inputBorders = 0;
    // The input area is measured only under the condition in which ActiveSupportFlows reads the
    // ratio.
    if (rules.civilEngineering && rules.behaviourLevel == 2)
      QVRTqmAreaAndBorderCount(m_state.factory, m_state.inputPolygon, inputArea, inputBorders);
    const double areaRatio = inputArea > 0.0 ? area / inputArea : 0.0;
    if (ActiveSupportFlows(rules, areaRatio, grd, iso)) m_state.numberOfFacesReached = true;
    PrintNumbers(" _NumberOfFlows_Grd/_NumberOfFlows_Iso apres le ActiveSupport: ", grd, iso);
  }
  if (rules.minimumSet) {
    const char* label = " _DOF_Segmentation : _NumberOfFlows_Grd/_NumberOfFlows_Iso dans MorvaneShape : ";
    QVRTqmBorderAlwaysOut() << label << grd << " " << iso << "\n";
    // The minimum comes after the faces limit and so takes precedence over it.
    grd = std::max(grd, rules.minimum);
    iso = std::max(iso, rules.minimum);
    QVRTqmBorderAlwaysOut() << label << grd << " " << iso << "\n";
  }
  return 0;
}

// Debug count of the flow points whose nearest input vertex is off the input's largest border.
void QVRTqmBaseMeshDriver::PrintFlowsOffBorder(QVRPWXOutput& out, const std::vector<QVRMathPoint>& G,
                                               const std::vector<QVRMathPoint>& I) const {
  QVRFyrPolygon* input = m_state.inputPolygon;
  QVRRawCollint border;
  if (!input || ComputeLargestBorder_(m_state.factory, input, border) != 0) return;
  const std::unordered_set<int> onBorder(border.Vector().begin(), border.Vector().end());
  const char* labels[2] = {" nbptsOnMesh1 = ", " nbptsOnMesh2 = "};
  const std::vector<QVRMathPoint>* flows[2] = {&G, &I};
  for (int f = 0; f < 2; ++f) {
    int off = 0;
    for (const QVRMathPoint& p : *flows[f]) {
      int vertex = -1;
      // Points for which no nearest vertex is found are left out of the count.
      if (NearestVertexOfLocatedCell_(input, p, vertex) == 0 && !onBorder.count(vertex)) ++off;
    }
    out << labels[f] << off << "\n";
  }
}
