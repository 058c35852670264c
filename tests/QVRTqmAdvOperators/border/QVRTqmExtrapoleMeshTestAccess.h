/*
 * Forwards calls from tests to QVRTqmExtrapoleMesh, so that one step can be run without the whole
 * operator. The struct holds nothing itself: what one step leaves for the next stays in the
 * operator passed by reference, so a test can fill Options and Results, call a step and read the
 * same Results afterwards. Steps with an int result hand it back unchanged, and outputs go
 * straight to the caller's variables, save where a wrapper returns them.
 */
#pragma once

#include "QVRTqmExtrapoleMesh.h"
#include "QVRTqmExtrapoleMeshState.h"

#include "QVRFyrPolygon.h"

/// The private state and steps of the extrapolation operator, reached by the unit tests (the class
/// names this struct as a friend).
struct QVRTqmExtrapoleMeshTestAccess {
  using State = QVRTqmExtrapoleMesh::Results;
  // Turns the output parameter into a return value, for use inside an expression. The outcome of
  // the lookup is not reported, so v has to be a vertex of p.
  static QVRMathPoint Position(QVRFyrPolygon* p, int v) {
    QVRMathPoint q;
    p->GetVertexCoordinates(v, q);
    return q;
  }
  // Gives the operator's own object, not a copy, so a change made here is what the next step
  // reads. The pointer is followed without a test: the operator must already hold its options.
  // Results below works the same way.
  static QVRTqmExtrapoleMesh::Options& Options(QVRTqmExtrapoleMesh& e) { return *e.m_options; }
  static QVRTqmExtrapoleMesh::Results& Results(QVRTqmExtrapoleMesh& e) { return *e.m_results; }
  static QVRFyrPolygon* Input(QVRTqmExtrapoleMesh& e) { return e.m_inputPolygon; }
  static bool Usable(QVRTqmExtrapoleMesh& e) { return e.m_usable; }
  static void AreaOfMesh(QVRTqmExtrapoleMesh& e, QVRFyrPolygon* p, int& borders, double& area) {
    e.ComputeAreaOfMesh(p, borders, area);
  }
  // tol starts at -1.0, so a step that writes nothing shows up as a negative tolerance and not as
  // an indeterminate value.
  static double TolRelative(QVRTqmExtrapoleMesh& e, QVRFyrPolygon* p, QVRRawCollint list) {
    double tol = -1.0;
    e.ComputeTolRelative(p, list, tol);
    return tol;
  }
  // scan refers to the caller's own pointer, so the step can hand a scan back through it. The
  // wrapper removes nothing; what comes back is left to the test.
  static int Scan(QVRTqmExtrapoleMesh& e, QVRFyrPolygon* p, QVRRawCollint list, int sense, QVRFyrScan*& scan) {
    return e.ComputeScan(p, list, sense, scan);
  }
  static void Reorient(QVRTqmExtrapoleMesh& e, QVRFyrPolygon* p, QVRRawCollint list, QVRRawCollint& out) {
    e.ReorienteBoundary(p, list, out);
  }
  static int Boundary1(QVRTqmExtrapoleMesh& e) { return e.ComputeVertexOnBoundary1(); }
  static int Boundary2(QVRTqmExtrapoleMesh& e) { return e.ComputeVertexOnBoundary2(); }
  static void Merge(QVRTqmExtrapoleMesh& e, QVRFyrPolygon* p) { e.MergeMesh(p); }
  static int Reextrapole(QVRTqmExtrapoleMesh& e, double ratio, int& count, QVRFyrPolygon**& components) {
    return e.ReextrapoleRun(ratio, count, components);
  }
  // Fixes the argument at 0, so tests reach the step only in that form.
  static int Lift(QVRTqmExtrapoleMesh& e) { return e.ExtrapoleByBaryCoords(0); }
  static int Rotate(QVRTqmExtrapoleMesh& e) { return e.RotateBoundary(); }
  static int RemoveOneRing(QVRTqmExtrapoleMesh& e) { return e.RemoveOneRingOfPolygon2(); }
  static int FillTempHoles(QVRTqmExtrapoleMesh& e) { return e.FillTempHoles(); }
  static int RemoveBigValence(QVRTqmExtrapoleMesh& e, int triangles, int vertices) {
    return e.RemoveBigValence(triangles, vertices);
  }
  static int NearestVertex(QVRTqmExtrapoleMesh& e, QVRMathPoint p, QVRFyrPolygon* target, QVRTqmDirProjectOper* proj,
                           int& vertex) {
    return e.ProjectPtOnMesh_TheNearestVertex(p, target, proj, vertex);
  }
  static int FillSmallHoles(QVRTqmExtrapoleMesh& e) { return e.FillSmallHoles(); }
  static int TwoQuads(QVRTqmExtrapoleMesh& e) { return e.ConstructionBy2Triangles(); }
  static int TrimBand(QVRTqmExtrapoleMesh& e) { return e.TrimOfFyrPolygon3(); }
  // Takes the pointer by reference, so the step can change the caller's variable as well as the
  // body.
  static void ClearBody(QVRTqmExtrapoleMesh& e, QVRFyrBody*& body) { e.ClearFyrBody(body); }
  static void RemoveNullTriangles(QVRTqmExtrapoleMesh& e, QVRFyrPolygon* p) { e.RemoveNULLTriangles(p); }
  static int PlanarRun(QVRTqmExtrapoleMesh& e) { return e.PlanarRun(); }
  static int PlanarExtrapole(QVRTqmExtrapoleMesh& e) { return e.PlanarExtrapoleByBaryCoords(); }
  static int PlanarBaseMesh(QVRTqmExtrapoleMesh& e) { return e.PlanarGenerateBaseMesh(); }
  static int ElementarySeed(QVRTqmExtrapoleMesh& e) { return e.ElementarySeed(); }
  static int ElementaryRun(QVRTqmExtrapoleMesh& e) { return e.ElementaryRun(); }
  static int ActiveBoundaries(QVRTqmExtrapoleMesh& e, QVRFyrPolygon* p, int& active) {
    return e.GetNbActiveBoundaries(p, active);
  }
  static int TwoBorders(QVRTqmExtrapoleMesh& e) { return e.RunTwoBoundariesConstraints(); }
  static int OneBorder(QVRTqmExtrapoleMesh& e) { return e.RunOneBoundaryConstraint(); }
  static int SeveralBorders(QVRTqmExtrapoleMesh& e) { return e.RunMultiBoundaryConstraint(); }
  static int Rescue(QVRTqmExtrapoleMesh& e, QVRFyrPolygon* p, int& count, QVRRawColldouble*& lists) {
    return e.RattrapeRepportConstr(p, count, lists);
  }
  static int CarryConstraints(QVRTqmExtrapoleMesh& e) { return e.CarryConstraintsToCleanedPolygon(); }
  static int UpdateConstraints(QVRTqmExtrapoleMesh& e, QVRFyrPolygon* target) { return e.update_constraints(target); }
  static void Smooth(QVRTqmExtrapoleMesh& e, QVRFyrPolygon* p, int passes) { e.RunSmoothingStep(p, passes); }
  static void RemoveIsolateRegion(QVRTqmExtrapoleMesh& e, const QVRRawCollint& start, int stop) {
    e.RemoveIsolateRegion(start, stop);
  }
  // Calls SmoothingStep with lists and a map made by the test, whereas Smooth goes through
  // RunSmoothingStep with just a polygon and a number of passes.
  static void SmoothThroughMap(QVRTqmExtrapoleMesh& e, int passes, int n, const QVRRawCollint& vertices,
                               const QVRMapOfIntToInt& map, const QVRRawCollint& fixed) {
    e.SmoothingStep(passes, n, vertices, map, fixed);
  }
};
