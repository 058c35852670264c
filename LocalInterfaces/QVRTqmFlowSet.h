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
};

using QVRTqmFlowSetPtr = std::shared_ptr<QVRTqmFlowSet>;
