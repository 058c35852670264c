/*
 * Makes new meshes out of existing ones: factory polygons, bodies holding a polygon, and poly
 * meshes that belong to no factory. One path copies from poly mesh to poly mesh, reaching a
 * polygon through its view, and can then reset the vertex normals. The other gathers the point and
 * triangle arrays of one or more polygons and fills an empty polygon with them, which allows
 * merging and reversing. New objects stay in a guard or holder until they are handed over, so an
 * early return gives the caller null.
 */
#include "QVRTqmBaseMeshServices.h"

#include "QVRTqmFactoryObjectGuard.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmServicesPrint.h"

#include "QVRFyrBody.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyGeoUtil.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"

#include <vector>

namespace {

using MeshHolder = QVRTqmRefHolder<QVRIPolyMesh>;
using IteratorHolder = QVRTqmRefHolder<QVRIPolySurfaceIterator>;
using NormalLayerHolder = QVRTqmRefHolder<QVRIPolySurfaceVertexNormalLayer>;

// The empty holder stands for every failure, including a null polygon, so a freshly created
// polygon can be passed in untested.
MeshHolder ViewOf(QVRFyrPolygon* polygon) {
  QVRIPolyMesh* view = nullptr;
  if (!polygon || !polygon->GetPolyMesh(view, 0)) return MeshHolder();
  return MeshHolder::Adopt(view);
}

bool CopyWithVertexRange(QVRIPolyMesh* source, QVRIPolyMesh* target) {
  QVRPolyMeshCopyOper copy;
  // The option has to be set before Run, which does the whole copy.
  copy.ForceComputeVertexRange(1);
  return copy.Run(source, target);
}

// Sets every vertex normal of the mesh to its computed normal, negated on request. Prints the
// failure (always, or under the services' switch) and returns false when the layer or the
// iterator cannot be had.
bool ResetNormals(QVRIPolyMesh* mesh, bool negate, bool alwaysPrint) {
  // The output is null when printing is switched off and alwaysPrint is false, hence the test
  // before each message.
  QVRPWXOutput* out = QVRTqmServicesOut(alwaysPrint);
  QVRPolyGeoUtil util(mesh);
  QVRIPolySurfaceVertexNormalLayer* rawLayer = nullptr;
  mesh->GetVertexNormalLayer(rawLayer);
  NormalLayerHolder layer = NormalLayerHolder::Adopt(rawLayer);
  if (!layer) {
    if (out) *out << " ---- Erreur dans GetVertexNormalLayer  " << "\n";
    return false;
  }
  QVRIPolySurfaceIterator* rawIterator = nullptr;
  mesh->GetVertexIterator(rawIterator);
  IteratorHolder vertices = IteratorHolder::Adopt(rawIterator);
  if (!vertices) {
    if (out) *out << " ERROR QVRIPolySurfaceVertexIterator  " << "\n";
    return false;
  }
  QVRMathVector n;
  // Both failure returns come before this loop, so false means that no normal was changed. A
  // vertex whose normal cannot be computed keeps the one it has in the layer.
  for (vertices->Begin(); !vertices->End(); vertices->Next())
    if (util.GetVertexNormal(vertices->Get(), n, 0)) layer->SetNormal(vertices->Get(), negate ? -n : n);
  return true;
}

// The points and triangles of polygons gathered into one pair of arrays, triangles reversed.
struct GatheredArrays {
  std::vector<double> xyz;
  std::vector<int> indices;

  void Add(QVRFyrPolygon* polygon, bool reverse) {
    int nPoints = 0, nTriangles = 0;
    double* xyz0 = nullptr;
    int* idx0 = nullptr;
    // A polygon that gives no arrays adds nothing, and the gathering goes on without it.
    if (!polygon->GetVertexAndTriangleArrays(nPoints, xyz0, nTriangles, idx0, 1)) return;
    // Must be taken before the new points are added, since it is the number of points already
    // gathered. After a polygon of 4 points the offset is 4, so triangle (0,1,2) of the next one
    // becomes (4,5,6), or (4,6,5) when reversed. Points are not merged, so polygons that touch
    // keep separate points along their common border.
    int offset = static_cast<int>(xyz.size() / 3);
    xyz.insert(xyz.end(), xyz0, xyz0 + 3 * nPoints);
    for (int t = 0; t < nTriangles; ++t) {
      const int* c = idx0 + 3 * t;
      // Exchanging the last two corners turns the triangle the other way round and so flips its
      // normal, while its first corner stays first.
      if (reverse)
        indices.insert(indices.end(), {c[0] + offset, c[2] + offset, c[1] + offset});
      else
        indices.insert(indices.end(), {c[0] + offset, c[1] + offset, c[2] + offset});
    }
    // The arrays belong to this method once the call has succeeded, and their content has been
    // copied by now.
    delete[] xyz0;
    delete[] idx0;
  }

  // Fills an empty polygon; false when it refuses the arrays.
  bool Fill(QVRFyrPolygon* polygon) const {
    // The data pointer of an empty vector may be null, so points without triangles are passed with
    // the address of this dummy index and a count of 0.
    static const int kNoIndex = 0;
    // With no points at all the arrays are not set: the polygon is finalized empty and the result
    // is still true.
    if (!xyz.empty() &&
        !polygon->SetVertexAndTriangleArrays(static_cast<int>(xyz.size() / 3), xyz.data(),
                                             static_cast<int>(indices.size() / 3),
                                             indices.empty() ? &kNoIndex : indices.data()))
      return false;
    polygon->Finalize();
    return true;
  }
};

// The type code is checked before the cast; null and cells of another type give null, which lets
// loops skip them.
QVRFyrPolygon* AsPolygon(QVRFyrCell* cell) {
  return cell && cell->GetTypeCode() == QVRFyrPolygon::kTypeCode ? static_cast<QVRFyrPolygon*>(cell) : nullptr;
}

// Gathers the polygon cells of the list into `target` (every triangle reversed).
bool FillFromCells(QVRListPtrQVRFyrCell& cells, QVRFyrPolygon* target) {
  // A list without polygon cells is no failure here: the target ends up empty and finalized.
  GatheredArrays arrays;
  for (QVRFyrCell* cell : cells.Vector())
    if (QVRFyrPolygon* polygon = AsPolygon(cell)) arrays.Add(polygon, true);
  return arrays.Fill(target);
}

}  // namespace

void QVRTqmBaseMeshServices::CreateFyrPolygonFromPolyMesh(QVRGeoFactory* factory, QVRIPolyMesh* mesh, int normalMode,
                                                          QVRFyrPolygon*& polygon) {
  polygon = nullptr;
  QVRGeoFactoryProtected* protectedFactory = QVRGeoFactory::GetFactoryProtectedInterface(factory);
  if (!protectedFactory || !mesh) {
    QVRTqmReportBadInput("CreateFyrPolygonFromPolyMesh", "no factory or no mesh");
    return;
  }
  QVRTqmFactoryObjectGuard<QVRFyrPolygon> made(protectedFactory, protectedFactory->CreateFyrPolygon(nullptr));
  MeshHolder view = ViewOf(made.Get());
  if (!view || !CopyWithVertexRange(mesh, view.Get())) return;
  // Only a negative normalMode has an effect. If the normals cannot be reset, the polygon is still
  // handed over with its copied triangles, leaving before the Refresh and Finalize below.
  if (normalMode < 0 && !ResetNormals(view.Get(), true, false)) {
    polygon = made.Release();
    return;
  }
  // The view is let go first, so it is no longer held while the polygon is refreshed and
  // finalized.
  view.Reset();
  made->Refresh();
  made->Finalize();
  polygon = made.Release();
}

void QVRTqmBaseMeshServices::CreatePolyMeshFromFyrPolygon(QVRGeoFactory* /*factory*/, QVRFyrPolygon* polygon,
                                                          int normalMode, QVRIPolyMesh*& mesh) {
  mesh = nullptr;
  if (!polygon) {
    QVRTqmReportBadInput("CreatePolyMeshFromFyrPolygon", "no polygon");
    return;
  }
  // Declared outside the block so that it outlives the session: the polygon is needed only for the
  // copy, and the normals are then reset on the result alone.
  MeshHolder result;
  {
    QVRTqmPolygonSession session(polygon);
    MeshHolder view = ViewOf(polygon);
    result = MeshHolder::Adopt(QVRPolyMeshImpl::New(1, 0, 0));
    if (!view || !result || !CopyWithVertexRange(view.Get(), result.Get())) return;
  }
  // The outcome is not tested: a failure is printed whatever the print switch says, and the mesh
  // is returned with the normals the copy gave it.
  if (normalMode < 0) ResetNormals(result.Get(), true, true);
  mesh = result.Detach();
}

QVRFyrPolygon* QVRTqmBaseMeshServices::CopyMesh(QVRListPtrQVRFyrCell& cells) {
  // Lists count from 1. The first cell supplies the factory even if it is not a polygon, so a null
  // first cell refuses the whole list, whereas a later null is just skipped.
  QVRGeoFactory* factory = cells.IsEmpty() || !cells[1] ? nullptr : cells[1]->GetFactory(1, 8);
  if (!factory) {
    QVRTqmReportBadInput("CopyMesh", "no first cell or no factory");
    return nullptr;
  }
  QVRTqmFactoryObjectGuard<QVRFyrPolygon> copy(factory, factory->CreateFyrPolygon(nullptr));
  if (!copy || !FillFromCells(cells, copy.Get())) return nullptr;
  return copy.Release();
}

QVRFyrPolygon* QVRTqmBaseMeshServices::CopyMesh(QVRFyrPolygon* polygon, unsigned char reorient) {
  QVRGeoFactory* factory = polygon ? polygon->GetFactory(1, 8) : nullptr;
  if (!factory) {
    QVRTqmReportBadInput("CopyMesh", "no polygon or no factory");
    return nullptr;
  }
  QVRTqmFactoryObjectGuard<QVRFyrPolygon> copy(factory, factory->CreateFyrPolygon(nullptr));
  if (!copy) return nullptr;
  // The copy is reoriented, never the source: callers keep their polygon as they gave it.
  GatheredArrays arrays;
  // With reorient 0 the corners keep their order; otherwise each triangle is reversed while it is
  // gathered.
  arrays.Add(polygon, reorient != 0 && polygon->HasTriangles());
  if (!arrays.Fill(copy.Get())) return nullptr;
  return copy.Release();
}

QVRFyrPolygon* QVRTqmBaseMeshServices::CopyMesh(QVRFyrBody* body) {
  if (!body) {
    QVRTqmReportBadInput("CopyMesh", "no body");
    return nullptr;
  }
  // A body without polygon cells gives an empty list, which the list overload reports and answers
  // with null. The result is one merged polygon with reversed triangles.
  QVRListPtrQVRFyrCell cells = body->GetCells(QVRFyrPolygon::kTypeCode, 0);
  return CopyMesh(cells);
}

QVRFyrPolygon* QVRTqmBaseMeshServices::CopyMesh(QVRFyrBody* body, QVRFyrBody*& newBody) {
  newBody = nullptr;
  QVRListPtrQVRFyrCell cells;
  if (body) cells = body->GetCells(QVRFyrPolygon::kTypeCode, 0);
  // Zero or several polygon cells leave the source null, as does a null body, so all these cases
  // share one refusal below.
  QVRFyrPolygon* source = cells.Size() == 1 ? AsPolygon(cells[1]) : nullptr;
  QVRGeoFactory* factory = body ? body->GetFactory(1, 8) : nullptr;
  if (!source || !factory) {
    QVRTqmReportBadInput("CopyMesh", "no body of exactly one polygon cell");
    return nullptr;
  }
  QVRTqmFactoryObjectGuard<QVRFyrBody> made(factory, factory->CreateFyrBody(0));
  // The polygon is created for the new body, so the guard is put on the body and not on the
  // polygon.
  QVRFyrPolygon* polygon = made ? factory->CreateFyrPolygon(made.Get()) : nullptr;
  if (!polygon) return nullptr;
  QVRListPtrQVRFyrCell listed;
  source->GetCells257(listed);
  if (!FillFromCells(listed, polygon)) return nullptr;
  made->AddCell(polygon);
  made->Finalize();
  // Set at the very last step, so the caller gets both the body and its polygon or neither.
  newBody = made.Release();
  return polygon;
}

QVRIPolyMesh* QVRTqmBaseMeshServices::CopyMesh(QVRIPolyMesh* mesh) {
  if (!mesh) {
    QVRTqmReportBadInput("CopyMesh", "no poly mesh");
    return nullptr;
  }
  MeshHolder copy = MeshHolder::Adopt(QVRPolyMeshImpl::New(1, 1, 0));
  if (!copy || !CopyWithVertexRange(mesh, copy.Get())) return nullptr;
  // Normals are recomputed without negation. A failure does not stop the copy from being returned.
  ResetNormals(copy.Get(), false, false);
  return copy.Detach();
}

QVRFyrPolygon* QVRTqmBaseMeshServices::CopyOfFyrPolygon(QVRGeoFactory* factory, QVRFyrPolygon* polygon) {
  QVRGeoFactoryProtected* protectedFactory = QVRGeoFactory::GetFactoryProtectedInterface(factory);
  // Bad input gives null without a report, unlike the CopyMesh overloads.
  if (!protectedFactory || !polygon) return nullptr;
  QVRTqmFactoryObjectGuard<QVRFyrPolygon> copy(protectedFactory, protectedFactory->CreateFyrPolygon(nullptr));
  MeshHolder target = ViewOf(copy.Get());
  MeshHolder source = ViewOf(polygon);
  // The operator is used directly, so the vertex range is not forced as in CopyWithVertexRange.
  QVRPolyMeshCopyOper oper;
  if (!target || !source || !oper.Run(source.Get(), target.Get())) return nullptr;
  return copy.Release();
}
