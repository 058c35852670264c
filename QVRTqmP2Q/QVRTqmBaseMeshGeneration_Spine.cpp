// Spine split of a hole fill: every chord is cut at its middle, the middles are joined from X to Y
// and the spine is laid on the hole's constraint.

#include "QVRTqmBaseMeshGeneration.h"

#include "QVRTqmP2QPrint.h"

#include "QVRDylMesh.h"
#include "QVRFyrScan.h"

#include <vector>

// The two halves of a chord, at its two ends.
struct QVRTqmBaseMeshGeneration::ChordHalves {
  // halves[i] is the half that touches ends[i]; At relies on this pairing and gives null for a
  // vertex that is not an end of the chord.
  QVRDylVertex* ends[2] = {nullptr, nullptr};
  QVRDylEdge* halves[2] = {nullptr, nullptr};
  QVRDylEdge* At(const QVRDylVertex* v) const { return v == ends[0] ? halves[0] : v == ends[1] ? halves[1] : nullptr; }
};

namespace {

// Smallest distance allowed between neighbouring spine points once projected; a single shorter gap
// cancels the whole projection.
constexpr double kProjectionGap = 0.01;

// Index (0-based) of the edge in the face's loop, -1 when absent.
int IndexInFace(const QVRDylFace* face, const QVRDylEdge* edge) { return edge->GetRankInFace(face) - 1; }

// Reports a missing half but still appends it, so a caller must test the result before it builds a
// face from the loop.
bool Append(QVRListPtrQVRDylEdge& loop, QVRDylEdge* e) {
  loop.Append(e);
  return e != nullptr;
}

}  // namespace

// Turns the chord fill into one with a line of edges from X to Y. A negative constraint index
// means there is nothing to follow, and the chord fill stays as built. Otherwise faces must hold
// one entry more than chords, in fill order. On success both lists come back empty, since the
// chords and faces they named have been replaced.
int QVRTqmBaseMeshGeneration::RemeshWithConstraint(QVRDylVertex* extremes[2], QVRListPtrQVRDylEdge& chords,
                                                   QVRListPtrQVRDylFace& faces, QVRDylMesh* mesh, int constraintIndex) {
  if (constraintIndex < 0) return 0;
  if (!mesh) return QVRDylDiag_MissingMesh;
  QVRTqmP2QAlwaysOut() << "INFO: Passage dans RemeshWithConstraint\n";
  const int r = chords.Size();
  if (faces.Size() != r + 1 || r == 0) return QVRDylDiag_FaceRefused;
  if (!extremes[0] || !extremes[1]) return QVRDylDiag_MissingVertex;

  // Middles and halves; the spine X - M1 - ... - MR - Y.
  std::vector<QVRDylVertex*> middles(r + 2, nullptr);
  std::vector<ChordHalves> halves(r + 1);
  middles[0] = extremes[0];
  middles[r + 1] = extremes[1];
  for (int k = 1; k <= r; ++k) {
    QVRDylEdge* chord = chords[k];
    QVRDylFace* face = faces[k + 1];
    if (!chord) return QVRDylDiag_NullEdge;
    if (!face) return QVRDylDiag_FaceRefused;
    // The orientation of face k + 1 only decides which end is listed first; the halves are later
    // looked up by vertex, so the faces on both sides of the chord can use them.
    QVRDylVertex* s = chord->GetStartVertex(face);
    QVRDylVertex* e = chord->GetEndVertex(face);
    if (!s || !e) return QVRDylDiag_MissingVertex;
    // A provisional place at the middle of the chord; LaySpineOnConstraint moves it once the
    // topology is complete.
    middles[k] = mesh->CreateVertex((s->GetPoint() + e->GetPoint()) * 0.5);
    if (!middles[k]) return QVRDylDiag_NoMemory;
    halves[k].ends[0] = s;
    halves[k].ends[1] = e;
    halves[k].halves[0] = mesh->CreateEdge(s, middles[k]);
    halves[k].halves[1] = mesh->CreateEdge(middles[k], e);
    if (!halves[k].halves[0] || !halves[k].halves[1]) return QVRDylDiag_NullEdge;
  }
  std::vector<QVRDylEdge*> spine(r + 1, nullptr);
  for (int k = 0; k <= r; ++k) {
    spine[k] = mesh->CreateEdge(middles[k], middles[k + 1]);
    if (!spine[k]) return QVRDylDiag_NullEdge;
  }
  for (int j = 1; j <= r + 1; ++j) {
    // Face j lies between chords j - 1 and j and is crossed by spine[j - 1]. With three chords,
    // face 1 has only chord 1, face 2 has chords 1 and 2, and face 4 has only chord 3.
    const int d = SplitFillFace(mesh, faces[j], j > 1 ? chords[j - 1] : nullptr, j > 1 ? &halves[j - 1] : nullptr,
                                j <= r ? chords[j] : nullptr, j <= r ? &halves[j] : nullptr, spine[j - 1],
                                j == 1 ? extremes[0] : extremes[1]);
    if (d) return d;
  }
  // The chords can go only now, because each split finds its place in the old face through them.
  for (QVRDylEdge*& chord : chords.Vector()) mesh->RemoveEdge(chord);
  chords.RemoveAll();
  faces.RemoveAll();
  // Points are moved only on a mesh that passes its check.
  if (QVRDylDiag d = mesh->Check()) return d;
  LaySpineOnConstraint(middles, constraintIndex);
  return 0;
}

// Replaces the fill face bounded by the chords `before` and `after` (one of them null at an end of
// the fill, where the face holds the extreme vertex) by its two parts on either side of the spine
// edge, both in the face's orientation.
int QVRTqmBaseMeshGeneration::SplitFillFace(QVRDylMesh* mesh, QVRDylFace*& face, QVRDylEdge* before,
                                            const ChordHalves* beforeHalves, QVRDylEdge* after,
                                            const ChordHalves* afterHalves, QVRDylEdge* spineEdge,
                                            QVRDylVertex* extreme) {
  if (!face) return QVRDylDiag_FaceRefused;
  const int n = face->GetNbEdges();
  QVRListPtrQVRDylEdge first, second;
  bool sound = true;
  if (before && after) {
    const int ib = IndexInFace(face, before), ia = IndexInFace(face, after);
    if (ib < 0 || ia < 0) return QVRDylDiag_FaceRefused;
    // Edge i of the face runs from vertex i to vertex i + 1, counted from 0. The first part starts
    // at the end of `before`, follows the face to the start of `after` and returns along the
    // spine. In a quad with ib = 0 and ia = 2 it takes a half, edge 1, a half and the spine edge.
    sound = Append(first, beforeHalves->At(face->GetVertex((ib + 1) % n + 1)));
    for (int k = (ib + 1) % n; k != ia; k = (k + 1) % n) first.Append(face->GetEdge(k + 1));
    sound = Append(first, afterHalves->At(face->GetVertex(ia + 1))) && sound;
    first.Append(spineEdge);
    sound = Append(second, afterHalves->At(face->GetVertex((ia + 1) % n + 1))) && sound;
    for (int k = (ia + 1) % n; k != ib; k = (k + 1) % n) second.Append(face->GetEdge(k + 1));
    sound = Append(second, beforeHalves->At(face->GetVertex(ib + 1))) && sound;
    second.Append(spineEdge);
  } else {
    QVRDylEdge* chord = before ? before : after;
    const ChordHalves* chordHalves = before ? beforeHalves : afterHalves;
    const int ic = chord ? IndexInFace(face, chord) : -1;
    if (ic < 0) return QVRDylDiag_FaceRefused;
    sound = Append(first, chordHalves->At(face->GetVertex((ic + 1) % n + 1)));
    int k = (ic + 1) % n;
    // Walks from the end of the chord to the extreme vertex, where the spine edge leaves the face.
    // In a quad with ic = 0 and the extreme at vertex 2, the first part is a triangle and the
    // second a quad.
    for (; k != ic && face->GetVertex(k + 1) != extreme; k = (k + 1) % n) first.Append(face->GetEdge(k + 1));
    // The extreme was not met, or it is an end of the chord itself; either way the spine edge
    // would not divide the face.
    if (k == ic || first.Size() < 2) return QVRDylDiag_FaceRefused;
    first.Append(spineEdge);
    second.Append(spineEdge);
    for (; k != ic; k = (k + 1) % n) second.Append(face->GetEdge(k + 1));
    sound = Append(second, chordHalves->At(face->GetVertex(ic + 1))) && sound;
  }
  // Tested before the old face is removed, so a missing half leaves that face in place.
  if (!sound) return QVRDylDiag_MissingVertex;
  mesh->RemoveFace(face);
  if (!mesh->CreateFace(first) || !mesh->CreateFace(second)) return QVRDylDiag_FaceRefused;
  return 0;
}

// The spine X, M1 .. MR, Y laid on the constraint: through its point for a single vertex, evenly
// spaced, then onto its scan for a curve.
void QVRTqmBaseMeshGeneration::LaySpineOnConstraint(const std::vector<QVRDylVertex*>& spine, int constraintIndex) {
  const int r = static_cast<int>(spine.size()) - 2;
  const QVRMathPoint x = spine.front()->GetPoint(), y = spine.back()->GetPoint();
  QVRFyrScan* scan = GetConstraintScan(constraintIndex);
  QVRMathPoint q;
  if (!scan && GetConstraintPoint(constraintIndex, q)) {
    const bool odd = r % 2 == 1;
    QVRTqmP2QAlwaysOut() << (odd ? "Modif de coordonnées pour le remaillage sur une contrainte 'vertex' (cas impair)\n"
                                   : "Modif de coordonnées pour le remaillage sur une contrainte 'vertex' (cas pair)\n");
    // h middles go on each side of the point. For r = 5, middle 3 sits on it and the others lie at
    // 1/3 and 2/3 of each side. For r = 4, h = 2 and the point falls inside the edge between
    // middles 2 and 3.
    const int h = odd ? (r - 1) / 2 : r / 2;
    const int second = odd ? h + 1 : h;
    if (odd) spine[h + 1]->SetPoint(q);
    for (int j = 1; j <= h; ++j) {
      const double t = static_cast<double>(j) / (h + 1);
      spine[j]->SetPoint(x + (q - x) * t);
      spine[second + j]->SetPoint(q + (y - q) * t);
    }
  }
  // A lone middle is left where it is, so on a vertex constraint it stays exactly on the point.
  if (r > 1) {
    std::vector<QVRMathPoint> polyline, spaced;
    for (const QVRDylVertex* v : spine) polyline.push_back(v->GetPoint());
    if (RespacePolyline(polyline, spaced))
      for (int j = 1; j <= r; ++j) spine[j]->SetPoint(spaced[j]);
  }
  if (!scan) return;
  std::vector<QVRMathPoint> projected;
  for (const QVRDylVertex* v : spine) projected.push_back(v->GetPoint());
  // Projections are collected apart from the mesh, so a refusal below leaves the spaced positions
  // untouched. X and Y are not projected, but their gaps to the first and last middles are tested
  // too.
  for (int j = 1; j <= r; ++j) scan->ProjectPoint(spine[j]->GetPoint(), projected[j], 1, 0, 0);
  for (size_t k = 1; k < projected.size(); ++k) {
    if (projected[k].DistanceTo(projected[k - 1]) < kProjectionGap) {
      QVRTqmP2QAlwaysOut() << "On n'applique pas le changement des cooordonnées\n";
      return;
    }
  }
  QVRTqmP2QAlwaysOut() << "On applique le changement des cooordonnées\n";
  for (int j = 1; j <= r; ++j) spine[j]->SetPoint(projected[j]);
}
