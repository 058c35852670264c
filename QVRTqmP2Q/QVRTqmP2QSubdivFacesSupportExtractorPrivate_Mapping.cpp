// Faces-support extraction: the mapping passes that attach to every base-mesh face the mapping
// attribute of its domain (parameterised, or by direct projection when the flattening fails).

#include "QVRTqmP2QSubdivFacesSupportExtractorPrivate.h"

#include "QVRTqmP2QAttributeIds.h"
#include "QVRTqmP2QMappingDomain.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmP2QSubdivisionMappingFaceAttribute.h"

#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRParamOperator.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"
#include "QVRPolyMeshProjectionOperator.h"

#include <new>

namespace {

// Printed by both the simple and the shared pass when they give up the flattening and go on with
// direct projection.
const char kFallback[] = "--> Echec de la paramétrisation, mapping par projection directe sur le domaine 3D\n";

// Vertices of a border list read from position `from` to position `to` (both included), upward
// or downward.
QVRRawCollint Side(const QVRRawCollint& border, int from, int to) {
  QVRRawCollint side;
  const int step = from <= to ? 1 : -1;
  // The end is tested after the append, so both ends are included and equal positions give a
  // single vertex. Reading from 7 to 4 yields the vertices at 7, 6, 5 and 4. Both positions must
  // lie within the list.
  for (int p = from;; p += step) {
    side.Append(border[p]);
    if (p == to) break;
  }
  return side;
}

// The sides of a face's patch from its corners' positions in the border list (corner 1 first and
// last): false when the corners do not come in one turning order.
bool BuildSides(const QVRRawCollint& border, const std::vector<int>& positions, std::vector<QVRRawCollint>& sides) {
  // The border must be closed, with corner 1 at position 1 and again at the last one, and at least
  // three positions are needed to tell the direction. For a border of 9 and corners at 1, 3, 5, 7,
  // the stops are 1, 3, 5, 7, 9. With corners at 1, 7, 5, 3 they are 9, 7, 5, 3, 1.
  const int last = border.Size();
  const bool forward = positions[1] < positions[2];
  std::vector<int> stops = {forward ? 1 : last};
  for (std::size_t k = 1; k < positions.size(); ++k) stops.push_back(positions[k]);
  stops.push_back(forward ? last : 1);
  sides.clear();
  for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
    // Stops must advance strictly in the chosen direction, so two corners at one position are
    // refused too. Corners at 1, 3, 7, 5 fail on the step from 7 to 5; sides then holds only those
    // built so far and must not be used.
    if (forward ? stops[k] >= stops[k + 1] : stops[k] <= stops[k + 1]) return false;
    sides.push_back(Side(border, stops[k], stops[k + 1]));
  }
  return true;
}

// A mesh numbered without gaps as 0-based arrays: three corners and three neighbours (-1 for
// none) per triangle, three coordinates per vertex. False without triangle iterator.
bool SupportArrays(QVRIPolyMesh& support, std::vector<int>& triangles, std::vector<int>& neighbours,
                   std::vector<double>& coordinates) {
  // Triangles and neighbours are appended, so both vectors must come in empty, while the
  // coordinates are replaced. A neighbour number is a valid row of the triangle array only if the
  // iterator visits the triangles in number order from 1, which is why the mesh may have no gaps.
  QVRIPolySurfaceIterator* raw = nullptr;
  const long found = support.GetTriangleIterator(raw);
  auto iterator = QVRTqmRefHolder<QVRIPolySurfaceIterator>::Adopt(raw);
  if (found != 0 || !iterator) return false;
  for (iterator->Begin(); !iterator->End(); iterator->Next()) {
    int v[3], n[3];
    support.GetTriangleNeighbours(iterator->Get(), v, n);
    for (int c = 0; c < 3; ++c) {
      triangles.push_back(v[c] - 1);
      // The shift to 0-based numbers also turns the mesh's 0 for a missing neighbour into the -1
      // that marks a border side.
      neighbours.push_back(n[c] - 1);
    }
  }
  iterator.Reset();
  coordinates.assign(3 * static_cast<std::size_t>(support.GetMaxVertexNumber()), 0.0);
  for (int v = 1; v <= support.GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    support.GetVertexPosition(v, p);
    // Vertex v fills three consecutive slots from 3 * (v - 1), so vertex 3 occupies 6, 7 and 8, in
    // line with the shifted numbers stored in the triangle array.
    p.GetCoord(&coordinates[3 * (v - 1)]);
  }
  return true;
}

}  // namespace

// Needs the result of LinkDylFaceAndPolyDomains: both passes find their faces through the ranks
// and m_faceDomains set there. The passes run one after the other and the first failure ends the
// mapping, leaving in place whatever was attached before it.
QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::MapDylFaceOnPolyDomains() {
  // Attributes of an earlier extraction on this mesh belong to its operator, which holds its own
  // references to them: take them off the cells so that this run's can be attached.
  if (m_baseMesh) DetachEarlierMappingAttributes();
  if (QVRDylDiag diag = MapDylFaceOnSimplePolyDomains()) {
    QVRTqmP2QAlwaysOut() << "@@@ Erreur dans " << ClassName() << "::MapDylFaceOnSimplePolyDomains(), Diag = "
                         << ToString(diag) << "\n";
    return diag;
  }
  if (QVRDylDiag diag = MapDylFaceOnSharedPolyDomains()) {
    QVRTqmP2QAlwaysOut() << "@@@ Erreur dans " << ClassName() << "::MapDylFaceOnSharedPolyDomains(), Diag = "
                         << ToString(diag) << "\n";
    return diag;
  }
  return QVRDylDiag_OK;
}

// ---------------------------------------------------------------------------------------------
// Simple domains

QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::MapDylFaceOnSimplePolyDomains() {
  // Works in three sweeps whose order matters: faces with their own simple domain, then the
  // matched vertices, then the faces borrowing a neighbour's domain. The last sweep uses support
  // meshes created by the first.
  if (!m_baseMesh) return QVRDylDiag_NoMesh;
  if (!m_domains || !m_workingMesh) return QVRDylDiag_NoMemory;
  QVRListPtrQVRDylFace* faces = nullptr;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  m_baseMesh->GetFaces(faces);
  m_baseMesh->GetVertices(vertices);
  if (!faces || !vertices) return QVRDylDiag_MissingList;
  for (int k = 1; k <= faces->Size(); ++k) {
    QVRDylFace* face = (*faces)[k];
    if (!face) return QVRDylDiag_FaceRefused;
    const int rank = face->GetCellRank(nullptr);
    // The rank is checked against the array before it is used as an index; a face with an unusable
    // rank is treated like one without a domain and stops the pass.
    QVRTqmP2QMappingDomain* domain =
        rank >= 1 && rank <= static_cast<int>(m_faceDomains.size()) ? m_faceDomains[rank - 1] : nullptr;
    if (!domain) return QVRDylDiag_NoMemory;
    // Faces on shared domains are left to the shared pass. Faces on a borrowed domain wait for the
    // last loop, because mapping them here would replace the support mesh and try to flatten a
    // patch whose corners are not theirs.
    if (domain->GetType() != 1 || m_onNeighbourDomain[rank - 1]) continue;
    if (QVRDylDiag diag = MapSimpleFace(face, *domain)) return diag;
  }
  // Vertices matched to an intersection point map to it.
  for (int k = 1; k <= vertices->Size(); ++k) {
    QVRDylVertex* vertex = (*vertices)[k];
    if (!vertex) return QVRDylDiag_MissingVertex;
    const int rank = vertex->GetCellRank(nullptr);
    const int point = rank >= 1 && rank <= static_cast<int>(m_vertexIntersections.size())
                          ? m_vertexIntersections[rank - 1]
                          : 0;
    // An unmatched vertex gets no point here. It receives one from its faces, either its
    // projection in Create3DProjectionMappingForFace or its own coordinates in MapSharedFace.
    if (point == 0) continue;
    QVRMathPoint p;
    m_workingMesh->GetVertexPosition(point, p);
    if (QVRDylDiag diag = AttachVertexPointOnce(vertex, p.GetCoordinates())) return diag;
  }
  // Faces on a neighbour's domain, once its support is made and the matched vertices have their
  // points.
  for (int k = 1; k <= faces->Size(); ++k) {
    QVRDylFace* face = (*faces)[k];
    const int rank = face ? face->GetCellRank(nullptr) : 0;
    if (rank < 1 || rank > static_cast<int>(m_onNeighbourDomain.size()) || !m_onNeighbourDomain[rank - 1]) continue;
    // The support was set by MapSimpleFace for the face that owns this domain, during the first
    // loop; it is reused here and not copied again.
    QVRIPolyMesh* support = m_faceDomains[rank - 1]->GetSupportMesh();
    if (!support) return QVRDylDiag_NoMemory;
    if (QVRDylDiag diag = Create3DProjectionMappingForFace(face, support, nullptr)) {
      QVRTqmP2QAlwaysOut() << "@@@@ Erreur dans " << ClassName() << "::Create3DProjectionMappingForFace(...), Diag = "
                           << ToString(diag) << "\n";
      return diag;
    }
  }
  return QVRDylDiag_OK;
}

// The face's patch is flattened with its corners on the unit square or the equilateral triangle
// and its border spread along the sides by arc length.
QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::MapSimpleFace(QVRDylFace* face,
                                                                      QVRTqmP2QMappingDomain& domain) {
  QVRPWXOutput& out = QVRTqmP2QAlwaysOut();
  const bool quad = face->IsQuad() != 0;
  QVRIPolyMesh* support = QVRPolyMeshImpl::New();
  if (!support) return QVRDylDiag_NoMemory;
  // The domain receives the mesh before it is filled, so the returns below need no release of
  // their own and later faces can find the support through the domain.
  domain.SetSupportMesh(support);
  // A named operator, because SimpleFaceSides afterwards asks it for the new numbers of the corner
  // vertices; it has to live until that call is done.
  QVRPolyMeshCopyOper copy;
  if (!copy.Run(m_workingMesh.Get(), domain.GetTriangles(), support)) {
    out << "@@@@ Erreur dans QVRPolyMeshCopyOper::Run()\n";
    return QVRDylDiag_OperationFailed;
  }
  std::vector<QVRRawCollint> sides;
  bool flattened = false;
  if (QVRDylDiag diag = SimpleFaceSides(face, *support, copy, sides, flattened)) return diag;
  QVRTqmRefHolder<QVRIPolyMesh> mesh2D;
  // flattened first says whether the corners follow the border in order, then whether the flat
  // mesh is usable. In both cases false is not an error but leads to the direct projection below,
  // while a nonzero diagnostic aborts.
  if (flattened)
    if (QVRDylDiag diag = FlattenSimpleFace(*support, sides, quad, mesh2D, flattened)) return diag;
  if (flattened)
    return Attach(face, new (std::nothrow) QVRTqmP2QSubdivisionMappingFaceAttribute(support, mesh2D.Get(), quad,
                                                                                    face->GetIdentifier()));
  out << kFallback;
  if (QVRDylDiag diag = Create3DProjectionMappingForFace(face, support, nullptr)) {
    out << "@@@@ Erreur dans " << ClassName() << "::Create3DProjectionMappingForFace(...), Diag = " << ToString(diag)
        << "\n";
    return diag;
  }
  return QVRDylDiag_OK;
}

// The border is walked from corner 1 and closed on it again; the sides run between the corners'
// positions along it, forward or backward as corner 2 comes before corner 3 or after it.
QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::SimpleFaceSides(QVRDylFace* face, QVRIPolyMesh& support,
                                                                        const QVRPolyMeshCopyOper& copy,
                                                                        std::vector<QVRRawCollint>& sides,
                                                                        bool& ordered) {
  const int n = face->IsQuad() ? 4 : 3;
  std::vector<int> corners(n, 0);
  for (int k = 1; k <= n; ++k) {
    QVRDylVertex* vertex = face->GetVertex(k);
    if (!vertex) return QVRDylDiag_MissingVertex;
    const int rank = vertex->GetCellRank(nullptr);
    const int point = rank >= 1 && rank <= static_cast<int>(m_vertexIntersections.size())
                          ? m_vertexIntersections[rank - 1]
                          : 0;
    // m_vertexIntersections holds numbers of the working mesh, whereas the border is read from the
    // support, so the corner goes through the copy's renumbering. A face with a domain of its own
    // has all its corners matched, because an unmatched one would have emptied its list of common
    // domains.
    corners[k - 1] = point > 0 ? copy.GetNewVertex(point) : 0;
    if (corners[k - 1] < 1) return QVRDylDiag_CellNotFound;
  }
  QVRRawCollint border;
  if (QVRDylDiag diag = ExtractOrderedBorderVertices(support, corners[0], border)) {
    QVRTqmP2QAlwaysOut() << "@@@@ Erreur dans " << ClassName() << "::ExtractOrderedBorderVertices(...), Diag = "
                         << ToString(diag) << "\n";
    return diag;
  }
  // Repeating corner 1 closes the loop and gives the last side an end. A border 4, 8, 2, 6, 1, 9
  // starting at corner 4 becomes 4, 8, 2, 6, 1, 9, 4, so its first corner stands at positions 1
  // and 7.
  border.Append(corners[0]);
  std::vector<int> positions = {1};
  for (int k = 1; k < n; ++k) {
    const int p = border.Locate(corners[k]);
    // A corner that is not on the border is an error and ends the pass, unlike corners found in
    // the wrong order, which only clear the flag below and lead to the projection.
    if (p == 0) return QVRDylDiag_CellNotFound;
    positions.push_back(p);
  }
  ordered = BuildSides(border, positions, sides);
  return QVRDylDiag_OK;
}

// Tells three outcomes apart. A nonzero diagnostic stops the whole pass; QVRDylDiag_OK with
// flattened false asks the caller for direct projection; QVRDylDiag_OK with flattened true means
// that mesh2D can be given to the attribute.
QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::FlattenSimpleFace(QVRIPolyMesh& support,
                                                                          const std::vector<QVRRawCollint>& sides,
                                                                          bool quad,
                                                                          QVRTqmRefHolder<QVRIPolyMesh>& mesh2D,
                                                                          bool& flattened) {
  QVRPWXOutput& out = QVRTqmP2QAlwaysOut();
  // Cleared first because the caller passes in the variable that still holds true from the side
  // test; the early returns with QVRDylDiag_OK rely on it being false.
  flattened = false;
  QVRRawCollint fixed;
  QVRRawColldouble targets;
  if (QVRDylDiag diag = BuildParameterisationConstraints(support, sides, quad, fixed, targets)) {
    out << "@@@@ Erreur dans " << ClassName() << "::BuildParameterisationConstraints(...), Diag = " << ToString(diag)
        << "\n";
    return diag;
  }
  mesh2D = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New());
  if (!mesh2D) return QVRDylDiag_NoMemory;
  if (!QVRPolyMeshCopyOper().Run(&support, mesh2D.Get())) return QVRDylDiag_OperationFailed;
  bool twisted = false;
  // A failure to impose the parameters is taken as an invalid flattening and not passed on as an
  // error, so the face still gets a mapping by projection.
  if (ImposeUVParamInMesh2D(support, *mesh2D.Get(), fixed, targets, twisted) != QVRDylDiag_OK) {
    out << "@@@@ Erreur dans QVRTqmP2QSubdivFacesSupportExtractorPrivate::ImposeUVParamInMesh2D(...), la "
           "paramétrisation est considérée comme invalide\n";
    return QVRDylDiag_OK;
  }
  // Here a diagnostic means that the check itself could not be done, which is an error. A twist
  // that was found comes back through the flag and only rejects the flat mesh.
  if (QVRDylDiag diag = CheckTwistsInFlattenMesh(*mesh2D.Get(), twisted)) {
    out << "@@@@ Erreur dans " << ClassName() << "::CheckTwistsInFlattenMesh(...)\n";
    return diag;
  }
  if (twisted) {
    out << "Une mise à plat est twistée, mesh 2D invalide\n";
    return QVRDylDiag_OK;
  }
  flattened = true;
  return QVRDylDiag_OK;
}

// ---------------------------------------------------------------------------------------------
// Shared domains

QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::MapDylFaceOnSharedPolyDomains() {
  if (!m_baseMesh) return QVRDylDiag_NoMesh;
  QVRListPtrQVRDylFace* faces = nullptr;
  m_baseMesh->GetFaces(faces);
  if (!faces) return QVRDylDiag_MissingList;
  for (std::size_t k = 0; k < m_sharedList.size(); ++k) {
    QVRTqmP2QMappingDomain* domain = m_sharedList[k].get();
    // The support meshes of shared domains were already made by LinkSharedDomains, unlike those of
    // simple domains, so a missing one stops the pass.
    if (!domain || !domain->GetSupportMesh()) return QVRDylDiag_NoMemory;
    if (QVRDylDiag diag = MapSharedDomain(*domain, static_cast<int>(k) + 1)) return diag;
  }
  return QVRDylDiag_OK;
}

// The patch is flattened as a whole; a face whose corners are all found on it keeps their UVs.
QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::MapSharedDomain(QVRTqmP2QMappingDomain& domain,
                                                                        int position) {
  QVRPWXOutput& out = QVRTqmP2QAlwaysOut();
  QVRListPtrQVRDylFace* list = nullptr;
  m_baseMesh->GetFaces(list);
  // The faces of the patch are found by comparing domain addresses, which works because all faces
  // of a shared patch point to the same object in m_sharedList.
  std::vector<QVRDylFace*> faces;
  for (int k = 1; k <= list->Size(); ++k) {
    QVRDylFace* face = (*list)[k];
    const int rank = face ? face->GetCellRank(nullptr) : 0;
    if (rank >= 1 && rank <= static_cast<int>(m_faceDomains.size()) && m_faceDomains[rank - 1] == &domain)
      faces.push_back(face);
  }

  // The support, numbered without gaps, as 0-based arrays.
  QVRIPolyMesh& support = *domain.GetSupportMesh();
  const int vertexCount = support.GetMaxVertexNumber();
  // Declared before the parameterisation operator, which is given raw pointers to their data: the
  // vectors are therefore destroyed after it. They must not be resized while it is in use.
  std::vector<int> triangles, neighbours;
  std::vector<double> coordinates;
  if (!SupportArrays(support, triangles, neighbours, coordinates)) return QVRDylDiag_NoMemory;
  // Three corner entries per triangle, so 36 entries stand for 12 triangles.
  const int triangleCount = static_cast<int>(triangles.size()) / 3;
  // Built once for the patch and handed to each face, both when locating corners on the flattened
  // patch and in the projection fallback.
  const QVRPolyMeshProjectionOperator projection(&support, UsesProjectionTolerance() ? GetFactoryTolerance() : nullptr);
  std::unique_ptr<QVRParamOperator> parameterisation =
      NewParamOperator(triangles.data(), neighbours.data(), coordinates.data(), triangleCount, vertexCount);
  if (!parameterisation) return QVRDylDiag_OperatorNotCreated;

  // Zero is the success value of Run. Anything else skips the flat mesh and leaves the faces to
  // direct projection.
  bool flattened = parameterisation->Run() == 0;
  if (flattened) {
    QVRIPolyMesh* flat = nullptr;
    if (BuildFlattenMesh(triangles.data(), triangleCount, vertexCount, parameterisation.get(), flat) !=
            QVRDylDiag_OK ||
        !flat) {
      out << "@@@@ Erreur dans " << ClassName() << "::BuildFlattenMesh(...)\n";
      return QVRDylDiag_OperationFailed;
    }
    // The flat mesh is stored before the twist test and stays with the domain even if it is
    // rejected; in that case the faces are mapped without it.
    domain.SetFlattenMesh(flat);
    bool twisted = false;
    if (QVRDylDiag diag = CheckTwistsInFlattenMesh(*flat, twisted)) {
      out << "@@@@ Erreur dans " << ClassName() << "::CheckTwistsInFlattenMesh(...)\n";
      return diag;
    }
    if (twisted) {
      out << "Une mise à plat est twistée, mesh 2D invalide\n";
      flattened = false;
    }
  }
  if (flattened) {
    for (QVRDylFace* face : faces)
      if (QVRDylDiag diag = MapSharedFace(face, domain, position, projection, *parameterisation)) return diag;
    return QVRDylDiag_OK;
  }
  // Reached when Run failed and also when the flat mesh is twisted. The choice holds for the whole
  // patch: either its faces are all tried on the flattening or they are all projected.
  out << "@@@@ Erreur dans QVRParamOperator::Run(...)\n" << kFallback;
  for (QVRDylFace* face : faces) {
    if (!face) return QVRDylDiag_FaceRefused;
    if (QVRDylDiag diag = Create3DProjectionMappingForFace(face, &support, &projection)) {
      out << "@@@@ Erreur dans " << ClassName() << "::Create3DProjectionMappingForFace(...), Diag = "
          << ToString(diag) << "\n";
      return diag;
    }
  }
  return QVRDylDiag_OK;
}

// A corner is found on the support when its projection falls on a triangle corner (weight at
// least 0.999).
QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::MapSharedFace(QVRDylFace* face,
                                                                      QVRTqmP2QMappingDomain& domain, int position,
                                                                      const QVRPolyMeshProjectionOperator& projection,
                                                                      const QVRParamOperator& parameterisation) {
  QVRPWXOutput& out = QVRTqmP2QAlwaysOut();
  if (!face) return QVRDylDiag_FaceRefused;
  QVRIPolyMesh* support = domain.GetSupportMesh();
  const int n = face->GetNbEdges();
  std::vector<int> supportVertex(n, 0);
  // A face with more than four edges cannot use the corner UVs and goes straight to projection,
  // though its corners are still examined and reported.
  bool identified = n <= 4;
  for (int k = 1; k <= n; ++k) {
    QVRDylVertex* vertex = face->GetVertex(k);
    if (!vertex) return QVRDylDiag_MissingVertex;
    int triangle = 0;
    double w[3] = {0.0, 0.0, 0.0};
    if (projection.ComputeProjection(vertex->GetPoint(), triangle, w[0], w[1], w[2]) < 0) {
      out << "@@@@ Erreur dans QVRPolyMeshProjectionOperator::ComputeProjection(...)\n";
      return QVRDylDiag_OperationFailed;
    }
    int v[3] = {0, 0, 0};
    support->GetTriangle(triangle, v);
    // The first weight that reaches the limit decides. Weights 0.0004, 0.9995, 0.0001 select v[1],
    // while a corner in the middle of a side, with 0.5, 0.5, 0, selects nothing and its entry
    // stays 0.
    for (int c = 0; c < 3 && !supportVertex[k - 1]; ++c)
      if (w[c] >= 0.999) supportVertex[k - 1] = v[c];
    if (!supportVertex[k - 1]) {
      out << "/!\\ Impossible d'identifier le QVRDylVertex #" << vertex->GetIdentifier() << " sur le maillage 'shared' #"
          << position + 1 << "\n";
      // The loop goes on after a miss so that the other corners that cannot be found are reported
      // too. One miss is enough to map the whole face by projection.
      identified = false;
    }
  }
  if (!identified) {
    if (QVRDylDiag diag = Create3DProjectionMappingForFace(face, support, nullptr)) {
      out << "@@@@ Erreur dans " << ClassName() << "::Create3DProjectionMappingForFace(...), Diag = "
          << ToString(diag) << "\n";
      return diag;
    }
    return QVRDylDiag_OK;
  }
  auto* attribute = new (std::nothrow)
      QVRTqmP2QSubdivisionMappingFaceAttribute(support, domain.GetFlattenMesh(), n == 4, face->GetIdentifier());
  // Attached before the corner UVs are filled in, so a failure returns before the attribute is
  // used. The loop below then completes the attribute already on the face.
  if (QVRDylDiag diag = Attach(face, attribute)) return diag;
  for (int k = 1; k <= n; ++k) {
    double u = 0.0, v = 0.0;
    // supportVertex counts from 1 like the mesh, whereas the operator was built on 0-based arrays,
    // so support vertex 12 is asked for as 11.
    if (!parameterisation.GetUVforVertex(supportVertex[k - 1] - 1, u, v)) {
      out << "@@@@ Erreur dans QVRParamOperator::GetUVforVertex(...)\n";
      return QVRDylDiag_OperationFailed;
    }
    attribute->SetCornerUV(k, u, v);
    QVRDylVertex* vertex = face->GetVertex(k);
    // The corner lies on a support vertex within the weight limit, so the base vertex keeps its
    // own coordinates as its point instead of the projected ones.
    if (QVRDylDiag diag = AttachVertexPointOnce(vertex, vertex->GetCoordinates())) return diag;
  }
  return QVRDylDiag_OK;
}

// ---------------------------------------------------------------------------------------------
// Direct projection

QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorPrivate::Create3DProjectionMappingForFace(
    QVRDylFace* face, QVRIPolyMesh* mesh, const QVRPolyMeshProjectionOperator* projection) {
  // Maps a face without any flattening: its corners are projected on the mesh and the attribute is
  // built from those points. A caller with many faces on one mesh can pass its operator; with
  // null, one is built for this call alone.
  if (!face) return QVRDylDiag_NullFaceArgument;
  std::unique_ptr<QVRPolyMeshProjectionOperator> own;
  if (!projection) {
    own.reset(new (std::nothrow) QVRPolyMeshProjectionOperator(mesh, m_factory ? m_factory->GetToleranceObject() : nullptr));
    if (!own) return QVRDylDiag_OperatorNotCreated;
    // projection now points into own, which therefore stays declared at function level: it has to
    // live until the corner loop is finished.
    projection = own.get();
  }
  const int n = face->GetNbEdges();
  // At least four slots are reserved even for a triangle, whose fourth point stays as constructed,
  // and more when the face has more edges, so that each corner has its place.
  std::vector<QVRMathPoint> corners(n > 4 ? n : 4);
  for (int k = 1; k <= n; ++k) {
    QVRDylVertex* vertex = face->GetVertex(k);
    if (!vertex) return QVRDylDiag_MissingVertex;
    // Only a negative result counts as a failure here; zero and positive results are accepted.
    // Corners handled before a failure keep the points already attached to them.
    if (projection->ComputeProjection(vertex->GetPoint(), corners[k - 1]) < 0) {
      QVRTqmP2QAlwaysOut() << "@@@@ Erreur dans QVRPolyMeshProjectionOperator::ComputeProjection(...)\n";
      return QVRDylDiag_OperationFailed;
    }
    if (QVRDylDiag diag = AttachVertexPointOnce(vertex, corners[k - 1].GetCoordinates())) return diag;
  }
  return Attach(face, new (std::nothrow) QVRTqmP2QSubdivisionMappingFaceAttribute(mesh, corners.data(), n == 4,
                                                                                  face->GetIdentifier()));
}
