// Side-parity fills: the two chains of a hole are joined by chords from the X end to the Y end,
// with quads where both chains move on and triangles where only one does.

#include "QVRTqmBaseMeshGeneration.h"

#include "QVRTqmP2QPrint.h"

#include "QVRDylMesh.h"

#include <utility>
#include <vector>

namespace {

// Moves of the chord position (a, b): both chains, chain A only, chain B only.
constexpr std::pair<int, int> kBoth{1, -1};
// Chain B is numbered from Y back to X, so a step towards Y raises a but lowers b. A move on one
// chain keeps the vertex on the other, and the face between the two chords is a triangle with its
// tip there.
constexpr std::pair<int, int> kAOnly{1, 0};
constexpr std::pair<int, int> kBOnly{0, -1};

using Movements = std::vector<std::pair<int, int>>;

// Runs of moves, each repeated its count of times (none for a count below 1).
Movements Moves(std::initializer_list<std::pair<int, std::pair<int, int>>> runs) {
  Movements moves;
  for (const auto& [count, move] : runs)
    for (int k = 0; k < count; ++k) moves.push_back(move);
  return moves;
}

// The chain-A places checked by every case but the five-vertex one: both ends of chain A and
// their neighbours.
std::vector<int> EndChecks(int l1) { return {1, 2, l1 - 1, l1}; }

// The boundary edges of a chain between its positions `from` and `to` (from <= to), in chain order.
void ChainEdges(const QVRListPtrQVRDylEdge& edges, const QVRRawCollint& chain, int from, int to,
                QVRListPtrQVRDylEdge& loop) {
  // The same index names a vertex and the edge that leaves it, so edges[chain[p]] has to join
  // positions p and p + 1 of the chain. Equal positions add nothing, which is how a one-chain move
  // yields a triangle.
  for (int p = from; p < to; ++p) loop.Append(edges[chain[p]]);
}

}  // namespace

// Orients the loop by the first edge that already carries exactly one face, then creates the face.
// That edge settles the direction for the whole loop, and the remaining edges are not tested. The
// caller's list itself is reversed when needed. If no edge has a single neighbour, the loop keeps
// the order it came in.
QVRDylFace* QVRTqmBaseMeshGeneration::CreateConsistentFace(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& loop) {
  const int n = loop.Size();
  for (int k = 1; k <= n; ++k) {
    QVRDylEdge* e = loop[k];
    QVRDylEdge* next = loop[k % n + 1];
    QVRDylFace* neighbour = e && e->GetNbFaces() == 1 ? e->GetFirstFace() : nullptr;
    if (!neighbour || !next) continue;
    // The new face must run the edge against its neighbour: the edge ends, in loop order, at the
    // vertex it shares with the next edge.
    QVRDylVertex* end = e->GetEndVertex(neighbour);
    QVRDylVertex *n0 = nullptr, *n1 = nullptr;
    next->GetVertices(n0, n1);
    // The neighbour ends the edge at the vertex shared with the next one, so both faces would run
    // the edge the same way; reversing the loop makes them opposite.
    if (end == n0 || end == n1) loop.Reverse();
    break;
  }
  return mesh->CreateFace(loop);
}

// Carries out one fill in three stages: valence checks, chords, then faces from X to Y. `taken`
// stays false until every check has passed, so a caller can tell a refused case from one that
// failed while building. A check may itself split a quad, so the mesh can have changed even when
// `taken` is false. The moves must give at least one chord, because the two end faces read
// places[0] and places[r - 1].
int QVRTqmBaseMeshGeneration::BuildCaseFill(const CaseFill& fill, QVRListPtrQVRDylVertex& vertices,
                                            QVRListPtrQVRDylEdge& edges, const QVRRawCollint& chainA,
                                            const QVRRawCollint& chainB, QVRDylMesh* mesh, bool& taken,
                                            int constraintIndex) {
  taken = false;
  if (!mesh) return QVRDylDiag_MissingMesh;
  QVRTqmP2QAlwaysOut() << fill.message;
  // A positive place is a position on chain A, a negative one on chain B. The places are the
  // vertices that get no chord: with l1 = 8 and l2 = 4 the chords touch positions 3 to 6 of chain
  // A, leaving 1, 2, 7 and 8 to check.
  for (int place : fill.checks) {
    const bool onA = place > 0;
    const int k = onA ? place : -place;
    QVRDylVertex* v = vertices[(onA ? chainA : chainB)[k]];
    if (int d = CheckInternalValenceTwoVertex(v, mesh)) {
      QVRTqmP2QAlwaysOut() << "@@@@@@@@@@ Erreur dans CheckInternalValenceTwoVertex(...)\n";
      return d;
    }
  }
  taken = true;

  QVRListPtrQVRDylEdge chords;
  std::vector<std::pair<int, int>> places;
  std::pair<int, int> at = fill.start;
  // The move is applied before the chord is made, so the start position itself gets no chord.
  for (const std::pair<int, int>& move : fill.moves) {
    at.first += move.first;
    at.second += move.second;
    QVRDylVertex* a = vertices[chainA[at.first]];
    QVRDylVertex* b = vertices[chainB[at.second]];
    if (!a || !b) return QVRDylDiag_MissingVertex;
    QVRDylEdge* chord = mesh->CreateEdge(a, b);
    if (!chord) return QVRDylDiag_NullEdge;
    chords.Append(chord);
    places.push_back(at);
  }

  QVRListPtrQVRDylFace faces;
  const int l1 = chainA.Size(), l2 = chainB.Size(), r = chords.Size();
  // r chords bound r + 1 faces: face k lies between chords k and k + 1, and the two end faces
  // close on X and Y. `places` counts from 0 and `chords` from 1, so places[k - 1] belongs to
  // chords[k]. Going in order means that the chord shared with the previous face already has a
  // neighbour to orient the new face by.
  for (int k = 0; k <= r; ++k) {
    QVRListPtrQVRDylEdge loop;
    if (k == 0) {
      ChainEdges(edges, chainA, 1, places[0].first, loop);
      loop.Append(chords[1]);
      ChainEdges(edges, chainB, places[0].second, l2, loop);
    } else if (k == r) {
      ChainEdges(edges, chainA, places[r - 1].first, l1, loop);
      ChainEdges(edges, chainB, 1, places[r - 1].second, loop);
      loop.Append(chords[r]);
    } else {
      ChainEdges(edges, chainA, places[k - 1].first, places[k].first, loop);
      loop.Append(chords[k + 1]);
      ChainEdges(edges, chainB, places[k].second, places[k - 1].second, loop);
      loop.Append(chords[k]);
    }
    QVRDylFace* face = CreateConsistentFace(mesh, loop);
    if (!face) return QVRDylDiag_FaceRefused;
    faces.Append(face);
  }
  // RemeshWithConstraint relies on this order: faces[k] and faces[k + 1] lie on either side of
  // chords[k].
  if (!fill.spine) return 0;
  QVRDylVertex* extremes[2] = {vertices[chainA[1]], vertices[chainA[l1]]};
  return RemeshWithConstraint(extremes, chords, faces, mesh, constraintIndex);
}

int QVRTqmBaseMeshGeneration::FillMeshHoleSymetric(QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylEdge& edges,
                                                   const QVRRawCollint& chainA, const QVRRawCollint& chainB,
                                                   QVRDylMesh* mesh, bool& taken, int constraintIndex) {
  const int l = chainA.Size();
  // Starting on X itself makes both end faces triangles. With l = 4 the chords are (2,3) and
  // (3,2), giving a triangle, a quad and a triangle.
  const CaseFill fill{"INFO: Remaillage par FillMeshHoleSymetric\n", {1, l}, {1, l}, Moves({{l - 2, kBoth}}), true};
  return BuildCaseFill(fill, vertices, edges, chainA, chainB, mesh, taken, constraintIndex);
}

int QVRTqmBaseMeshGeneration::FillMeshHoleEvenEven(QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylEdge& edges,
                                                   const QVRRawCollint& chainA, const QVRRawCollint& chainB,
                                                   QVRDylMesh* mesh, bool& taken, int constraintIndex) {
  // f is half of chain A's surplus, laid as triangles on each side of a middle quad. With l1 = 8
  // and l2 = 4, m = 1 and f = 1: the chords are (3,3), (4,3), (5,2) and (6,2). The walk ends at
  // (l1 - 2, 2), so the last face is a quad like the first.
  const int l1 = chainA.Size(), l2 = chainB.Size(), m = (l2 - 2) / 2, f = (l1 - l2 - 2) / 2;
  const CaseFill fill{"INFO: Remaillage par FillMeshHoleEvenEven\n", EndChecks(l1), {2, l2},
                      Moves({{m, kBoth}, {f, kAOnly}, {1, kBoth}, {f, kAOnly}, {m - 1, kBoth}}), true};
  return BuildCaseFill(fill, vertices, edges, chainA, chainB, mesh, taken, constraintIndex);
}

int QVRTqmBaseMeshGeneration::FillMeshHoleOddEven(QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylEdge& edges,
                                                  const QVRRawCollint& chainA, const QVRRawCollint& chainB,
                                                  QVRDylMesh* mesh, bool& taken, int constraintIndex) {
  // The odd difference puts a triangle based on chain B in the middle. With l1 = 7 and l2 = 4, m =
  // 1 and f = 1 give the chords (3,3), (4,3), (4,2) and (5,2).
  const int l1 = chainA.Size(), l2 = chainB.Size(), m = (l2 - 2) / 2, f = (l1 - l2 - 1) / 2;
  const CaseFill fill{"INFO: Remaillage par FillMeshHoleOddEven\n", EndChecks(l1), {2, l2},
                      Moves({{m, kBoth}, {f, kAOnly}, {1, kBOnly}, {f, kAOnly}, {m - 1, kBoth}}), true};
  return BuildCaseFill(fill, vertices, edges, chainA, chainB, mesh, taken, constraintIndex);
}

int QVRTqmBaseMeshGeneration::FillMeshHoleEvenOdd(QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylEdge& edges,
                                                  const QVRRawCollint& chainA, const QVRRawCollint& chainB,
                                                  QVRDylMesh* mesh, bool& taken, int constraintIndex) {
  const int l1 = chainA.Size(), l2 = chainB.Size();
  const char* message = "INFO: Remaillage par FillMeshHoleEvenOdd\n";
  // Five vertices: the chord X-Y, the quad on chain A and the triangle on chain B.
  if (l1 == 4 && l2 == 3)
    return BuildCaseFill({message, {2, 3, -2}, {1, 1}, {{0, 0}}, false}, vertices, edges, chainA, chainB, mesh, taken,
                         constraintIndex);
  // A difference of one leaves no surplus for a run on chain A, so three single-chain moves
  // replace it: 6 and 5 give (3,4), (3,3), (4,3), (4,2). Otherwise the run takes the whole
  // surplus: 8 and 5 give m = 2, f = 1 and the chords (3,4), (4,3), (5,3), (6,2).
  const int m = l1 - l2 == 1 ? (l1 - 4) / 2 : (l2 - 1) / 2, f = l1 - l2 - 2;
  const Movements moves = l1 - l2 == 1 ? Moves({{m, kBoth}, {1, kBOnly}, {1, kAOnly}, {1, kBOnly}, {m - 1, kBoth}})
                                       : Moves({{m, kBoth}, {f, kAOnly}, {m - 1, kBoth}});
  return BuildCaseFill({message, EndChecks(l1), {2, l2}, moves, true}, vertices, edges, chainA, chainB, mesh, taken,
                       constraintIndex);
}

int QVRTqmBaseMeshGeneration::FillMeshHoleOddOdd(QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylEdge& edges,
                                                 const QVRRawCollint& chainA, const QVRRawCollint& chainB,
                                                 QVRDylMesh* mesh, bool& taken, int constraintIndex) {
  // With l1 = 7 and l2 = 3, m = 1 and f = 2 give (3,2), (4,2) and (5,2), a fan around the middle
  // of chain B. With 5 and 3, f is 0 and the single chord (3,2) leaves two quads.
  const int l1 = chainA.Size(), l2 = chainB.Size(), m = (l2 - 1) / 2, f = l1 - l2 - 2;
  const CaseFill fill{"INFO: Remaillage par FillMeshHoleOddOdd\n", EndChecks(l1), {2, l2},
                      Moves({{m, kBoth}, {f, kAOnly}, {m - 1, kBoth}}), true};
  return BuildCaseFill(fill, vertices, edges, chainA, chainB, mesh, taken, constraintIndex);
}
