// Critical points, automatic constraint values and the opening of closed surfaces.

#include "QVRTqmHarmonicField.h"

#include "QVRTqmCotangentField.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRPWXDebug.h"

#include <cmath>
#include <mutex>
#include <new>

namespace {

// The switch is read once per process, even with several threads; changing it later has no effect.
bool ShowCriticalPointsSwitch() {
  static std::once_flag once;
  static bool set = false;
  std::call_once(once, [] { set = QVRTqmSwitchIsSet(QVRTqmSwitchNames::kShowCriticalPoints); });
  return set;
}

}  // namespace

// Borders are taken from m_initialLoops, so the rim of a hole closed since then still counts as
// border. Only maxima and minima go through the ring filter; saddles stay as found.
void QVRTqmHarmonicField::ComputeExtrema(QVRRawCollint& maxima, QVRRawCollint& minima, QVRRawCollint& saddles) {
  const std::unordered_set<int> border = QVRTqmCotangentField::VertexSet(m_initialLoops);
  m_field->ComputeExtrema(m_field->GetValues(), border, maxima, minima, saddles);
  RemoveExtremaWithBoundaryRing(maxima);
  RemoveExtremaWithBoundaryRing(minima);
}

void QVRTqmHarmonicField::RemoveExtremaWithBoundaryRing(QVRRawCollint& extrema) {
  m_field->RemoveExtremaWithBoundaryRing(extrema, QVRTqmCotangentField::VertexSet(m_initialLoops), m_constrainedSet);
}

// Constraints with a given value are held, an opening solve spreads them over the mesh, and each
// automatic constraint takes the mean of the field over its vertices. Returns 0 when there is
// nothing to compute, otherwise the result of the solve.
int QVRTqmHarmonicField::ComputeAutoConstraintValues() {
  if (!m_constraints || !m_polygon || m_constraints->Size() == 0) return 0;
  const QVRListPtrQVRTqmP2QConstraint& list = *m_constraints;
  QVRRawCollint given, automatic;
  for (int i = 1; i <= list.Size(); ++i)
    if (list[i]) (list[i]->IsAutoCompute() ? automatic : given).Append(i);
  if (automatic.IsEmpty()) return 0;
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut())
    *out << " On calcule les valeurs des contraintes automatiquement ................ " << "\n";
  QVRRawCollint openingSet;
  if (given.IsEmpty()) {
    // The constraint holding the most bent vertex is held; the first one wins a tie.
    int winner = 0;
    // Starting at 0 with a strict comparison means that a flat vertex, whose bending norm is 0,
    // cannot win.
    double best = 0.0;
    for (int i = 1; i <= list.Size(); ++i) {
      const QVRRawCollint* vertices = nullptr;
      if (!list[i] || list[i]->GetVerticesNum(vertices) == 0) continue;
      for (int v : vertices->Vector()) {
        QVRMathVector bending;
        if (!m_field->GetOneRingVector(v, bending)) continue;
        if (bending.Norm() > best) {
          best = bending.Norm();
          winner = i;
        }
      }
    }
    if (winner == 0) {
      // Nothing to hold: an opening solve without a fixed vertex is singular.
      QVRTqmP2QAlwaysOut() << " Contraintes automatiques : aucune contrainte ne peut etre choisie, valeurs inchangees "
                           << "\n";
      return 0;
    }
    const QVRRawCollint* vertices = nullptr;
    list[winner]->GetVerticesNum(vertices);
    for (int v : vertices->Vector()) {
      // The bending norm itself serves as the held value, on all vertices of the winner. The
      // winner is an automatic constraint too, so it also goes through the averaging below.
      m_field->SetValue(v, best);
      openingSet.Append(v);
    }
  } else {
    for (int pos : given.Vector()) {
      const QVRRawCollint* vertices = nullptr;
      if (list[pos]->GetVerticesNum(vertices) == 0) continue;
      for (int v : vertices->Vector()) {
        m_field->SetValue(v, list[pos]->GetValue());
        openingSet.Append(v);
      }
    }
  }
  m_openingSet = openingSet;
  const int result = RunSkyLine_AutoOpen();
  // After a failed solve the automatic constraints keep their old values and the field is not
  // reset.
  if (result != 0) return result;
  for (int pos : automatic.Vector()) {
    QVRTqmP2QConstraint* c = list[pos];
    const QVRRawCollint* vertices = nullptr;
    const int count = c->GetVerticesNum(vertices);
    if (count > 0) {
      double sum = 0.0;
      for (int v : vertices->Vector()) sum += m_field->GetValue(v);
      // Field values 0.2, 0.4 and 0.6 give the constraint 0.4.
      const double value = sum / count;
      if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut())
        *out << " OldValue = " << c->GetValue() << "     NewValue = " << value << "\n";
      c->SetValue(value);
    }
    c->AutoComputeValue(0);
  }
  // Wipes the trial solution so that the main solve does not start from it; WriteConstraintValues
  // then writes the constraint values.
  m_field->SetAllValues(0.0);
  return 0;
}

// The answer is in the list: one vertex on success, nothing if the polygon, the factory or a
// bending vector is lacking, and 0 if the field has no vertices. On equal norms the first vertex
// stays.
int QVRTqmHarmonicField::ComputeFlattestVertex(QVRRawCollint& result, bool& flag) {
  result.RemoveAll();
  flag = false;
  if (!m_polygon || !m_factory) return 1;
  int chosen = 0;
  double smallest = 1.0e40;
  const int count = m_field->GetVertexCount();
  const int* numbers = m_field->GetVertexNumbers();
  for (int i = 0; i < count; ++i) {
    QVRMathVector bending;
    // One vertex without a bending vector ends the whole search with an empty list, whereas the
    // automatic constraints merely skip such a vertex.
    if (!m_field->GetOneRingVector(numbers[i], bending)) return 1;
    if (bending.Norm() < smallest) {
      smallest = bending.Norm();
      chosen = numbers[i];
    }
  }
  result.Append(chosen);
  return 1;
}

// Solves once from the given vertex and, if that shows two or more maxima, again from the peaks
// themselves. The vertex is added to m_openingSet, so the caller empties the set first. The value
// only refills the field between the two solves.
int QVRTqmHarmonicField::ComputeAutoOpeningVertex(int vertex, double value, int mode) {
  if (!m_polygon) return 0;
  m_openingSet.Append(vertex);
  int result = RunSkyLine_AutoOpen();
  if (result != 0) return result;
  ComputeExtrema(m_maxima, m_minima, m_saddles);
  // With at most one maximum there is no better place to open, and the first solution stands.
  if (m_maxima.Size() < 2) return 0;
  QVRRawCollint openingSet;
  if (mode == 1) {
    // Restart from the sharpest peak.
    int sharpest = 0;
    double best = 0.0;
    for (int m : m_maxima.Vector()) {
      QVRMathVector bending;
      if (!m_field->GetOneRingVector(m, bending)) continue;
      if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) *out << " VV_XYZ.Norm() = " << bending.Norm() << "\n";
      if (bending.Norm() > best) {
        best = bending.Norm();
        sharpest = m;
      }
    }
    // Without a bent peak the first opening stands.
    if (sharpest == 0) return 0;
    m_openingVertex = sharpest;
    openingSet.Append(sharpest);
  } else if (mode == 2) {
    // Mode 2 opens at all maxima together instead of at the sharpest one.
    openingSet = m_maxima;
  }
  m_openingSet = openingSet;
  m_field->SetAllValues(value);
  // The extrema lists still describe the first solve here; RunSteps computes them again
  // afterwards.
  return RunSkyLine_AutoOpen();
}

// Offers the extrema of an opening solve as groups of vertices with one value each. The caller
// owns both arrays and must release them with delete[]; they are null when the count is 0.
void QVRTqmHarmonicField::GetCriticalPointConstraints(int& count, QVRRawCollint*& groups, double*& values) {
  count = 0;
  groups = nullptr;
  values = nullptr;
  if (!m_polygon || !m_openingUsed) return;
  QVRRawCollint holesTaken, singles;
  QVRRawColldouble holeValues, singleValues;
  QVRRawCollint ring;
  for (const QVRRawCollint* extrema : {&m_maxima, &m_minima}) {
    for (int v : extrema->Vector()) {
      if (IsConstrained(v)) continue;
      const int hole = m_holeMap ? m_holeMap->Locate(v) : 0;
      if (hole > 0) {
        // A hole gives one group however many extrema lie on it, with the value of the first one
        // met. Maxima are visited before minima, so a maximum on the rim decides.
        if (!holesTaken.Locate(hole)) {
          holesTaken.Append(hole);
          holeValues.Append(m_field->GetValue(v));
        }
        continue;
      }
      int* ringStarts = nullptr;
      m_polygon->GetNeighbourVertices(v, 1, ring, ringStarts);
      // The array comes from the call above and is not used, but must be freed for each vertex.
      delete[] ringStarts;
      bool nearConstraint = false;
      for (int j = 2; j <= ring.Size() && !nearConstraint; ++j) nearConstraint = IsConstrained(ring[j]);
      // An extremum next to a constrained vertex is left out.
      if (nearConstraint) continue;
      singles.Append(v);
      singleValues.Append(m_field->GetValue(v));
    }
  }
  const int total = holesTaken.Size() + singles.Size();
  if (total == 0) return;
  groups = new QVRRawCollint[total];
  values = new double[total];
  int g = 0;
  for (int i = 1; i <= holesTaken.Size(); ++i, ++g) {
    // Hole numbers start at 1 while m_holes starts at 0. The whole rim becomes the group, not just
    // the extremum.
    groups[g] = m_holes[holesTaken[i] - 1];
    values[g] = holeValues[i];
  }
  // The index g runs on from the holes: with 2 holes and 3 single vertices, the singles fill
  // groups 2 to 4.
  for (int i = 1; i <= singles.Size(); ++i, ++g) {
    groups[g].Append(singles[i]);
    values[g] = singleValues[i];
  }
  count = total;
}

void QVRTqmHarmonicField::ShowCriticalPoints(QVRGeoFactory* factory) {
  if (!ShowCriticalPointsSwitch() || !m_polygon || !factory) return;
  // Here maxima are red and saddles green, while ReportSolveFailure shows maxima in green.
  const struct {
    const QVRRawCollint* list;
    int r, g, b;
  } kinds[] = {{&m_maxima, 15, 0, 0}, {&m_minima, 0, 0, 15}, {&m_saddles, 0, 15, 0}};
  for (const auto& kind : kinds) {
    for (int v : kind.list->Vector()) {
      QVRMathPoint p;
      if (m_polygon->GetVertexCoordinates(v, p)) QVRPWXDebug::PutColor(factory->CreatePoint(p), kind.r, kind.g, kind.b);
    }
  }
}
