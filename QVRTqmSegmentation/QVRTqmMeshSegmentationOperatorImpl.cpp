/*
 * Drives the segmentation from vertex records to final regions and gives access to the results.
 * Run starts the pipeline once: vertex elements, sharp vertices, curvatures, clustering, region
 * growing, merging, boundary edges, region boundaries and final regions, with flags that end it
 * early. The steps pass their results on through the member lists, and the first failing step
 * decides the diag. The getters mostly lend lists that the operator goes on owning, and Clear
 * takes everything down in a fixed order.
 */
#include "QVRTqmMeshSegmentationOperatorImpl.h"

#include "QVRTqmContourTrackingOperator.h"
#include "QVRTqmCurvatureOperator.h"
#include "QVRTqmMeshCluster.h"
#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmMeshRegionImpl.h"
#include "QVRTqmMeshRegionsConnexity.h"
#include "QVRTqmMeshTriangleAttribute.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRDylHighResTimer.h"
#include "QVRMathBox.h"


// Clear cannot be left to this destructor: the form's part is already gone by then, so its HasMesh
// and DetachRecords could no longer be reached. The definition sits here because the owned
// operators must be complete types when they are deleted.
QVRTqmMeshSegmentationOperatorImpl::~QVRTqmMeshSegmentationOperatorImpl() = default;

// Settings are put back to their defaults here, so setters have to be called afterwards to have an
// effect.
void QVRTqmMeshSegmentationOperatorImpl::Initialise(int vertices, int triangles, const QVRMathBox& box) {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  out << "\n-------------------------------------------\n"
      << "Nbre de vertex dans le maillage: " << vertices << "\n"
      << "Nbre de triangles dans le maillage: " << triangles << "\n"
      << "-------------------------------------------\n\n";
  m_sharpAngle = GetDefaultSharpAngle();
  m_clustersNumber = GetDefaultClustersNumber();
  m_maxDistanceBetweenRegions = GetDefaultMaxDistanceBetweenRegions();
  m_maxRegionsNumber = GetDefaultMaxRegionsNumber();
  // Lengths are scaled by a thousandth of the diagonal: a diagonal of 250 gives a coefficient of
  // 0.25.
  const double diagonal = box.GetDiagonal();
  out << "Longueur de la diagonale de la bounding box: " << diagonal << "\n";
  // A mesh without extent keeps the unit scale: the quadric fits divide by it.
  m_normalizationCoeff = diagonal > 0.0 ? diagonal / 1000.0 : 1.0;
  out << "NormalizationCoeff = " << m_normalizationCoeff << "\n";
}

void QVRTqmMeshSegmentationOperatorImpl::Clear() {
  // The tracking operator reads the records when it deletes its candidate edges.
  m_contourTracker.reset();
  // The mesh refers to the records, so they are detached before their memory goes.
  if (HasMesh()) DetachRecords();
  m_triangleRecords.reset();
  m_triangleRecordCount = 0;
  m_sharpVertices.RemoveAll();
  for (QVRTqmMeshCluster* cluster : m_clusters) delete cluster;
  m_clusters.clear();
  // Records handed to the caller keep no pointer to what is freed here.
  if (m_elementsHandedOut)
    for (QVRTqmMeshClusterElement* element : m_elementPointers)
      if (element) {
        // These writes go to elements the caller now owns, so that array must still exist when the
        // operator is cleared.
        element->RemoveAllCBE();
        element->RemoveAllOpenCBE();
        element->RemoveAllPE();
        element->SetContainingCluster(nullptr);
      }
  if (m_ownsElements) delete[] m_elements;
  m_elements = nullptr;
  m_elementPointers.clear();
  for (void* p : m_regions.Vector())
    if (p) static_cast<QVRTqmMeshRegion*>(p)->Release();
  m_regions.RemoveAll();
  for (void* p : m_finalRegions.Vector())
    if (p) static_cast<QVRTqmMeshRegion*>(p)->Release();
  m_finalRegions.RemoveAll();
  for (QVRTqmMeshEdge* edge : m_boundaryEdges.Vector()) delete edge;
  m_boundaryEdges.RemoveAll();
  m_curvature.reset();
  m_connexity.Reset();
}

// A number below 1 sets the diag, and Run then returns it without starting; a valid number given
// later does not reset it.
void QVRTqmMeshSegmentationOperatorImpl::SetClustersNumber(int clusters) {
  m_clustersNumber = clusters;
  if (clusters < 1) m_diag = QVRDylDiag_BadClustersNumber;
}

void QVRTqmMeshSegmentationOperatorImpl::SetMaxRegionsAndDistance(int regions, double distance) {
  m_maxRegionsNumber = regions;
  m_maxDistanceBetweenRegions = distance;
}

void QVRTqmMeshSegmentationOperatorImpl::SetMinRegionArea(double area) {
  m_minRegionArea = area;
  m_minAreaGiven = 1;
}

// Vertex numbers start at 1, so vertex 1 is entry 0. Null comes back for a number out of range and
// also for a number that has no vertex, so callers have to test it.
QVRTqmMeshClusterElement* QVRTqmMeshSegmentationOperatorImpl::ElementOf(int v) const {
  return (v >= 1 && v <= static_cast<int>(m_elementPointers.size())) ? m_elementPointers[v - 1] : nullptr;
}

QVRTqmMeshTriangleAttribute* QVRTqmMeshSegmentationOperatorImpl::RecordOf(int t) const {
  return (t >= 1 && t <= m_triangleRecordCount) ? &m_triangleRecords[t - 1] : nullptr;
}

// The pipeline runs at most once per operator. A second call returns the first result, and a diag
// set beforehand prevents the run.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::Run() {
  if (m_diag || m_runDone) return m_diag;
  m_runDone = true;
  m_diag = RunPipeline();
  return m_diag;
}

// Calls the step through its member pointer and prints its time even when it failed. The answer is
// true on success; the code itself goes out through `diag`.
bool QVRTqmMeshSegmentationOperatorImpl::RunStep(Step step, const char* name, const char* words, QVRDylDiag& diag) {
  QVRDylHighResTimer timer;
  timer.Start();
  diag = (this->*step)();
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  out << "\t-------> Temps pour " << words << ": " << timer.GetTime(0) << " ms\n";
  if (diag) out << "@@@@@ Erreur dans " << ClassName() << "::" << name << "\n";
  return diag == QVRDylDiag_OK;
}

QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::RunPipeline() {
  using Self = QVRTqmMeshSegmentationOperatorImpl;
  QVRDylDiag diag = QVRDylDiag_OK;
  if (!RunStep(&Self::BuildElementsList, ElementsStepName(), "la construction des éléments", diag)) return diag;
  if (!RunStep(&Self::DetectSharpVertices, "DetectSharpVertices", "la détection des éléments sharp", diag)) return diag;
  // Stopping early on request counts as success; the lists of the later steps just stay empty.
  if (m_stopAfterSharp) return QVRDylDiag_OK;
  if (!RunStep(&Self::ComputeCurvaturesOnVertices, "ComputeCurvaturesOnVertices", "le calcul des courbures", diag))
    return diag;
  if (!RunStep(&Self::RunCurvatureClustering, "RunCurvatureClustering", "le clustering", diag)) return diag;
  if (m_stopAfterClustering) return QVRDylDiag_OK;
  if (!RunStep(&Self::RunRegionGrowing, "RunRegionGrowing", "l'étape de Region Growing", diag)) return diag;
  if (!m_regionMerging) return QVRDylDiag_OK;
  if (!RunStep(&Self::RunRegionMergingStep, "RunRegionMerging(...)", "l'étape de Region Merging", diag)) return diag;
  if (!RunStep(&Self::RunExtractBoundaryEdges, "RunExtractBoundaryEdges", "l'étape d'extraction des edges frontière",
               diag))
    return diag;
  const char* name = m_contourTracking ? "RunContourTracking" : "RunComputeRegionBoundaries";
  const char* words = m_contourTracking ? "l'étape de Contour Tracking" : "l'étape de calcul des frontières des régions";
  if (!RunStep(&Self::RunBoundariesStep, name, words, diag)) return diag;
  if (!m_extractFinalRegions) return QVRDylDiag_OK;
  // As the last step its boolean answer is not needed: `diag` already carries the result.
  RunStep(&Self::RunExtractFinalRegions, "RunExtractFinalRegions", "l'extraction des régions finales", diag);
  return diag;
}

QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::RunBoundariesStep() {
  return m_contourTracking ? RunContourTracking() : RunComputeRegionBoundaries();
}

// The caller receives a reference of its own and has to release it. The diag can be OK with a null
// connexity, for instance when the output is switched off, so the pointer must be tested as well.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::GetRegionsConnexity(QVRTqmMeshRegionsConnexity*& connexity) {
  connexity = nullptr;
  if (m_diag || !m_connexityOutput || !m_connexity) return m_diag;
  m_connexity->AddRef();
  connexity = m_connexity.Get();
  return m_diag;
}

// Ownership of the array passes to the caller on the first successful call, to be freed with
// delete[]. Later calls return 0 and null.
int QVRTqmMeshSegmentationOperatorImpl::GetVertexElements(QVRTqmMeshClusterElement*& elements) {
  elements = nullptr;
  if (!m_elements || !m_ownsElements) return 0;
  elements = m_elements;
  m_ownsElements = 0;
  m_elementsHandedOut = true;
  return m_elementCount;
}

// Lends the vector's own storage, which is valid until the clusters are rebuilt or cleared.
int QVRTqmMeshSegmentationOperatorImpl::GetClusters(QVRTqmMeshCluster**& clusters) {
  clusters = m_clusters.empty() ? nullptr : m_clusters.data();
  return static_cast<int>(m_clusters.size());
}

int QVRTqmMeshSegmentationOperatorImpl::GetSharpVertices(QVRRawCollPV*& vertices) {
  vertices = &m_sharpVertices;
  return m_sharpVertices.Size();
}

int QVRTqmMeshSegmentationOperatorImpl::GetRegions(QVRRawCollPV*& regions) {
  regions = &m_regions;
  return m_regions.Size();
}

int QVRTqmMeshSegmentationOperatorImpl::GetBoundaryEdges(QVRListPtrQVRTqmMeshEdge*& edges) {
  edges = &m_boundaryEdges;
  return m_boundaryEdges.Size();
}

// The edges exist only if contour tracking was run; otherwise the result is null and 0.
int QVRTqmMeshSegmentationOperatorImpl::GetContourTrackingResult(QVRListPtrQVRTqmMeshEdge*& edges) {
  edges = nullptr;
  return m_contourTracker ? m_contourTracker->GetResult(edges) : 0;
}

int QVRTqmMeshSegmentationOperatorImpl::GetFinalRegions(QVRRawCollPV*& regions) {
  regions = &m_finalRegions;
  return m_finalRegions.Size();
}
