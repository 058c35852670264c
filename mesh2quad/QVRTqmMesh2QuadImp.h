#pragma once

#include "QVRTqmMesh2Quad.h"
#include "QVRTqmMesh2QuadRawMesh.h"
#include "QVRTqmRefHolder.h"

#include "InstantMeshes.h"

#include "QVRDylLists.h"
#include "QVRHTable.h"
#include "QVRListVal.h"
#include "QVRMathPoint.h"
#include "QVRRawColl.h"

#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class QVRMeshValidity;
class QVRDylMesh;
class QVRExtPWXReplay;
class QVRMathBox;
class QVRPolyBody;
class QVRPWXStream;
class QVRTqmProjectionPointSubdiv;
class QVRGeoFactory;
class QVRIPolyMesh;
class QVRSoftwareConfiguration;
class QVRTolerance;

/// Implementation of the Mesh2Quad operator: every option with its default and the working state
/// of a run. Fields named after the operator's record keys keep those names. Exported for the
/// library's tests only; callers use QVRTqmMesh2Quad.
class QVRTQM_API QVRTqmMesh2QuadImp : public QVRTqmMesh2Quad {
public:
  /// Base road on the caller's factory.
  QVRTqmMesh2QuadImp(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration, QVRTolerance* tolerance,
                     QVRIPolyMesh* mesh);
  /// Poly road on a factory of the operator's own; a face count below 1 takes the mesh's triangle
  /// count.
  QVRTqmMesh2QuadImp(QVRSoftwareConfiguration* configuration, QVRTolerance* tolerance, QVRIPolyMesh* mesh,
                     int nbFaces);
  ~QVRTqmMesh2QuadImp() override;

  const QVRString* GetOperatorId() const override { return &_OperatorId; }
  QVRSoftwareConfiguration* GetSoftwareConfiguration() const override { return SoftwareConfiguration; }
  void Dump(QVRPWXOutput& out) override;
  int CheckInput(QVRPWXOutput& out) override;
  void DumpOutput(QVRPWXOutput& out) override;
  int CheckOutput(QVRPWXOutput& out) override;
  unsigned char ValidateOutput(QVRPWXStream& stream, QVRPWXOutput& out, int flag) override;

  void SetRemeshInputOption(int method, bool reprojection, bool irregular) override;
  void detect_sharp_edges(double angle) override;
  void SetParameters(bool extrinsic, bool dominant, bool align, unsigned int iterations) override;
  void AlignOnlyOnImposedBoundaries(std::vector<int>& vertexNums) override;
  void DisableHoleCheck() override;
  void fill_small_Holes(double threshold) override;
  void SetListOfFixedVertices(QVRListValQVRMathPoint& points) override;
  void GenerateAdjacencyMatrixMode(int mode) override;
  void SetLevelOfReconstruction(int level) override;
  void SetQualityParameters(bool bordersAlignment, int orientationType, bool smoothResult) override;
  void SetMeshSizeParams(double size, double min, double max, unsigned char doNotSubdivide) override;
  void SetSurfaceDensity(int nbFaces, unsigned char doNotSubdivide) override;
  void SetTargetMeshSupport(QVRIPolyMesh* support) override;
  void NeedToCleandata() override;
  QVRDylMesh* GetBaseMesh() override;
  QVRIPolyMesh* GetPolyMesh() override;
  double GetMeshSizeParam() override;

  /// Recordable: a new replay extension, versions 1 and 2.
  QVRExtPWXReplay* IsRecordable(short& major, short& minor) override;
  /// Input record: the operator's, then a header holding the input as a poly body and as a
  /// polygon, the configuration and every option. Nothing but a message without input.
  void WriteInput(QVRPWXStream& stream) override;
  /// Output record: whether there is a result, then its size parameter and counts.
  void WriteOutput(QVRPWXStream& stream) override;
  /// A new body (one reference) with one face on the mesh and, for each border loop, two face
  /// edges between two face vertices; false (null) without mesh or triangle.
  static unsigned char convert_polymesh_to_polyBody(QVRIPolyMesh* mesh, QVRPolyBody*& body);

  /// Box of the base mesh's vertices and its two corners (all reset first). 0; 1 for a null mesh
  /// or one without vertex.
  static int compute_bounding_box_of_basemesh(QVRDylMesh* mesh, QVRMathBox& box, QVRMathPoint& low,
                                              QVRMathPoint& high);
  /// Sum of the triangle areas of the mesh; 0 for a null mesh.
  static void compute_area_of_polymesh(QVRIPolyMesh* mesh, double& area);

  // Remesher matrices. Face matrices hold 0-based vertex columns, one column per face.

  /// The mesh's triangles (3 rows) and the vertices they use (3 rows, in order of first use).
  /// 0; E_FAIL for a null mesh or a triangle naming a vertex without position; the failing call's
  /// code when an iterator or the position layer cannot be had. Keeps the column of each vertex
  /// number for ColumnOfVertexNum.
  long meshToMatrices(QVRIPolyMesh*& mesh, QVRRemeshFaceMatrix& faces, QVRRemeshVertexMatrix& vertices);
  /// Column of a vertex number of the last meshToMatrices; -1 for a vertex it did not hand out.
  int ColumnOfVertexNum(int vertexNum) const;
  /// Poly road: a new poly mesh of the triangles (3 rows) replaces (and releases) `mesh`.
  /// 0x800C0303 for matrices without columns, 0x800C0302 when no mesh can be made, E_FAIL for a
  /// face that is not a triangle of existing vertices (the partly filled mesh stays in `mesh`).
  long matricesToMesh(const QVRRemeshFaceMatrix& faces, const QVRRemeshVertexMatrix& vertices, QVRIPolyMesh*& mesh);
  /// Base road: faces of 4 rows, a triangle repeating its third corner. With the default back end
  /// the fans of triangles around a centre vertex become the polygon they split; vertices with an
  /// undefined coordinate are dropped with their faces. On success the new mesh replaces (and
  /// releases) `mesh`. 0x800C0303 for matrices without columns; E_FAIL for another row count, an
  /// index beyond the vertices, or a mesh without face (`mesh` untouched).
  long matricesToMesh(const QVRRemeshFaceMatrix& faces, const QVRRemeshVertexMatrix& vertices, QVRDylMesh*& mesh);
  /// Adds the vertices (three coordinates each) and the triangles of the face list (1-based
  /// numbers, -1 after each face, 0 at the end) to the mesh. 0; 1 for a null mesh or a face that
  /// is not a triangle of the added vertices. The int is not read.
  static int CreatePolyMesh(std::vector<double>& coordinates, std::vector<int>& faces, int, QVRIPolyMesh* mesh);

  // Remesher back ends.

  /// Remeshes the input matrices into the output ones with the back end the options choose. 0 or
  /// E_FAIL; the outputs are not to be used after a failure.
  long run(QVRRemeshFaceMatrix& inFaces, QVRRemeshVertexMatrix& inVertices, QVRRemeshFaceMatrix& outFaces,
           QVRRemeshVertexMatrix& outVertices);
  /// run() and matricesToMesh() into `mesh` (a QVRDylMesh or a QVRIPolyMesh), as they would one
  /// after the other. When the remesher joined back a piece that its lattice cut off at a thin neck
  /// (in its result or in a try of its face-count search) and the repaired mesh fails the validity
  /// report, both run again at the same count without joining, and that result replaces it.
  template <class Mesh>
  long RemeshMatricesInto(QVRRemeshFaceMatrix& inFaces, QVRRemeshVertexMatrix& inVertices, Mesh*& mesh);
  /// The imposed alignment as 0-based columns of the last meshToMatrices, the only numbering the
  /// remesher knows: vertex numbers without a column are dropped.
  std::vector<int> ImposedAlignmentColumns() const;

  // The two roads as single operations on a given mesh.

  /// Holes of the mesh as a run records them (vertex numbers, the first repeated last): count 0
  /// and null for a null or closed mesh, else a new array of `nbHoles` lists that the caller
  /// frees with delete[].
  void CheckIfMeshIsOpenOrClose(QVRIPolyMesh* mesh, int& nbHoles, QVRRawCollint*& holes);
  /// Base road on `mesh` (the working mesh for the call): HolesOfInput becomes the mesh's holes,
  /// then matrices, remesher and repairs. 0 with a new base mesh in `baseMesh` that the caller
  /// releases; 0x800C0300 for a missing mesh or one without vertex, 0x800C0302 when no base mesh
  /// can be made, else the first failing step's code, with `baseMesh` null.
  long generateBaseMesh(QVRIPolyMesh*& mesh, QVRDylMesh*& baseMesh);
  /// Poly road on `mesh`, as generateBaseMesh: 0 with a new poly mesh in `polyMesh` (cleared
  /// first) that the caller releases; on failure the code and `polyMesh` null.
  long generatePolyMesh(QVRIPolyMesh* mesh, QVRIPolyMesh*& polyMesh);
  /// Whether the remesher can make the result the options ask of `inputTriangles` triangles of
  /// total area `area` within the memory of the machine: a positive finite size, a face count
  /// that the remesher's 32-bit indices and the physical memory hold.
  bool TargetWithinLimits(long inputTriangles, double area) const;
  /// Whether a mesh of that many faces fits the remeshers' 32-bit indices and the physical memory.
  static bool FaceCountWithinMemory(double faces);
  // Recovery of input holes that the remesher covered.

  /// Reopens the holes of the poly mesh that the base mesh covers: variant 1 when
  /// ThresholdToFillHoles is above 0 (holes of at least 2 % of the base mesh's diagonal, all
  /// decided at once), else variant 2 (holes from the largest down, above ThresholdToFillHoles
  /// percent, each decided on the borders the previous ones opened). The base mesh is edited in
  /// place or replaced. 0 when done (also with nothing to do); 1 for a missing mesh or an empty
  /// base mesh (then released, the pointer null).
  int FindHolesClosedByInstantMeshOper(QVRGeoFactory* factory, QVRIPolyMesh* polyMesh, QVRDylMesh*& baseMesh);
  int FindHolesClosedByInstantMeshOper_1(QVRGeoFactory* factory, QVRIPolyMesh* polyMesh, QVRDylMesh*& baseMesh);
  int FindHolesClosedByInstantMeshOper_2(QVRGeoFactory* factory, QVRIPolyMesh* polyMesh, QVRDylMesh*& baseMesh);
  /// Whether the hole (vertex numbers of the poly mesh, the first repeated last) is still open:
  /// more than 75 % of its entries project onto faces of `borderFaces` (may be null: none).
  unsigned char ProjectHoleOnBaseMesh(QVRIPolyMesh* polyMesh, QVRRawCollint& hole, QVRTqmProjectionPointSubdiv* projector,
                                      QVRMapOfPtrToInt* borderFaces);
  /// The base-mesh faces that cover the hole, into the emptied list.
  void ComputeFacesToRemove(QVRIPolyMesh* polyMesh, QVRRawCollint& hole, QVRTqmProjectionPointSubdiv* projector,
                            QVRListPtrQVRDylFace& faces);
  /// Relaxes a closed border in place, its first vertex fixed; borders of 3 vertices or fewer stay.
  static void smooth_vertices_before_fill_hole(int iterations, QVRListPtrQVRDylVertex& border);

  // Check and repair of the base mesh.

  /// Light stage, then the hole stage against the input's holes (sets HolesMismatch when an open
  /// input's holes and the result's differ after the fills), then the reopening of the input's
  /// holes that the mesh covers. May replace the mesh.
  void CheckAndRepairBaseMesh(QVRDylMesh*& mesh);
  /// Valence-two vertices, very high valences (when `flag`), short edges, incompatible border
  /// vertices and stray components. May replace the mesh.
  void CheckAndRepairBaseMeshLight(QVRDylMesh*& mesh, unsigned char flag);
  /// After the hole stage: the faces of the mesh that cover holes of the working mesh the mesh
  /// lacks are removed (when more than 10 % of the faces hit by the holes' sides lie off the first
  /// row around the mesh's borders; only faces that a hole side crosses are cut), then the light
  /// stage runs without its high-valence cut. A cut that leaves more holes than the working mesh
  /// has, a failed check or no face is undone.
  void ReopenCoveredHoles(QVRDylMesh*& mesh);
  /// The faces of the mesh hit by the sides of the working mesh's holes, once each in order of
  /// first hit; empty when the mesh already has as many holes as the working mesh, or when the
  /// triangulation or its projector cannot be made. `inputHoles` is the working mesh's hole count;
  /// `crossed` gets the faces hit strictly inside one of their triangles, in the same order.
  QVRListPtrQVRDylFace FacesOverInputHoles(QVRDylMesh* mesh, int& inputHoles, QVRListPtrQVRDylFace& crossed);
  /// The older pipeline: the light repairs in their older order, then the hole stage.
  void old_check_repair_BaseMesh(QVRDylMesh*& mesh);
  /// Cuts out the fans of inner vertices of valence above 9 and fills their holes again.
  void remove_big_valences(QVRDylMesh*& mesh);
  /// One seed edge per hole of the base mesh that matches no hole of the input, into the emptied
  /// list.
  void FindNewHolesOnBaseMesh(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& seeds);
  /// Cuts the tangled regions (faces whose triangles intersect others) out with `depth` + 1 rings
  /// of faces, refills the holes that do not reach a border present at entry, relaxes the mesh
  /// with its borders fixed and puts its vertices back on the working mesh. Nothing changes
  /// without factory or tolerance, or when nothing intersects.
  void RemoveSelfIntersectionOfBaseMesh(QVRGeoFactory* factory, int depth, QVRDylMesh*& mesh);
  /// `passes` simultaneous steps moving each vertex halfway to the mean of its neighbours; the
  /// fixed vertices stay.
  static void RunLaplacianSmoothingStep(QVRDylMesh* mesh, int passes, QVRListPtrQVRDylVertex& fixed);
  /// The seed vertices, then `n` + 1 rings of faces around them with their new vertices.
  static void GetNRingOfListOfVertices(int n, QVRDylMesh* mesh, QVRListPtrQVRDylVertex& seeds,
                                       QVRListPtrQVRDylVertex& vertices, QVRListPtrQVRDylFace& faces);
  /// The faces reached from the seed face across shared edges, breadth first, seed first.
  static void expand_method_on_basemesh(QVRDylMesh* mesh, QVRDylFace* seed, QVRListPtrQVRDylFace& faces);
  /// The faces around the border vertices of every hole, once each, with a new map (face to its
  /// 1-based position) that the caller deletes; the map stays null without hole. 1 for a null
  /// mesh, else 0.
  static int compute_border_faces(QVRDylMesh* mesh, QVRListPtrQVRDylFace& faces, QVRMapOfPtrToInt*& map);
  /// The border vertices of every hole, once each, with a new map as compute_border_faces; nothing
  /// for a null mesh or one without hole.
  static void get_all_border_vertices(QVRDylMesh* mesh, QVRListPtrQVRDylVertex& vertices, QVRMapOfPtrToInt*& map);
  /// One border edge per hole of the base mesh; empty when the mesh gives no hole.
  static QVRListPtrQVRDylEdge HoleSeeds(QVRDylMesh* mesh);
  /// Removes the edges without a face, then the vertices without an edge.
  static void RemoveLooseCells(QVRDylMesh* mesh);
  /// The mesh replaced by a copy of its largest connected component (kept when no copy can be made).
  static void KeepLargestComponent(QVRDylMesh*& mesh);
  /// The live faces of the mesh, in its list order; none for a null mesh.
  static std::vector<QVRDylFace*> LiveFacesOfMesh(QVRDylMesh* mesh);

  /// Edge length of the raw-mesh back ends for the statistics of the input; 0 when it is no length.
  float RawMeshScale(const RawMeshStatistics& statistics, long inputTriangles) const;

protected:
  int RunOperator() override;

private:
  friend class QVRTqmMesh2QuadImpTestAccess;

  void InitDefaults(QVRIPolyMesh* mesh);
  void ReleaseBaseMesh();
  void ReleasePolyMesh();
  void ReleaseWorkingMesh();
  void DeleteRemesher();
  int EffectiveTargetFaces(long inputTriangles) const;
  long RunDefaultBackEnd(QVRRemeshFaceMatrix& inFaces, QVRRemeshVertexMatrix& inVertices,
                         QVRRemeshFaceMatrix& outFaces, QVRRemeshVertexMatrix& outVertices);
  long RunRawMeshBackEnd(QVRRemeshFaceMatrix& inFaces, QVRRemeshVertexMatrix& inVertices,
                         QVRRemeshFaceMatrix& outFaces, QVRRemeshVertexMatrix& outVertices);
  static long ReadRawMeshResult(const zpn::geometry::RawMesh& result, bool pureQuad, QVRRemeshFaceMatrix& outFaces,
                                QVRRemeshVertexMatrix& outVertices);
  double PreRemeshLength() const;
  long PreRemesh();
  void update_alignment();
  /// Closes the sharp notches along the holes of the mesh with one triangle across each, in place.
  static void add_facets_on_borders(QVRIPolyMesh*& mesh);
  long FindHolesOfWorkingMesh();
  /// HolesOfInput and NbHolesOfInput from the holes of the mesh; 0x800C0300 without a vertex.
  long ReplaceHolesOfInput(QVRIPolyMesh* mesh);
  long RemeshToBaseMesh();
  long RemeshComponentsToBaseMesh(const std::vector<QVRIPolyMesh*>& components);
  long RemeshComponent(const QVRMeshValidity& expected, double reach, int faces, QVRDylMesh*& piece, bool& kept);
  long RemeshOneToBaseMesh(QVRDylMesh*& mesh);
  long RemeshToPolyMesh();
  int CountHolesOfBaseMesh();
  long RerunAtLowerLevel(std::optional<double>& oDistance);
  static bool ResultIsValid(const QVRMeshValidity& report);
  int CheckRecoveryInput(QVRIPolyMesh* polyMesh, QVRDylMesh*& baseMesh);
  void RecoverClosedHoles(QVRDylMesh*& mesh);
  void ImproveBaseMesh(QVRDylMesh*& mesh);
  void MatchBorders(QVRDylMesh*& mesh);
  static void MergeTrianglePairs(QVRDylMesh* mesh);
  int FillBorder(QVRListPtrQVRDylVertex& border, QVRDylMesh* mesh, bool second, bool sharp);
  void RepairEdgesAndComponents(QVRDylMesh*& mesh);
  bool HoleStage(QVRDylMesh*& mesh);
  void SmoothBorders(const QVRListPtrQVRDylEdge& seeds);
  void CutAndRefill(QVRDylMesh* component, QVRListPtrQVRDylFace& tangled, QVRListValQVRMathPoint& centres, int depth,
                    QVRMapOfPtrToInt& protectedFaces, QVRMapOfPtrToInt& entryBorder, QVRDylMesh* mesh,
                    const std::unordered_set<const QVRDylVertex*>& creases);
  void ProjectOnWorkingMesh(QVRDylMesh* mesh);
  static std::unordered_set<const QVRDylVertex*> CreaseVertices(QVRDylMesh* mesh, const std::vector<QVRDylFace*>& tangled);
  void RelaxLocally(const std::vector<QVRDylVertex*>& vertices, const std::unordered_set<const QVRDylVertex*>& fixed,
                    int passes);
  double DistanceToWorkingMesh(const std::vector<QVRDylFace*>& faces) const;
  void UnfoldBaseMesh(QVRDylMesh* mesh);

public:
  // Options and working state, in declaration order of the operator's record.
  QVRIPolyMesh* InputPolyMesh = nullptr;
  QVRIPolyMesh* _working_polymesh = nullptr;
  bool OwnsWorkingMesh = false;
  QVRTolerance* Tolerance = nullptr;
  QVRSoftwareConfiguration* SoftwareConfiguration = nullptr;
  QVRGeoFactory* GeoFactory = nullptr;
  QVRDylMesh* BaseMesh = nullptr;
  QVRIPolyMesh* PolyMesh = nullptr;
  int NumberOftargetFaces = -1;
  bool DoNotSubdivideMesh = false;
  int NbHolesOfInput = 0;
  std::vector<QVRRawCollint> HolesOfInput;
  bool HolesMismatch = false;
  double SharpnessAngle = -1.0;
  bool DisableHoleCheckFlag = false;
  double MeshSizeParam = 5.0;
  double MinMeshSizeParam = 2.5;
  double MaxMeshSizeParam = 10.0;
  bool FixedMeshSize = false;
  bool HasImposedParams = false;
  bool ModeExtrinsic = true;
  bool Modedominant = false;
  bool AlignToBoundaries = true;
  unsigned int NumberOfSmoothIter = 2;
  bool OnlyRemesh = false;
  int PWXLevel = 0;
  int LevelAlignToBoundaries = 0;
  int LevelReduceSingularities = 0;
  std::vector<int> ImposedAlignToBoundaries;
  int GenerateAdjMmatrix = 1;
  bool HasBordersAlignment = false;
  bool WithSmoothResult = false;
  int TypeOrientationField = 1;
  double ThresholdToFillHoles = 2.0;
  QVRListValQVRMathPoint ImposedFixedPts;
  QVRIPolyMesh* TargetMeshSupport = nullptr;
  int iVersion = 2;
  bool NeedToCleandataFlag = false;
  bool OwnsGeoFactory = false;
  bool RemeshingInputRequired = false;
  bool EnableReprojectionOnOriginalMesh = false;
  bool IrregularFacesTreatment = false;
  int MethodOfReFine = 1;
  int LevelImproveCpu = 0;
  double SizeParamFromInstantMesh = -1.0;
  bool UseRawMeshBackEnd = false;
  InstantMeshes* Remesher = nullptr;

private:
  friend QVRTqmMesh2Quad* QVRLoadQVRTqmMesh2Quad(QVRPWXStream& stream);
  // The configuration a replay made for the operator, released with it.
  QVRTqmRefHolder<QVRSoftwareConfiguration> m_replayedConfiguration;  // the configuration of a replayed record
  std::unique_ptr<QVRGeoFactory> m_ownFactory;
  bool m_baseMeshHandedOut = false;
  bool m_polyMeshHandedOut = false;
  std::vector<int> m_columnOfVertexNum;
  // Whether the default back end joins back the pieces its lattice cuts off, and whether some
  // extraction of its last run did.
  bool m_joinCutPieces = true;
  bool m_piecesJoined = false;
  // The imposed alignment as the caller gave it, in input numbers; each run starts from it and
  // carries ImposedAlignToBoundaries over to its working mesh.
  std::vector<int> m_callerAlignToBoundaries;
};
