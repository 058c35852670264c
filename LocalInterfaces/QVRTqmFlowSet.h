#pragma once

#include <memory>
#include <vector>

#include "QVRRawColl.h"

/// The flows of one family (gradient, iso or border) in the form every flow engine reads and
/// writes. Flow indices are 0-based slots; triangle numbers are the polygon's 1-based numbers and
/// the per-triangle arrays are indexed by triangle number minus one.
///
/// Invariants:
/// - `points[f]` holds six doubles per segment of flow f (start point, end point), one segment per
///   entry of `triangles[f]`, in tracing order; read as x, y, z triples it gives the flow's points,
///   each inner point twice.
/// - A flow that holds triangle t k times in `triangles[f]` stands k times in `segmentFlows[t-1]`;
///   the entry at position p of `segmentFlows[t-1]` owns positions 6p-5..6p of `segments[t-1]`, and
///   an entry moves together with its six doubles. `flowsPerTriangle[t-1]` lists the same flows (in
///   the border family too).
/// - An emptied slot (no points) keeps its number and stays counted in `count`.
///
/// The set is shared between the engines that read it (QVRTqmFlowSetPtr): an engine that hands out
/// or receives a set hands out or keeps a reference, so replacing a set never frees one that a
/// reader still holds.
struct QVRTqmFlowSet {
  /// Number of flow slots in use; flows are 0..count-1.
  int count = 0;
  /// Per flow slot: the flow's points, six doubles per segment.
  std::vector<QVRRawColldouble> points;
  /// Per flow slot: the triangle of each segment.
  std::vector<QVRRawCollint> triangles;
  /// Per triangle (the "second per-triangle flow list"): the flows that cross it, once per segment.
  std::vector<QVRRawCollint> flowsPerTriangle;
  /// Per triangle (the "first per-triangle flow list"): the flow of each segment in `segments`.
  std::vector<QVRRawCollint> segmentFlows;
  /// Per triangle: six doubles per entry of `segmentFlows`.
  std::vector<QVRRawColldouble> segments;
  /// List 1: the flows laid along the open boundary loops by the first seeding.
  QVRRawCollint firstList;
  /// List 2: left empty by the flow-lines computation.
  QVRRawCollint secondList;
  /// List 3 (iso family): the flows traced as closed loops along closed constraints.
  QVRRawCollint closedFlows;

  /// Empties the set and sizes it: `flowSlots` empty flows (count 0) and `triangleCount` empty
  /// per-triangle lists. The index lists are emptied too.
  void Reset(int flowSlots, int triangleCount) {
    count = 0;
    points.assign(flowSlots > 0 ? flowSlots : 0, QVRRawColldouble());
    triangles.assign(flowSlots > 0 ? flowSlots : 0, QVRRawCollint());
    int n = triangleCount > 0 ? triangleCount : 0;
    flowsPerTriangle.assign(n, QVRRawCollint());
    segmentFlows.assign(n, QVRRawCollint());
    segments.assign(n, QVRRawColldouble());
    firstList.RemoveAll();
    secondList.RemoveAll();
    closedFlows.RemoveAll();
  }
  /// Number of flow slots that the per-flow arrays hold (at least `count`).
  int GetNbFlowSlots() const { return static_cast<int>(points.size()); }
  /// Number of triangles that the per-triangle arrays cover.
  int GetNbTriangles() const { return static_cast<int>(segmentFlows.size()); }
  /// Whether f is a slot of the per-flow arrays.
  bool HasFlowSlot(int f) const { return f >= 0 && f < GetNbFlowSlots(); }
  /// Whether t is a triangle number covered by the per-triangle arrays.
  bool HasTriangle(int t) const { return t >= 1 && t <= GetNbTriangles(); }
  /// Grows the per-flow arrays so that slot f exists (f >= 0); existing flows are kept.
  void EnsureFlowSlot(int f) {
    if (f >= GetNbFlowSlots()) {
      points.resize(f + 1);
      triangles.resize(f + 1);
    }
  }
  /// Whether flow f has at least one point.
  bool HasPoints(int f) const { return HasFlowSlot(f) && !points[f].IsEmpty(); }
  /// Moves the flows with points to the slots 0 .. k-1, keeping their order, renumbers every
  /// per-triangle entry and index list that names them (entries of flows without points go), and
  /// sets the count to k, which it returns. Flows appended afterwards start at slot k.
  int CompactFlows() {
    std::vector<int> index(GetNbFlowSlots(), -1);
    int k = 0;
    for (int f = 0; f < count && f < GetNbFlowSlots(); ++f) {
      if (points[f].IsEmpty()) continue;
      index[f] = k;
      if (f != k) {
        points[k].Swap(points[f]);
        triangles[k].Swap(triangles[f]);
        points[f].RemoveAll();
        triangles[f].RemoveAll();
      }
      ++k;
    }
    auto renumber = [&index](int f) { return f >= 0 && f < static_cast<int>(index.size()) ? index[f] : -1; };
    for (std::size_t t = 0; t < segmentFlows.size(); ++t) {
      std::vector<int> flows, crossing;
      std::vector<double> kept;
      const std::vector<double>& s = segments[t].Vector();
      const std::vector<int>& entries = segmentFlows[t].Vector();
      for (std::size_t e = 0; e < entries.size() && s.size() >= 6 * e + 6; ++e) {
        if (renumber(entries[e]) < 0) continue;
        flows.push_back(renumber(entries[e]));
        kept.insert(kept.end(), s.begin() + 6 * e, s.begin() + 6 * e + 6);
      }
      for (int f : flowsPerTriangle[t].Vector())
        if (renumber(f) >= 0) crossing.push_back(renumber(f));
      segmentFlows[t].Vector().swap(flows);
      segments[t].Vector().swap(kept);
      flowsPerTriangle[t].Vector().swap(crossing);
    }
    for (QVRRawCollint* list : {&firstList, &secondList, &closedFlows}) {
      std::vector<int> kept;
      for (int f : list->Vector())
        if (renumber(f) >= 0) kept.push_back(renumber(f));
      list->Vector().swap(kept);
    }
    count = k;
    return k;
  }
};

using QVRTqmFlowSetPtr = std::shared_ptr<QVRTqmFlowSet>;
