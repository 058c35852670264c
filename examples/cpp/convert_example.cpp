// Converts the bundled wavy annulus: its inner circle carries the value 0, its outer circle 1.
#include "QVRTqmP2QConstraint.h"
#include "QVRTqmPolygonToBaseMesh.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjPolygonIO.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 1;
  QVRGeoFactory factory(1e-3);  // resolution of the model
  std::string error;
  QVRFyrPolygon* polygon = QVRObjPolygonIO::Read(&factory, argv[1], error);
  if (!polygon) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  // Two closed loops of 1-based vertex numbers: points 1..48 and 385..432 of the example.
  QVRTqmP2QConstraint* loops[2] = {new QVRTqmP2QConstraint, new QVRTqmP2QConstraint};
  for (int k = 0; k < 2; ++k) {
    for (int v = 1; v <= 48; ++v) loops[k]->AddVertex(k * 384 + v);
    loops[k]->SetClosed(1);
    loops[k]->SetValue(k);
  }

  QVRTqmPolygonToBaseMesh* p2q = QVRTqmCreatePolygonToBaseMesh(&factory, polygon, nullptr);
  for (QVRTqmP2QConstraint* loop : loops) p2q->AddConstraint(loop);  // the operator takes a reference
  p2q->SetNbFlows(1, 24);  // gradient flows
  p2q->SetNbFlows(0, 4);   // iso flows
  int code = p2q->Run_ComputeFlowLines();
  if (code == 0) code = p2q->RunGrd();
  if (code == 0) code = p2q->RunIso();
  if (code == 0) code = p2q->Run_Intersection();
  if (code == 0) code = p2q->Run_CreateBaseMesh(false);
  QVRDylMesh* baseMesh = code == 0 ? p2q->GetBaseMesh() : nullptr;  // a new reference
  if (baseMesh) {
    QVRObjBaseMeshIO::Write(baseMesh, argv[2], error);
    std::printf("%d faces\n", baseMesh->GetNbFaces());
    baseMesh->Release();
  }
  delete p2q;
  for (QVRTqmP2QConstraint* loop : loops) loop->Release();  // records are reference counted
  factory.Remove(polygon);  // the factory owns what it creates
  return code == 0 ? 0 : 3;
}
